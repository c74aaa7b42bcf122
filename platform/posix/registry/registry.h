// The native registry as the rest of the platform, the tool and the tests
// see it: which file holds the hive, why a file was refused, the mark a
// wait for the next change compares, and closing it so that the next call
// opens the file again. The rest of this folder is
// the registry's own.
#pragma once
#include <cstdint>
#include <string>

namespace plat::posix {

// The database file: $VELKOR_REGISTRY, else $XDG_CONFIG_HOME/velkor/registry.db,
// else ~/.config/velkor/registry.db.
std::string RegistryPath();

// Why the last opening of the file refused it, for the user: the file's path
// with "not a VELKOR registry" (another program's database, or no database)
// or "made by a newer version of VELKOR". Empty when it was not refused.
std::string RegistryRefusal();

// What a wait for the next change compares (plat::ChangeWait): two marks
// that differ say that the hive may have changed between them.
struct WaitMark {
  bool present = false;  // a hive file at the path
  uint64_t words[6] = {};
  bool operator==(const WaitMark &other) const;
  bool operator!=(const WaitMark &other) const { return !(*this == other); }
};

// Between units: the mark of the file now at the registry's path, taken on
// the library's own connection with the checks of its opening, which opens
// the file again when it is no longer the one held (deleted, replaced). No
// file is made: without one (or with an empty one) *mark says it is absent,
// and a connection on a file that went is closed. Returns with no
// transaction and no lock held. "" or why the wait cannot follow the file
// (the opening's refusal, say).
std::string MarkForWait(WaitMark *mark);

// Closes the open database, if any, and invalidates every open key; the next
// registry call opens RegistryPath() anew. For tests that switch files.
void ReopenRegistry();

}  // namespace plat::posix
