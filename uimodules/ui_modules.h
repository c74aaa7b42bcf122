// The UI module catalogue: its table of the UI module keys below the desktop
// root, apart from the conduit table, and what the UI module functions do
// with it.
#pragma once
#include <cstdint>

#include "exported/loaded.h"
#include "numbered/table.h"

namespace uimodules {

using numbered::Table;

// The process-wide table, made at the first attach; null while the library
// is not loaded.
extern Table *table;

// Rescans and installs a "UiModule" key with the creator: -1012 for a text
// that is no creator, -1005 when it has a UI module already.
int32_t InstallCreator(Table &table, const char *creatorText);
// Rescans and deletes the creator's key; -1012 when it has none.
int32_t RemoveCreator(Table &table, const char *creatorText);
// Finds the creator in a fresh scan and runs access on its entry; a creator
// that is malformed or has no UI module is reported alike, -1012.
template <class Access>
int32_t ByCreator(Table &table, const char *creatorText, Access access) {
  table.Rescan();
  return table.OnEntryOf(creatorText, ERR_INVALID_CREATOR_ID, access);
}

// The same on the process-wide table, as the exports call it.
template <class Access>
int32_t OnCreator(const char *creatorText, Access access) {
  return base::IfLoaded(table, [&](Table &loaded) { return ByCreator(loaded, creatorText, access); });
}

// A text of the creator's key, written or read into the caller's buffer
// (-1013 for a null buffer or size).
int32_t SetCreatorText(const char *creatorText, const char *valueName, const char *text);
int32_t GetCreatorText(const char *creatorText, const char *valueName, char *buffer, int32_t *size,
                       const char *defaultText);

}  // namespace uimodules
