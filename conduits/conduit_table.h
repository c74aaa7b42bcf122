// The conduit table: an index of the conduit keys below the desktop root,
// rebuilt from the registry by every operation that uses it.
#pragma once
#include <cstdint>

#include "platform/memory.h"

class TextBuffer;
struct CreatorListRecord;

namespace conduits {

constexpr int32_t kMaxEntries = 100;
constexpr int32_t kKeyPathSize = 256;

// Kinds of conduit, from the prefix of the key.
constexpr int32_t kKindComponent = 0;
constexpr int32_t kKindApplication = 1;

// One entry of the conduit, UI-module and install-conduit tables.
struct ConduitEntry {
  uint32_t creator;
  int32_t kind;
  char keyPath[kKeyPathSize];  // relative to the desktop root
  int32_t position;            // the entry's own index
};

// One pass of a scan: every key whose path begins with prefix (without
// regard to case) and holds a non-zero creatorValue joins entries as kind.
// A creator already among entries[0..n) keeps its position and takes the
// later key's path and kind; new creators are appended while n < capacity.
// Returns the new n. Shared by the catalogues that scan numbered keys.
int32_t ScanPrefixedKeys(const char *prefix, const char *creatorValue, int32_t kind, ConduitEntry *entries,
                         int32_t n, int32_t capacity);

// Stores n into *count, then fills list with the creators and kinds of
// entries[0..n), as the creator lists give them; -1010, with the list
// untouched, when the count given was below n.
int32_t ListCreators(const ConduitEntry *entries, int32_t n, CreatorListRecord *list, int32_t *count);

class ConduitTable {
 public:
  ConduitTable();

  // Scans and lookups.
  // Touches nothing but the given entries, so private tables use it too.
  static int32_t ScanConduitKeys(ConduitEntry *entries, int32_t capacity);
  int32_t Rescan();
  int32_t FindByCreator(uint32_t creator) const;
  int32_t FindByCreatorText(const char *creatorText) const;
  static int32_t FindCreatorInEntries(uint32_t creator, const ConduitEntry *entries, int32_t count);
  static int32_t FindCreatorTextInEntries(const char *creatorText, const ConduitEntry *entries,
                                          int32_t count);
  int32_t CheckPosition(int32_t position, ConduitEntry *entries, int32_t capacity);
  int32_t RescanAndFind(uint32_t creator);
  // Scans into the given entries (the table's own, or a caller's array) and
  // finds the creator among those the scan found: its position, or -1003;
  // a text that is not a creator gives -1012. The number found goes to
  // *scanned when it is given.
  static int32_t ScanAndFind(ConduitEntry *into, uint32_t creator, int32_t *scanned = nullptr);
  static int32_t ScanAndFind(ConduitEntry *into, const char *creatorText, int32_t *scanned = nullptr);

  // Installation and removal.
  int32_t AddConduitKey(plat::MemHandle record);
  int32_t AddCreatorKey(const char *creatorText, int32_t kind);
  // The smallest number from 0 to 99 that no key below the root whose path
  // begins with prefix (any depth, case ignored) carries after it; -1009
  // when all are taken, -1006 or -1004 when not every key could be seen.
  // Touches no table, so other catalogues of numbered keys use it too.
  static int32_t FindFreeConduitNumber(const TextBuffer &prefix);
  // The name of a new key for a catalogue whose scan found `scanned`
  // entries: prefix with its lowest free number. -1009 when the table is
  // full, as no table grows past kMaxEntries and a full scan may have passed
  // over the entry being added, or when every number is taken; -1006 or
  // -1004 when not every key could be seen. Shared by the catalogues of
  // numbered keys, so that each refuses alike.
  static int32_t NewNumberedKey(const char *prefix, int32_t scanned, TextBuffer *keyName);
  int32_t RemoveConduitAt(int32_t position);

  // The information record.
  int32_t GetConduitInfo(const char *creatorText, plat::MemHandle *record);
  int32_t ReadConduitInfo(int32_t position, plat::MemHandle *record);

  // Values of a conduit's key, by creator and by position.
  int32_t GetConduitString(const char *creatorText, const char *valueName, char *buffer, int32_t *size,
                           const char *defaultText);
  int32_t GetConduitDword(const char *creatorText, const char *valueName, uint32_t *value,
                          uint32_t defaultValue);
  int32_t SetConduitString(const char *creatorText, const char *valueName, const char *text);
  int32_t SetConduitDword(const char *creatorText, const char *valueName, uint32_t value);
  int32_t GetConduitKind(const char *creatorText);
  int32_t ReadEntryString(int32_t position, const char *valueName, char *buffer, int32_t *size,
                          const char *defaultText);
  int32_t ReadEntryDword(int32_t position, const char *valueName, uint32_t *value, uint32_t defaultValue);
  int32_t WriteEntryString(int32_t position, const char *valueName, const char *text);
  int32_t WriteEntryDword(int32_t position, const char *valueName, uint32_t value);

  ConduitEntry entries[kMaxEntries];
  int32_t count;
};

// Allocates and fills a conduit information record (see ConduitInfoRecord in
// velkor.h); texts may be null (absent). *record is null on failure.
int32_t BuildConduitInfoRecord(plat::MemHandle *record, int32_t kind, int32_t textTotal, uint32_t creator,
                               int32_t priority, const char *conduit, const char *directory, const char *file,
                               const char *remote, const char *user, const char *name, const char *info);

// The process-wide conduit table, made at the first attach; null while the
// library is not loaded.
extern ConduitTable *table;

}  // namespace conduits
