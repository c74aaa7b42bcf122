// Where the posix registry keeps the user's hive, and how the file is made.
#pragma once
#include <string>

namespace plat::posix {

// The database file: $VELKOR_REGISTRY, else $XDG_CONFIG_HOME/velkor/registry.db,
// else ~/.config/velkor/registry.db.
std::string RegistryPath();

// Makes the missing directories above path, each with mode 0700, and the
// file itself, if missing, with mode 0600: it is the user's own hive. A
// Windows error.
long MakeRegistryFile(const std::string &path);

// Why the last opening of the file refused it, for the user: the file's path
// with "not a VELKOR registry" (another program's database, or no database)
// or "made by a newer version of VELKOR". Empty when it was not refused.
std::string RegistryRefusal();

// Closes the open database, if any, and invalidates every open key; the next
// registry call opens RegistryPath() anew. For tests that switch files.
void ReopenRegistry();

}  // namespace plat::posix
