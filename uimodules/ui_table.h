// The UI module table: which key below the desktop root holds the UI module
// of which creator, rebuilt from the registry by every operation that reads
// it. Its entries are its own, apart from the conduit table's.
#pragma once
#include <cstdint>

#include "conduits/conduit_table.h"

namespace uimodules {

using conduits::ConduitEntry;
using conduits::kMaxEntries;

// The kind of every UI module entry.
constexpr int32_t kKindUiModule = 1;

class UiModuleTable {
 public:
  UiModuleTable();

  // Every key whose path begins with "UiModule" (case ignored, any depth)
  // and holds a non-zero "Creator", one entry per creator with the path of
  // its last key, into entries (room for kMaxEntries); the number found.
  static int32_t ScanUiModules(ConduitEntry *entries);
  // Scans into the table's own entries; the count, also kept as count.
  int32_t Rescan();
  // Rescans the table and finds the creator: its position, -1003 when it
  // has no UI module, -1012 when the text is no creator.
  int32_t ScanAndFind(const char *creatorText);
  // Deletes the entry's key with its values and subkeys; 0 or -1002.
  static int32_t RemoveUiModule(const ConduitEntry &entry);

  ConduitEntry entries[kMaxEntries];
  int32_t count;
};

// The process-wide table, made at the first attach; null while the library
// is not loaded.
extern UiModuleTable *table;

}  // namespace uimodules
