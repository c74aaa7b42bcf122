// The UI module catalogue: its table of the UI module keys below the desktop
// root, apart from the conduit table, and what the UI module functions do
// with it.
#pragma once
#include <cstdint>

#include "catalogue/table.h"

namespace uimodules {

using catalogue::Table;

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

}  // namespace uimodules
