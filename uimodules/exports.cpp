// The exported UI module functions: count, list, install and remove UI
// modules, and the values of a UI module's key, addressed by its creator.
#include "base/creator_id.h"
#include "exported/call_unit.h"
#include "exported/loaded.h"
#include "include/velkor.h"
#include "numbered/entry_values.h"
#include "uimodules/ui_modules.h"
#include "uimodules/ui_names.h"

namespace {

using base::IfLoaded;
using base::InUnit;
using base::kRead;
using base::kWrite;
using uimodules::GetCreatorText;
using uimodules::OnCreator;
using uimodules::SetCreatorText;
using uimodules::Table;

}  // namespace

// The named texts of a UI module's key, one row each: the exports' names
// (UiSetCreator..., UiGetCreator...) and the value's name.
#define VELKOR_UI_TEXTS(X)      \
  X(Module, kModuleValue)       \
  X(Directory, kDirectoryValue) \
  X(File, kFileValue)

// The row X(Module, kModuleValue) yields UiSetCreatorModule and UiGetCreatorModule, both on
// uimodules::kModuleValue. The getter passes "" as the default text, whereas UiGetCreatorString
// lets its caller choose one.
#define VELKOR_UI_TEXT(Suffix, valueName)                                                                  \
  VELKOR_DECL int32_t VELKOR_API UiSetCreator##Suffix(const char *creator, const char *text) noexcept {    \
    return InUnit(kWrite, [&] { return SetCreatorText(creator, uimodules::valueName, text); });            \
  }                                                                                                        \
  VELKOR_DECL int32_t VELKOR_API UiGetCreator##Suffix(const char *creator, char *buffer,                   \
                                                      int32_t *size) noexcept {                            \
    return InUnit(kRead, [&] { return GetCreatorText(creator, uimodules::valueName, buffer, size, ""); }); \
  }

extern "C" {

// Rescan's result is the answer, so the count is that of the registry now. An error comes back
// through the same number, so a caller must check it before using it as a size.
VELKOR_DECL int32_t VELKOR_API UiGetCount(void) noexcept {
  return InUnit(kRead,
                [] { return IfLoaded(uimodules::table, [](Table &table) { return table.Rescan(); }); });
}

VELKOR_DECL int32_t VELKOR_API UiGetCreatorIDList(CreatorListRecord *list, int32_t *count) noexcept {
  return InUnit(kRead, [&] {
    if (!list || !count)
      return ERR_INVALID_POINTER;
    return IfLoaded(uimodules::table, [&](Table &table) {
      // The number of entries comes from a scan made in this call; a count taken earlier from
      // UiGetCount may no longer match it.
      return Table::ListCreators(table.entries, table.Rescan(), list, count);
    });
  });
}

VELKOR_DECL int32_t VELKOR_API UiGetCreatorID(int32_t position, char *buffer, int32_t *size) noexcept {
  return InUnit(kRead, [&] {
    if (!buffer || !size)
      return ERR_INVALID_POINTER;
    return IfLoaded(uimodules::table, [&](Table &table) {
      // Rescan has to run before entries is read, as it sets which positions are valid. With three
      // UI modules 0 to 2 pass and 3 gives ERR_INDEX_OUT_OF_RANGE; a negative position is refused
      // without a scan.
      if (position < 0 || position >= table.Rescan())
        return ERR_INDEX_OUT_OF_RANGE;
      return base::CreatorIdToText(table.entries[position].creator, buffer, size);
    });
  });
}

VELKOR_DECL int32_t VELKOR_API UiInstallCreator(const char *creator) noexcept {
  // One write unit spans the scan, the check for a duplicate and the writing of the key.
  return InUnit(kWrite, [&] {
    return IfLoaded(uimodules::table,
                    [&](Table &table) { return uimodules::InstallCreator(table, creator); });
  });
}

VELKOR_DECL int32_t VELKOR_API UiRemoveByCreatorID(const char *creator) noexcept {
  return InUnit(kWrite, [&] {
    return IfLoaded(uimodules::table, [&](Table &table) { return uimodules::RemoveCreator(table, creator); });
  });
}

// Expands to six exports, a setter and a getter for each row; it stands inside extern "C" to give
// them C linkage.
VELKOR_UI_TEXTS(VELKOR_UI_TEXT)

VELKOR_DECL int32_t VELKOR_API UiSetCreatorDword(const char *creator, const char *valueName,
                                                 uint32_t value) noexcept {
  return InUnit(kWrite, [&] { return OnCreator(creator, numbered::WriteNumber(valueName, value)); });
}

VELKOR_DECL int32_t VELKOR_API UiGetCreatorDword(const char *creator, const char *valueName, uint32_t *value,
                                                 uint32_t defaultValue) noexcept {
  return InUnit(kRead, [&] {
    if (!value)
      return ERR_INVALID_POINTER;
    return OnCreator(creator, numbered::ReadNumber(valueName, value, defaultValue));
  });
}

VELKOR_DECL int32_t VELKOR_API UiSetCreatorString(const char *creator, const char *valueName,
                                                  const char *text) noexcept {
  return InUnit(kWrite, [&] { return SetCreatorText(creator, valueName, text); });
}

VELKOR_DECL int32_t VELKOR_API UiGetCreatorString(const char *creator, const char *valueName, char *buffer,
                                                  int32_t *size, const char *defaultText) noexcept {
  // The null checks for buffer and size are in GetCreatorText, which the fixed-name getters share.
  return InUnit(kRead, [&] { return GetCreatorText(creator, valueName, buffer, size, defaultText); });
}

}  // extern "C"
