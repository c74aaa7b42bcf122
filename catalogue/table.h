// A catalogue of numbered keys: the keys below the desktop root whose path
// begins with one of the catalogue's prefixes and that hold a non-zero
// identifier in its identifying value, one entry per identifier. Conduits,
// UI modules and install conduits are each one such table, rebuilt from the
// registry by every operation that reads it (from the view of the keys kept
// while it is current: catalogue/view.h).
#pragma once
#include <cstdint>
#include <type_traits>

#include "include/velkor.h"
#include "store/key.h"

class TextBuffer;

namespace catalogue {

constexpr int32_t kMaxEntries = 100;
constexpr int32_t kKeyPathSize = 256;

// One entry: an identifier (a creator, or an install ID) and its key.
struct Entry {
  uint32_t creator;
  int32_t kind;
  char keyPath[kKeyPathSize];  // relative to the desktop root
  int32_t position;            // the entry's own index
};

// A prefix of the catalogue's keys and the kind its entries take.
struct Prefix {
  const char *text;
  int32_t kind;
};

// What makes a key one of the catalogue's: the prefixes its scan takes in
// turn (every key of the first, then every key of the second), and the
// value holding the identifier.
struct Layout {
  Prefix prefixes[2];
  int32_t prefixCount;
  const char *idValue;
};

class Table {
 public:
  explicit Table(const Layout *layout);

  // Scans into the given entries (the table's own, or a caller's array) and
  // touches nothing else: the number found. A creator met again keeps its
  // position and takes the later key's path and kind; new creators join
  // while there is room. A walk that fails ends the scan with what was
  // found so far.
  int32_t Scan(Entry *into, int32_t capacity) const;
  // Scans into the table's own entries; the count, also kept as count.
  int32_t Rescan();

  // Among the table's entries[0..count): the position, or -1003; a text
  // that is no creator gives -1012.
  int32_t Find(uint32_t id) const;
  int32_t Find(const char *creatorText) const;
  static int32_t FindIn(uint32_t id, const Entry *entries, int32_t n);
  static int32_t FindIn(const char *creatorText, const Entry *entries, int32_t n);
  // Scans into the given entries and finds the identifier among those the
  // scan found: its position, or -1003; a text that is not a creator gives
  // -1012 (the scan runs all the same). The number found goes to *scanned
  // when it is given.
  int32_t ScanAndFind(Entry *into, uint32_t id, int32_t *scanned = nullptr) const;
  int32_t ScanAndFind(Entry *into, const char *creatorText, int32_t *scanned = nullptr) const;
  // Scans into the given entries; 0 for a position below the number found,
  // else -1001.
  int32_t CheckPosition(int32_t position, Entry *into, int32_t capacity) const;
  // 0 for a position below count, else -1001.
  int32_t InRange(int32_t position) const;

  // Runs access(entry) on the entry of the identifier among
  // entries[0..count), as the last scan left them: access's result, or
  // absent when there is none (or, for a text, when it is no creator).
  template <class Access>
  int32_t OnEntryOf(uint32_t id, int32_t absent, Access access) {
    const int32_t position = Find(id);
    return position < 0 ? absent : access(entries[position]);
  }
  template <class Access>
  int32_t OnEntryOf(const char *creatorText, int32_t absent, Access access) {
    const int32_t position = Find(creatorText);
    return position < 0 ? absent : access(entries[position]);
  }

  // Whether a creator may have a new entry, among entries[0..count): 0,
  // -1012 for a text that is no creator, -1005 when it has one.
  int32_t CheckNew(const char *creatorText) const;

  // The name of a new key for a table whose scan found `scanned` entries:
  // prefix with its lowest free number. -1009 when the table is full, as no
  // table grows past kMaxEntries and a full scan may have passed over the
  // entry being added, or when every number is taken; -1006 or -1004 when
  // not every key could be seen.
  static int32_t NewKey(const char *prefix, int32_t scanned, TextBuffer *keyName);
  // The smallest number from 0 to 99 that no key below the root whose path
  // begins with prefix (any depth, case ignored) carries after it; -1009
  // when all are taken, -1006 or -1004 when not every key could be seen.
  static int32_t FreeNumber(const TextBuffer &prefix);
  // Writes the identifier into the new key made by NewKey, making it: the
  // store's result.
  int32_t WriteNewKey(const char *keyName, uint32_t id) const {
    return AddKey(keyName, id, [](store::Key &) { return int32_t{store::STORE_OK}; });
  }
  // Makes the new key named by NewKey below the desktop root, opened once:
  // fill(key) writes its other values through the handle (each name once),
  // then the identifier goes in last, so that no scan takes the key before
  // it is whole. When fill gives a failure, or the identifier cannot be
  // written, a key made here is deleted again. The store's result: of
  // making the key, of fill, or of writing the identifier.
  template <class Fill>
  int32_t AddKey(const char *keyName, uint32_t id, Fill &&fill) const {
    using F = std::remove_reference_t<Fill>;
    return AddKey(
        keyName, id, [](void *context, store::Key &key) { return (*static_cast<F *>(context))(key); }, &fill);
  }
  int32_t AddKey(const char *keyName, uint32_t id, int32_t (*fill)(void *context, store::Key &key),
                 void *context) const;
  // Deletes the entry's key with its values and subkeys, through one open
  // key; 0 or -1002. The identifier goes first, so that no scan takes the
  // key once its other values begin to go, even when the process dies
  // part-way. An entry whose path did not fit has an empty one, which the
  // store refuses: the desktop root itself is never deleted.
  int32_t Remove(const Entry &entry) const;

  // Stores n into *count, then fills list with the creators and kinds of
  // entries[0..n), as the creator lists give them; -1010, with the list
  // untouched, when the count given was below n.
  static int32_t ListCreators(const Entry *entries, int32_t n, CreatorListRecord *list, int32_t *count);

  const Layout &layout() const { return *layout_; }

  Entry entries[kMaxEntries];
  int32_t count;

 private:
  const Layout *layout_;
};

}  // namespace catalogue
