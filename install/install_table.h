// The install-conduit table: which key below the desktop root belongs to
// which install ID, rebuilt from the registry by every operation that uses
// it.
#pragma once
#include <cstdint>

#include "conduits/conduit_table.h"
#include "include/velkor.h"

class TextBuffer;

namespace install {

class InstallConduitTable {
 public:
  InstallConduitTable();

  // Rebuilds the entries from the registry; always 0. A walk that fails
  // ends the scan with the entries found so far.
  int32_t ScanInstallConduits();
  // Among the current entries: 0 and the position, or -1003; -1013 for a
  // null out pointer.
  int32_t FindByInstallId(uint32_t installId, int32_t *position) const;
  // Scans, then 0 for a position below the count, else -1001.
  int32_t CheckInstallPosition(int32_t position);
  // The number of a new registration's key: the lowest from 0 to 99 that no
  // key beginning with the prefix carries; -1006 when the walk fails,
  // -1009 when every number is taken.
  static int32_t FindFreeInstallNumber();

  int32_t UnregisterAt(int32_t position);
  int32_t SetEntryString(int32_t position, const char *valueName, const char *text);
  int32_t SetEntryDword(int32_t position, const char *valueName, uint32_t value);
  int32_t GetEntryString(int32_t position, const char *valueName, char *buffer, int32_t *size,
                         const char *defaultText);
  int32_t GetEntryDword(int32_t position, const char *valueName, uint32_t *value, uint32_t defaultValue);

  // Registration with the whole record, or with the install ID alone.
  int32_t Register(const InstallConduitRecord &record);
  int32_t RegisterId(uint32_t installId);

  conduits::ConduitEntry entries[conduits::kMaxEntries];
  int32_t count;

 private:
  // The checks before a registration writes: 0 and the new key's path in
  // *keyPath, or the refusal.
  int32_t PrepareRegistration(uint32_t installId, TextBuffer *keyPath);
};

// The process-wide table, made at the first attach; null while the library
// is not loaded.
extern InstallConduitTable *table;

}  // namespace install
