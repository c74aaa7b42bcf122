// The values of a UI module's key, addressed by its creator: module file,
// directory, data file, and any value the caller names.
#include "base/call_unit.h"
#include "include/velkor.h"
#include "store/store.h"
#include "uimodules/ui_names.h"
#include "uimodules/ui_table.h"

namespace uimodules {
namespace {

// Finds the creator in a fresh scan and runs access on its key path; a
// creator that is malformed or has no UI module is reported alike.
template <class Access>
int32_t ByCreator(const char *creatorText, Access access) {
  // Must come before the scan, which writes into the table's own entries.
  if (!table)
    return ERR_OUT_OF_MEMORY;
  const int32_t position = table->ScanAndFind(creatorText);
  // Negative results are error codes, not positions, so they have to be turned away before the
  // entries are indexed.
  if (position < 0)
    return ERR_INVALID_CREATOR_ID;
  // The path points into the shared table, so access has to finish with it before the next scan
  // overwrites the entries. Access returns a plain store result, and the mapping to the library's
  // error codes happens here once for every caller.
  return store::MapStoreResult(access(table->entries[position].keyPath));
}

int32_t SetText(const char *creator, const char *valueName, const char *text) {
  // The lambda copies the pointers, not the texts. That is enough because ByCreator runs it before
  // returning.
  return ByCreator(creator,
                   [=](const char *section) { return store::WriteString(section, valueName, text); });
}

// The caller's size goes in and comes back whatever the read gives.
int32_t GetText(const char *creator, const char *valueName, char *buffer, int32_t *size,
                const char *defaultText) {
  // Tested ahead of the table and the creator, so a null pointer is reported as such even when the
  // creator is unknown too.
  if (!buffer || !size)
    return ERR_INVALID_POINTER;
  // Runs only once the creator is found; on an earlier error the caller's buffer and size stay as
  // they were.
  return ByCreator(creator, [=](const char *section) {
    // The read works on a local copy of the size, which is stored back without looking at the
    // result. If the caller passes 64 and the read sets the copy to 12, the caller sees 12,
    // whether rc reports success or failure.
    int32_t count = *size;
    const int32_t rc = store::ReadString(section, valueName, buffer, &count, defaultText);
    *size = count;
    return rc;
  });
}

}  // namespace
}  // namespace uimodules

using namespace uimodules;  // the value names

extern "C" {

VELKOR_DECL int32_t VELKOR_API UiSetCreatorModule(const char *creator, const char *text) noexcept {
  // Setters enter the unit with kWrite and getters with kRead, although both rescan the shared
  // table on the way to the key.
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return SetText(creator, kModuleValue, text); });
}
VELKOR_DECL int32_t VELKOR_API UiGetCreatorModule(const char *creator, char *buffer, int32_t *size) noexcept {
  return base::InUnit(base::CallAccess::kRead,
                      [&]() -> int32_t { return GetText(creator, kModuleValue, buffer, size, ""); });
}
VELKOR_DECL int32_t VELKOR_API UiSetCreatorDirectory(const char *creator, const char *text) noexcept {
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return SetText(creator, kDirectoryValue, text); });
}
VELKOR_DECL int32_t VELKOR_API UiGetCreatorDirectory(const char *creator, char *buffer,
                                                     int32_t *size) noexcept {
  return base::InUnit(base::CallAccess::kRead,
                      [&]() -> int32_t { return GetText(creator, kDirectoryValue, buffer, size, ""); });
}
VELKOR_DECL int32_t VELKOR_API UiSetCreatorFile(const char *creator, const char *text) noexcept {
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return SetText(creator, kFileValue, text); });
}
VELKOR_DECL int32_t VELKOR_API UiGetCreatorFile(const char *creator, char *buffer, int32_t *size) noexcept {
  return base::InUnit(base::CallAccess::kRead,
                      [&]() -> int32_t { return GetText(creator, kFileValue, buffer, size, ""); });
}

VELKOR_DECL int32_t VELKOR_API UiSetCreatorDword(const char *creator, const char *valueName,
                                                 uint32_t value) noexcept {
  return base::InUnit(base::CallAccess::kWrite, [&]() -> int32_t {
    // The number is captured by value, and the store result goes back unmapped because ByCreator
    // does the mapping.
    return ByCreator(creator,
                     [=](const char *section) { return store::WriteDword(section, valueName, value); });
  });
}

VELKOR_DECL int32_t VELKOR_API UiGetCreatorDword(const char *creator, const char *valueName, uint32_t *value,
                                                 uint32_t defaultValue) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    // Checked before the lookup, as the lambda below reads through this pointer before it writes
    // to it.
    if (!value)
      return ERR_INVALID_POINTER;
    return ByCreator(creator, [=](const char *section) {
      // Starts from the caller's own number, so a read that leaves the copy untouched also leaves
      // the caller's value as it was: 7 going in is written back as 7.
      uint32_t number = *value;
      const int32_t rc = store::ReadDword(section, valueName, &number, defaultValue);
      *value = number;
      return rc;
    });
  });
}

VELKOR_DECL int32_t VELKOR_API UiSetCreatorString(const char *creator, const char *valueName,
                                                  const char *text) noexcept {
  // The value name goes through unchanged, so giving the name in kModuleValue writes the same
  // value as UiSetCreatorModule.
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return SetText(creator, valueName, text); });
}

VELKOR_DECL int32_t VELKOR_API UiGetCreatorString(const char *creator, const char *valueName, char *buffer,
                                                  int32_t *size, const char *defaultText) noexcept {
  // Shares GetText with the fixed-name getters and so keeps their rules for null pointers and for
  // the size; only the value name and the default come from the caller.
  return base::InUnit(base::CallAccess::kRead,
                      [&]() -> int32_t { return GetText(creator, valueName, buffer, size, defaultText); });
}

}  // extern "C"
