// What lets a scan of the hive be kept: the unit open on this thread, the
// writes this process made through the seam, and a mark of the hive that
// shows any write by anyone else between two units.
#pragma once
#include <cstdint>

namespace plat {

// The outermost unit open on this thread: a serial that grows with each
// one begun, or 0 outside any unit.
uint64_t OpenUnit();

// A mark of the hive taken inside a unit. Two valid marks that are equal
// prove that the hive holds, apart from this process's own writes through
// the seam (WritesMade) that were kept, what it held when the first was
// taken; an invalid mark proves nothing.
struct HiveMark {
  uint64_t words[4] = {};
  bool valid = false;
  bool operator==(const HiveMark &other) const {
    return valid && other.valid && words[0] == other.words[0] && words[1] == other.words[1] &&
           words[2] == other.words[2] && words[3] == other.words[3];
  }
  bool operator!=(const HiveMark &other) const { return !(*this == other); }
};

// Inside a unit: the hive's mark as it is now, watching the key at
// watchedPath (relative to the hive) with its subtree from now on, so that
// a change made after this call shows in a later mark.
//
// Natively the connection, SQLite's data_version (which every commit of
// another connection moves) and the number of this connection's units that
// were taken back: the connection's own kept writes are all in WritesMade,
// so they leave the mark alone. On Windows, where no write can be told from
// another's, a counter that every writing unit of the library steps (this
// process's too), a notification on the key over its subtree (names, values
// and security) armed here, and the key the process's HKEY_CURRENT_USER
// names.
HiveMark MarkHive(const char *watchedPath);

// This process's registry writes through the seam so far, by what they may
// change: keys made or deleted, and values set or deleted whose names are
// among those given to WatchValueName (in any letter case, or with a byte
// beyond ASCII, which the registry's comparison may match to one of them).
struct Writes {
  uint64_t keys = 0;
  uint64_t watched = 0;
  uint64_t all = 0;
};
Writes WritesMade();
// Counts writes of values of this name among the watched ones from now on;
// name must outlive the process. At most eight names.
void WatchValueName(const char *name);

// While one lives, the registry calls of this thread are a check's own:
// the test build lets no planned fault meet them and counts none of them.
class Aside {
 public:
  Aside();
  ~Aside();
  Aside(const Aside &) = delete;
  Aside &operator=(const Aside &) = delete;
};

}  // namespace plat
