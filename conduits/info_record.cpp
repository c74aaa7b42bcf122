// The conduit information record: the values of a conduit's key gathered
// into one movable block, a fixed header followed by the texts.
#include <climits>
#include <cstring>

#include "base/creator_id.h"
#include "base/decimal.h"
#include "conduits/conduits.h"
#include "conduits/record_texts.h"
#include "include/velkor.h"
#include "store/key.h"
#include "store/store.h"
#include "text/text_buffer.h"

namespace conduits {
namespace {

constexpr int32_t kRecordVersion = 100;
constexpr int32_t kDefaultPriority = 2;
// Each text value is read through a buffer of this size.
constexpr int32_t kTextReadSize = 512;
constexpr int32_t kValueNameSize = 256;

// A "Priority" kept as a text is read through a buffer of this size: a
// text that does not fit is no number.
constexpr int32_t kPriorityTextSize = 16;

// What the values of one key add up to.
struct Collected {
  int32_t priority = kDefaultPriority;
  int32_t textTotal = 0;
  bool found[kTextCount] = {};
  char texts[kTextCount][kTextReadSize];
};

enum class Known { kPriority, kText, kOther };

// Which of the record's values name is, without regard to case. "Creator"
// is not among them: the record takes the creator the scan found.
Known Classify(const TextBuffer &name, int *slot) {
  if (name.CompareNoCase(kPriorityValue) == 0)
    return Known::kPriority;
  for (int i = 0; i < kTextCount; ++i) {
    if (name.CompareNoCase(kRecordTexts[i].valueName) == 0) {
      *slot = i;
      return Known::kText;
    }
  }
  return Known::kOther;
}

// Whether text holds a decimal number as ParseDecimal reads one: white
// space, an optional sign, then at least one digit.
bool HoldsNumber(const char *text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
    ++text;
  if (*text == '-' || *text == '+')
    ++text;
  return *text >= '0' && *text <= '9';
}

// The priority a "Priority" value gives: a number, or a short text holding
// a decimal number; anything else leaves the priority as it was.
void CollectPriority(const store::Key &key, const char *valueName, Collected *out) {
  char text[kPriorityTextSize];
  int32_t size = kPriorityTextSize;
  const int32_t rc = key.ReadString(valueName, text, &size, "");
  if (rc == store::STORE_OK) {
    if (HoldsNumber(text))
      out->priority = base::ParseDecimal(text);
    return;
  }
  uint32_t value = 0;
  if (rc == store::STORE_ERR_WRONG_TYPE && key.ReadDword(valueName, &value, 0) == store::STORE_OK)
    out->priority = static_cast<int32_t>(value);
}

// Takes one text value into what is collected. A value that cannot be read,
// or is too long for the read buffer, is left out, as a missing one is.
void CollectText(const store::Key &key, const char *valueName, int slot, Collected *out) {
  char *text = out->texts[slot];
  int32_t size = kTextReadSize;
  const int32_t rc = key.ReadString(valueName, text, &size, "");
  if (rc == store::STORE_ERR_WRONG_TYPE) {
    // Not a text: its four bytes stand for one.
    uint32_t value = 0;
    if (key.ReadDword(valueName, &value, 0) != store::STORE_OK)
      return;
    std::memcpy(text, &value, sizeof value);
    text[sizeof value] = '\0';
    size = static_cast<int32_t>(sizeof value);
  } else if (rc != store::STORE_OK) {
    return;
  }
  out->found[slot] = true;
  out->textTotal += size + 2;
}

}  // namespace

int32_t BuildConduitInfoRecord(plat::MemHandle *record, int32_t kind, int32_t textTotal, uint32_t creator,
                               int32_t priority, const char *conduit, const char *directory, const char *file,
                               const char *remote, const char *user, const char *name, const char *info) {
  if (!record)
    return ERR_INVALID_POINTER;
  const char *texts[kTextCount] = {conduit, directory, file, remote, user, name, info};
  size_t lengths[kTextCount] = {};
  // The block never holds less than the texts it receives.
  size_t needed = 0;
  for (int i = 0; i < kTextCount; ++i) {
    lengths[i] = texts[i] ? std::strlen(texts[i]) : 0;
    if (lengths[i] > 0)
      needed += lengths[i] + 1;
  }
  size_t area = textTotal > 0 ? static_cast<size_t>(textTotal) : 0;
  if (area < needed)
    area = needed;
  *record = nullptr;
  if (area > static_cast<size_t>(INT32_MAX - kRecordHeaderSize))
    return ERR_OUT_OF_MEMORY;
  const size_t size = kRecordHeaderSize + area;

  plat::MemHandle block = plat::MemAlloc(size);
  if (!block)
    return ERR_OUT_OF_MEMORY;
  unsigned char *data = static_cast<unsigned char *>(plat::MemLock(block));
  if (!data) {
    plat::MemFree(block);
    return ERR_OUT_OF_MEMORY;
  }

  ConduitInfoRecord header = {};
  header.version = kRecordVersion;
  header.totalSize = static_cast<int32_t>(size);
  header.kind = kind;
  header.priority = priority;
  const int32_t creatorSize = sizeof header.creatorText;
  base::CreatorIdToText(creator, header.creatorText, &creatorSize);  // all zero when it has no text form
  int32_t next = kRecordHeaderSize;
  for (int i = 0; i < kTextCount; ++i) {
    header.*kRecordTexts[i].offset = -1;
    if (lengths[i] == 0)
      continue;
    std::memcpy(data + next, texts[i], lengths[i] + 1);
    header.*kRecordTexts[i].offset = next;
    next += static_cast<int32_t>(lengths[i] + 1);
  }
  std::memcpy(data, &header, sizeof header);
  plat::MemUnlock(block);
  *record = block;
  return 0;
}

int32_t ReadConduitInfo(Table &table, int32_t position, plat::MemHandle *record) {
  if (int32_t rc = table.CheckPosition(position, table.entries, catalogue::kMaxEntries))
    return rc;
  const Entry &entry = table.entries[position];
  // A key whose values cannot be listed, or a path the store refuses,
  // gives no record: it would miss values the key holds.
  if (!store::IsValidName(entry.keyPath))
    return store::MapStoreResult(store::STORE_ERR_INVALID_SECTION);
  store::Key root;
  store::Key key;
  int32_t values = 0;
  if (store::OpenSection(entry.keyPath, &root, &key) != plat::kOk ||
      key.CountValues(&values) != store::STORE_OK)
    return ERR_REGISTRY_ACCESS;
  Collected collected;
  TextBuffer name;
  for (int32_t index = 0; index < values; ++index) {
    char valueName[kValueNameSize];
    int32_t size = kValueNameSize;
    int32_t rc = key.ValueName(index, valueName, &size);
    if (rc == store::STORE_ERR_BUFFER_TOO_SMALL)
      continue;  // longer than any name the record takes
    if (rc == store::STORE_ERR_NO_SUCH_INDEX)
      break;
    if (rc != store::STORE_OK)
      return store::MapStoreResult(rc);
    name.Empty();
    name.SetString(valueName);
    if (name.GetLength() != static_cast<int32_t>(std::strlen(valueName)))
      return ERR_OUT_OF_MEMORY;  // no room to compare the name
    int slot = 0;
    const Known known = Classify(name, &slot);
    if (known == Known::kPriority)
      CollectPriority(key, valueName, &collected);
    else if (known == Known::kText)
      CollectText(key, valueName, slot, &collected);
  }
  const char *texts[kTextCount];
  for (int i = 0; i < kTextCount; ++i)
    texts[i] = collected.found[i] ? collected.texts[i] : nullptr;
  return BuildConduitInfoRecord(record, entry.kind, collected.textTotal, entry.creator, collected.priority,
                                texts[kTextConduit], texts[kTextDirectory], texts[kTextFile],
                                texts[kTextRemote], texts[kTextUser], texts[kTextName], texts[kTextInfo]);
}

int32_t GetConduitInfo(Table &table, const char *creatorText, plat::MemHandle *record) {
  const int32_t position = table.ScanAndFind(table.entries, creatorText);
  if (position < 0)
    return ERR_INVALID_CREATOR_ID;
  return ReadConduitInfo(table, position, record);
}

}  // namespace conduits
