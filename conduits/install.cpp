// Installing conduits, by record or as a bare creator key, and removing
// every key of a creator.
#include <cstring>

#include "base/creator_id.h"
#include "conduits/conduit_names.h"
#include "conduits/conduits.h"
#include "conduits/record_texts.h"
#include "include/velkor.h"
#include "store/key.h"
#include "store/store.h"
#include "text/text_buffer.h"

namespace conduits {
namespace {

// Kinds 1 to 3 are installed as "Application" keys, all others as "Component".
const char *PrefixForKind(int32_t kind) {
  return kind >= 1 && kind <= 3 ? kApplicationPrefix : kComponentPrefix;
}

// The values VkInstallConduit writes after "Priority", in order, before
// "Creator".
constexpr RecordText kInstallOrder[] = {kTextConduit, kTextDirectory, kTextFile, kTextRemote,
                                        kTextName,    kTextInfo,      kTextUser};

// The seven texts of a caller's record, each checked to lie, terminator
// included, inside the block behind the header. False for any that does not.
bool RecordTexts(const unsigned char *data, size_t size, const ConduitInfoRecord &header,
                 const char *(&texts)[kTextCount]) {
  for (int i = 0; i < kTextCount; ++i) {
    const int32_t offset = header.*kRecordTexts[i].offset;
    texts[i] = nullptr;
    if (offset == -1)
      continue;
    if (offset < kRecordHeaderSize || static_cast<size_t>(offset) >= size)
      return false;
    if (!std::memchr(data + offset, '\0', size - static_cast<size_t>(offset)))
      return false;
    texts[i] = reinterpret_cast<const char *>(data + offset);
  }
  return true;
}

}  // namespace

int32_t AddCreatorKey(Table &table, const char *creatorText, int32_t kind) {
  if (!creatorText)
    return ERR_INVALID_CREATOR_ID;
  table.Rescan();
  if (int32_t rc = table.CheckNew(creatorText))
    return rc;
  uint32_t creator = 0;
  base::TextToCreatorId(creatorText, &creator);
  TextBuffer keyName;
  if (int32_t rc = Table::NewKey(PrefixForKind(kind), table.count, &keyName))
    return rc;
  if (table.WriteNewKey(keyName.text, creator) != store::STORE_OK)
    return ERR_REGISTRY_ACCESS;
  return 0;
}

int32_t AddConduitKey(Table &table, plat::MemHandle record) {
  if (!record)
    return ERR_UNABLE_TO_INSTALL;
  const unsigned char *data = static_cast<const unsigned char *>(plat::MemLock(record));
  if (!data)
    return ERR_OUT_OF_MEMORY;
  const size_t size = plat::MemSize(record);

  // Everything is read from inside the block, and checked before any write.
  int32_t result = 0;
  ConduitInfoRecord header = {};
  const char *texts[kTextCount] = {};
  uint32_t creator = 0;
  TextBuffer keyName;
  if (size < static_cast<size_t>(kRecordHeaderSize)) {
    result = ERR_UNABLE_TO_INSTALL;
  } else {
    std::memcpy(&header, data, sizeof header);
    if (base::TextToCreatorId(header.creatorText, &creator) != 0)
      result = ERR_INVALID_CREATOR_ID;
    else if (!RecordTexts(data, size, header, texts))
      result = ERR_UNABLE_TO_INSTALL;
  }
  if (result == 0) {
    table.Rescan();
    if (table.Find(creator) >= 0)
      result = ERR_CREATOR_ALREADY_INSTALLED;
    else
      result = Table::NewKey(PrefixForKind(header.kind), table.count, &keyName);
  }

  if (result == 0) {
    // Every value is tried; the first failure is the one reported. The
    // creator goes last: a key no scan takes until it is whole, and none
    // is left without its creator.
    const int32_t rc = table.AddKey(keyName.text, creator, [&](store::Key &key) {
      result =
          store::MapStoreResult(key.WriteNewDword(kPriorityValue, static_cast<uint32_t>(header.priority)));
      for (RecordText which : kInstallOrder) {
        if (!texts[which])
          continue;
        const int32_t written =
            store::MapStoreResult(key.WriteNewString(kRecordTexts[which].valueName, texts[which]));
        if (result == 0)
          result = written;
      }
      return int32_t{store::STORE_OK};
    });
    if (rc != store::STORE_OK)
      result = ERR_REGISTRY_ACCESS;
  }
  plat::MemUnlock(record);
  return result;
}

int32_t RemoveConduitAt(Table &table, int32_t position) {
  if (int32_t rc = table.CheckPosition(position, table.entries, catalogue::kMaxEntries))
    return rc;
  return table.Remove(table.entries[position]);
}

int32_t RemoveCreator(Table &table, uint32_t creator) {
  int32_t position = table.ScanAndFind(table.entries, creator);
  if (position < 0)
    return ERR_NOT_FOUND;
  int32_t removed = 0;
  while (position >= 0) {
    char removedPath[catalogue::kKeyPathSize];
    std::memcpy(removedPath, table.entries[position].keyPath, sizeof removedPath);
    if (int32_t rc = RemoveConduitAt(table, position))
      return rc;
    ++removed;
    position = table.ScanAndFind(table.entries, creator);
    // A key that is still there after its deletion would be met forever.
    if (position >= 0 && std::strncmp(removedPath, table.entries[position].keyPath, sizeof removedPath) == 0)
      return ERR_UNABLE_TO_DELETE;
  }
  return removed;
}

}  // namespace conduits
