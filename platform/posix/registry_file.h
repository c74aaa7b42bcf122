// Where the posix registry keeps the user's hive.
#pragma once
#include <string>

namespace plat::posix {

// The database file: $VELKOR_REGISTRY, else $XDG_CONFIG_HOME/velkor/registry.db,
// else ~/.config/velkor/registry.db.
std::string RegistryPath();

// Closes the open database, if any, and invalidates every open key; the next
// registry call opens RegistryPath() anew. For tests that switch files.
void ReopenRegistry();

}  // namespace plat::posix
