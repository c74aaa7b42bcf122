// The UI module table and the functions that count, list, install and
// remove UI modules.
#include "uimodules/ui_table.h"

#include "base/call_unit.h"
#include "base/creator_id.h"
#include "include/velkor.h"
#include "store/store.h"
#include "text/text_buffer.h"
#include "uimodules/ui_names.h"

namespace uimodules {

// Starts out null. The entry points test it inside their call unit and answer ERR_OUT_OF_MEMORY
// instead of using it.
UiModuleTable *table = nullptr;

UiModuleTable::UiModuleTable() : entries(), count(0) {}

int32_t UiModuleTable::ScanUiModules(ConduitEntry *into) {
  // Fills the array passed in and leaves the table's own count alone; kMaxEntries is handed along
  // as the limit, so the array must have that much room.
  return conduits::ScanPrefixedKeys(kUiModulePrefix, kCreatorValue, kKindUiModule, into, 0, kMaxEntries);
}

int32_t UiModuleTable::Rescan() {
  // Overwrites the entries in place, so a position or key path taken from an earlier scan may mean
  // another module afterwards.
  count = ScanUiModules(entries);
  return count;
}

int32_t UiModuleTable::ScanAndFind(const char *creatorText) {
  Rescan();
  // The search gets the fresh count, because slots beyond it can still hold entries of an earlier,
  // longer scan.
  return conduits::ConduitTable::FindCreatorTextInEntries(creatorText, entries, count);
}

int32_t UiModuleTable::RemoveUiModule(const ConduitEntry &entry) {
  // An entry whose path did not fit has an empty one, which the store
  // refuses: the desktop root itself is never deleted.
  return store::DeleteKeyOrValue(entry.keyPath, nullptr) == store::STORE_OK ? 0 : ERR_UNABLE_TO_DELETE;
}

}  // namespace uimodules

using uimodules::table;

extern "C" {

VELKOR_DECL int32_t VELKOR_API UiGetCount(void) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    if (!table)
      return ERR_OUT_OF_MEMORY;
    return table->Rescan();
  });
}

VELKOR_DECL int32_t VELKOR_API UiGetCreatorIDList(CreatorListRecord *list, int32_t *count) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    if (!list || !count)
      return ERR_INVALID_POINTER;
    if (!table)
      return ERR_OUT_OF_MEMORY;
    // The entries argument names the same array whether it is evaluated before or after Rescan(),
    // so the unspecified order of arguments does no harm.
    return conduits::ListCreators(table->entries, table->Rescan(), list, count);
  });
}

VELKOR_DECL int32_t VELKOR_API UiGetCreatorID(int32_t position, char *buffer, int32_t *size) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    if (!buffer || !size)
      return ERR_INVALID_POINTER;
    if (!table)
      return ERR_OUT_OF_MEMORY;
    // A negative position is refused without a scan. Otherwise the scan runs before the entry is
    // read: with 3 modules found, positions 0 to 2 pass and 3 is out of range.
    if (position < 0 || position >= table->Rescan())
      return ERR_INDEX_OUT_OF_RANGE;
    return base::CreatorIdToText(table->entries[position].creator, buffer, size);
  });
}

VELKOR_DECL int32_t VELKOR_API UiInstallCreator(const char *creator) noexcept {
  return base::InUnit(base::CallAccess::kWrite, [&]() -> int32_t {
    if (!table)
      return ERR_OUT_OF_MEMORY;
    const int32_t found = table->ScanAndFind(creator);
    // Malformed text has to leave here, since the other negative result means "not installed yet"
    // and goes on to the install.
    if (found == ERR_INVALID_CREATOR_ID)
      return found;
    if (found >= 0)
      return ERR_CREATOR_ALREADY_INSTALLED;
    TextBuffer keyName;
    // Uses the count that ScanAndFind has just refreshed; a non-zero result ends the call before
    // any value is written.
    if (int32_t rc =
            conduits::ConduitTable::NewNumberedKey(uimodules::kUiModulePrefix, table->count, &keyName))
      return rc;
    uint32_t id = 0;
    // The text has already passed the creator check in ScanAndFind, so the result is not tested
    // again.
    base::TextToCreatorId(creator, &id);
    // This value is what later scans recognise the key by. The table in memory is not updated
    // here; the next operation rescans.
    return store::MapStoreResult(store::WriteDword(keyName.text, uimodules::kCreatorValue, id));
  });
}

VELKOR_DECL int32_t VELKOR_API UiRemoveByCreatorID(const char *creator) noexcept {
  return base::InUnit(base::CallAccess::kWrite, [&]() -> int32_t {
    if (!table)
      return ERR_OUT_OF_MEMORY;
    const int32_t position = table->ScanAndFind(creator);
    if (position < 0)
      return ERR_INVALID_CREATOR_ID;
    // The entry stays in the table after its key is deleted, until the next scan rebuilds the
    // list.
    return table->RemoveUiModule(table->entries[position]);
  });
}

}  // extern "C"
