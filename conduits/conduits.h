// The conduit catalogue: its table of the conduit keys below the desktop
// root, and what the conduit functions do with it.
#pragma once
#include <cstdint>

#include "numbered/table.h"
#include "platform/memory.h"

namespace conduits {

using numbered::Entry;
using numbered::Table;

// The process-wide conduit table, made at the first attach; null while the
// library is not loaded.
extern Table *table;

// Installation and removal.
int32_t AddConduitKey(Table &table, plat::MemHandle record);
int32_t AddCreatorKey(Table &table, const char *creatorText, int32_t kind);
// Checks the position against a fresh scan and deletes that entry's key.
int32_t RemoveConduitAt(Table &table, int32_t position);
// Removes every key of the creator; the number removed, or an error.
int32_t RemoveCreator(Table &table, uint32_t creator);

// The information record.
int32_t GetConduitInfo(Table &table, const char *creatorText, plat::MemHandle *record);
int32_t ReadConduitInfo(Table &table, int32_t position, plat::MemHandle *record);
// Allocates and fills a conduit information record (see ConduitInfoRecord in
// velkor.h); texts may be null (absent). *record is null on failure.
int32_t BuildConduitInfoRecord(plat::MemHandle *record, int32_t kind, int32_t textTotal, uint32_t creator,
                               int32_t priority, const char *conduit, const char *directory, const char *file,
                               const char *remote, const char *user, const char *name, const char *info);

// Values of a conduit's key, by creator (a creator that is malformed or not
// installed is reported alike, -1012) and by position (checked against a
// fresh scan, -1001).
int32_t GetConduitString(Table &table, const char *creatorText, const char *valueName, char *buffer,
                         int32_t *size, const char *defaultText);
int32_t GetConduitDword(Table &table, const char *creatorText, const char *valueName, uint32_t *value,
                        uint32_t defaultValue);
int32_t SetConduitString(Table &table, const char *creatorText, const char *valueName, const char *text);
int32_t SetConduitDword(Table &table, const char *creatorText, const char *valueName, uint32_t value);
int32_t GetConduitKind(Table &table, const char *creatorText);
int32_t ReadEntryString(Table &table, int32_t position, const char *valueName, char *buffer, int32_t *size,
                        const char *defaultText);
int32_t ReadEntryDword(Table &table, int32_t position, const char *valueName, uint32_t *value,
                       uint32_t defaultValue);
int32_t WriteEntryString(Table &table, int32_t position, const char *valueName, const char *text);
int32_t WriteEntryDword(Table &table, int32_t position, const char *valueName, uint32_t value);
// The same by creator on the process-wide table, as the exports call them:
// each checks its arguments in its own order, then that the table is there.
// The getter of a named text has no default text: a missing value is an
// error.
int32_t SetCreatorNumber(const char *creator, const char *valueName, uint32_t value);
int32_t GetCreatorNumber(const char *creator, const char *valueName, uint32_t *value, uint32_t defaultValue);
int32_t SetCreatorText(const char *creator, const char *valueName, const char *text);
int32_t GetCreatorText(const char *creator, const char *valueName, char *buffer, int32_t *size,
                       const char *defaultText);
int32_t GetNamedCreatorText(const char *creator, const char *valueName, char *buffer, int32_t *size);
// The key's path from the hive's root ("Software\...\Component3") into the
// caller's buffer; -1012 for a creator without a key, -1006 for a key whose
// path did not fit the entry, -1010 when the buffer is too small.
int32_t GetRegistryPath(const char *creatorText, char *buffer, int32_t *size);

}  // namespace conduits
