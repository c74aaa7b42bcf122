// The conduit table: which key below the desktop root belongs to which
// creator, rebuilt from the registry by every operation that reads it.
#include "conduits/conduit_table.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/call_unit.h"
#include "base/creator_id.h"
#include "conduits/conduit_names.h"
#include "include/velkor.h"
#include "store/store.h"
#include "text/key_names.h"

namespace conduits {
namespace {

// Key paths are taken from the walk as KeyPathByIndex would give them into
// a name buffer of this size.
constexpr int32_t kPathCapacity = store::kNameBufferSize;

// The step of a pass for one key whose path has the pass's prefix: a key
// with a readable, non-zero creator value updates that creator's entry or
// appends a new one while there is room.
void TakeKey(const char *path, int32_t length, const char *creatorValue, int32_t kind, ConduitEntry *entries,
             int32_t *n, int32_t capacity) {
  uint32_t creator = 0;
  if (store::ReadDword(path, creatorValue, &creator, 0) != store::STORE_OK || creator == 0)
    return;
  int32_t position = ConduitTable::FindCreatorInEntries(creator, entries, *n);
  const bool fits = length < kKeyPathSize;
  const bool isNew = position < 0;
  if (isNew) {
    if (*n >= capacity)
      return;
    position = (*n)++;
    // A new entry never keeps a path of an earlier scan: a path too long
    // for the field leaves it empty, which the store refuses as a section.
    if (!fits)
      entries[position].keyPath[0] = '\0';
  }
  ConduitEntry &entry = entries[position];
  entry.creator = creator;
  entry.position = position;
  // The kind goes with the path: a later key whose path the field cannot
  // hold leaves the entry as the earlier key made it.
  if (fits || isNew)
    entry.kind = kind;
  if (fits)
    std::memcpy(entry.keyPath, path, static_cast<size_t>(length) + 1);
}

// The pass's own walk, for catalogues that scan one prefix.
int32_t ScanOnePass(const char *prefix, const char *creatorValue, int32_t kind, ConduitEntry *entries,
                    int32_t n, int32_t capacity) {
  store::ForEachKeyPath(kPathCapacity, [&](const char *keyPath, int32_t length) {
    if (text::HasPrefixNoCase(keyPath, prefix))
      TakeKey(keyPath, length, creatorValue, kind, entries, &n, capacity);
    return true;
  });
  return n;
}

// Both passes from one walk. The scan only reads, so a second walk would
// meet the same keys in the same order and end at the same place: the
// "Component" pass runs during the walk and the "Application" keys met are
// kept for the second pass, which runs over them in the same order once the
// walk is over. When they cannot all be kept, the second pass walks again.
int32_t ScanConduits(ConduitEntry *entries, int32_t capacity) {
  if (capacity < 0)
    capacity = 0;
  int32_t n = 0;
  std::vector<std::string> applications;
  bool kept = true;
  store::ForEachKeyPath(kPathCapacity, [&](const char *keyPath, int32_t length) {
    if (text::HasPrefixNoCase(keyPath, kComponentPrefix)) {
      TakeKey(keyPath, length, kCreatorValue, kKindComponent, entries, &n, capacity);
    } else if (kept && text::HasPrefixNoCase(keyPath, kApplicationPrefix)) {
      try {
        applications.emplace_back(keyPath, static_cast<size_t>(length));
      } catch (const std::bad_alloc &) {
        kept = false;
        std::vector<std::string>().swap(applications);
      }
    }
    return true;
  });
  if (!kept)
    return ScanOnePass(kApplicationPrefix, kCreatorValue, kKindApplication, entries, n, capacity);
  for (const std::string &keyPath : applications)
    TakeKey(keyPath.c_str(), static_cast<int32_t>(keyPath.size()), kCreatorValue, kKindApplication, entries,
            &n, capacity);
  return n;
}

}  // namespace

int32_t ScanPrefixedKeys(const char *prefix, const char *creatorValue, int32_t kind, ConduitEntry *entries,
                         int32_t n, int32_t capacity) {
  return ScanOnePass(prefix, creatorValue, kind, entries, n, capacity);
}

int32_t ListCreators(const ConduitEntry *entries, int32_t n, CreatorListRecord *list, int32_t *count) {
  const int32_t capacity = *count;
  *count = n;
  if (capacity < n)
    return ERR_BUFFER_TOO_SMALL;
  const int32_t textSize = sizeof list[0].creatorText;
  for (int32_t i = 0; i < n; ++i) {
    // A creator with a zero byte has no text: that record's text stays.
    base::CreatorIdToText(entries[i].creator, list[i].creatorText, &textSize);
    list[i].kind = entries[i].kind;
  }
  return 0;
}

ConduitTable *table = nullptr;

ConduitTable::ConduitTable() : entries(), count(0) {}

int32_t ConduitTable::ScanConduitKeys(ConduitEntry *scanned, int32_t capacity) {
  return ScanConduits(scanned, capacity);
}

int32_t ConduitTable::Rescan() {
  count = ScanConduitKeys(entries, kMaxEntries);
  return count;
}

int32_t ConduitTable::FindByCreator(uint32_t creator) const {
  return FindCreatorInEntries(creator, entries, count);
}

int32_t ConduitTable::FindByCreatorText(const char *creatorText) const {
  return FindCreatorTextInEntries(creatorText, entries, count);
}

int32_t ConduitTable::FindCreatorInEntries(uint32_t creator, const ConduitEntry *entries, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (entries[i].creator == creator)
      return i;
  return ERR_NOT_FOUND;
}

int32_t ConduitTable::FindCreatorTextInEntries(const char *creatorText, const ConduitEntry *entries,
                                               int32_t count) {
  uint32_t creator = 0;
  if (base::TextToCreatorId(creatorText, &creator) != 0)
    return ERR_INVALID_CREATOR_ID;
  return FindCreatorInEntries(creator, entries, count);
}

int32_t ConduitTable::CheckPosition(int32_t position, ConduitEntry *scanned, int32_t capacity) {
  const int32_t n = ScanConduitKeys(scanned, capacity);
  return position >= 0 && position < n ? 0 : ERR_INDEX_OUT_OF_RANGE;
}

int32_t ConduitTable::RescanAndFind(uint32_t creator) {
  return ScanAndFind(entries, creator);
}

int32_t ConduitTable::ScanAndFind(ConduitEntry *into, uint32_t creator, int32_t *scanned) {
  const int32_t n = ScanConduitKeys(into, kMaxEntries);
  if (scanned)
    *scanned = n;
  return FindCreatorInEntries(creator, into, n);
}

int32_t ConduitTable::ScanAndFind(ConduitEntry *into, const char *creatorText, int32_t *scanned) {
  uint32_t creator = 0;
  const bool isCreator = base::TextToCreatorId(creatorText, &creator) == 0;
  const int32_t position = ScanAndFind(into, creator, scanned);
  return isCreator ? position : ERR_INVALID_CREATOR_ID;
}

}  // namespace conduits

extern "C" VELKOR_DECL int32_t VELKOR_API VkGetConduitCount(void) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    if (!conduits::table)
      return ERR_OUT_OF_MEMORY;
    return conduits::table->Rescan();
  });
}

extern "C" VELKOR_DECL int32_t VELKOR_API VkGetCreatorIDList(CreatorListRecord *list,
                                                             int32_t *count) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    if (!list)
      return ERR_INVALID_POINTER;
    if (!count)
      return ERR_BUFFER_TOO_SMALL;
    conduits::ConduitEntry found[conduits::kMaxEntries];
    const int32_t n = conduits::ConduitTable::ScanConduitKeys(found, conduits::kMaxEntries);
    return conduits::ListCreators(found, n, list, count);
  });
}
