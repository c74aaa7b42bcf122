// What lets a scan of the hive be kept: the unit open on this thread, the
// writes this process made through the seam, and a mark of the hive that
// shows any write by anyone between two units.
#pragma once
#include <cstdint>

namespace plat {

// The outermost unit open on this thread: a serial that grows with each
// one begun, or 0 outside any unit.
uint64_t OpenUnit();

// A mark of the hive taken inside a unit. Two valid marks that are equal
// prove that nobody wrote to the hive between the units that took them;
// an invalid mark proves nothing.
struct HiveMark {
  uint64_t words[3] = {};
  bool valid = false;
  bool operator==(const HiveMark &other) const {
    return valid && other.valid && words[0] == other.words[0] && words[1] == other.words[1] &&
           words[2] == other.words[2];
  }
  bool operator!=(const HiveMark &other) const { return !(*this == other); }
};

// Inside a unit: the hive's mark as it is now, watching the key at
// watchedPath (relative to the hive) with its subtree from now on, so that
// a change made after this call shows in a later mark. Natively the
// connection's view of the file; on Windows a counter that every writing
// unit of the library steps, and a notification on the key armed here.
HiveMark MarkHive(const char *watchedPath);

// This process's registry writes through the seam so far, by what they may
// change: keys made or deleted, and values set or deleted whose names the
// watcher given to WatchValues counts (every value name until one is given).
struct Writes {
  uint64_t keys = 0;
  uint64_t watched = 0;
  uint64_t all = 0;
};
Writes WritesMade();
void WatchValues(bool (*watched)(const char *name));

}  // namespace plat
