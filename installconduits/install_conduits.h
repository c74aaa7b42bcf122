// The install-conduit catalogue: its table of which key below the desktop
// root belongs to which install ID, and the operations on one entry's key.
#pragma once
#include <cstdint>

#include "exported/loaded.h"
#include "include/velkor.h"
#include "numbered/table.h"

namespace install {

using numbered::Table;

// The process-wide table, made at the first attach; null while the library
// is not loaded.
extern Table *table;

// Among the table's entries: 0 and the position, or -1003; -1013 for a
// null out pointer.
int32_t FindByInstallId(const Table &table, uint32_t installId, int32_t *position);
// Rescans, then 0 for a position below the count, else -1001.
int32_t CheckInstallPosition(Table &table, int32_t position);
// The number of a new registration's key: the lowest from 0 to 99 that no
// key beginning with the prefix carries; -1006 when the walk fails,
// -1009 when every number is taken.
int32_t FindFreeInstallNumber();

int32_t UnregisterAt(Table &table, int32_t position);
int32_t SetEntryString(Table &table, int32_t position, const char *valueName, const char *text);
int32_t SetEntryDword(Table &table, int32_t position, const char *valueName, uint32_t value);
// Each rescans and checks the position first.
int32_t GetEntryString(Table &table, int32_t position, const char *valueName, char *buffer, int32_t *size,
                       const char *defaultText);
int32_t GetEntryDword(Table &table, int32_t position, const char *valueName, uint32_t *value,
                      uint32_t defaultValue);

// Registration with the whole record, or with the install ID alone.
int32_t Register(Table &table, const InstallConduitRecord &record);
int32_t RegisterId(Table &table, uint32_t installId);

// The course of a call on one install conduit: the ID checked, the table
// scanned, then the refusal of the caller's own checks, if any, then the ID
// looked up and access(table, position) run on its entry.
template <class Access>
int32_t OnInstallConduit(Table *table, uint32_t installId, int32_t refusal, Access access) {
  if (installId == 0)
    return ERR_INVALID_INSTALL_ID;
  return base::IfLoaded(table, [&](Table &loaded) {
    loaded.Rescan();
    if (refusal)
      return refusal;
    int32_t position = 0;
    if (int32_t rc = FindByInstallId(loaded, installId, &position))
      return rc;
    return access(loaded, position);
  });
}

// What the getters of the named numbers give when the value is missing.
constexpr uint32_t kWordMissing = 0xFFFFFFFFu;

// The value functions of the exports, each on the process-wide table by the
// course of OnInstallConduit, with the refusal of the caller's own checks.
int32_t SetText(uint32_t installId, int32_t refusal, const char *valueName, const char *text);
int32_t SetWord(uint32_t installId, int32_t refusal, const char *valueName, uint32_t value);
int32_t GetText(uint32_t installId, int32_t refusal, const char *valueName, char *buffer, int32_t *size,
                const char *defaultText);
int32_t GetWord(uint32_t installId, int32_t refusal, const char *valueName, uint32_t *value,
                uint32_t defaultValue);

// When a named text's getter checks the caller's buffer: once the table is
// scanned, as a refusal, or before anything else is done.
enum class BufferCheck { kAfterScan, kFirst };
// The getter of a named text, without a default text.
int32_t GetNamedText(uint32_t installId, const char *valueName, BufferCheck check, char *buffer,
                     int32_t *size);

}  // namespace install
