// Where the user's hive is, and why it was refused, for people.
#pragma once
#include <string>

namespace plat {

// Natively the registry file's path; on Windows empty: the hive is the
// user's own registry.
std::string HiveFile();

// Why the last opening of the hive refused it (natively the file's path with
// the reason); empty when it was not refused.
std::string HiveRefusal();

}  // namespace plat
