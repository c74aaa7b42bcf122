// The native registry as the rest of the platform, the tool and the tests
// see it: which file holds the hive, why a file was refused, and closing it
// so that the next call opens the file again. The rest of this folder is
// the registry's own.
#pragma once
#include <string>

namespace plat::posix {

// The database file: $VELKOR_REGISTRY, else $XDG_CONFIG_HOME/velkor/registry.db,
// else ~/.config/velkor/registry.db.
std::string RegistryPath();

// Why the last opening of the file refused it, for the user: the file's path
// with "not a VELKOR registry" (another program's database, or no database)
// or "made by a newer version of VELKOR". Empty when it was not refused.
std::string RegistryRefusal();

// Closes the open database, if any, and invalidates every open key; the next
// registry call opens RegistryPath() anew. For tests that switch files.
void ReopenRegistry();

}  // namespace plat::posix
