// Windows errors the posix registry returns besides those of registry.h.
#pragma once

namespace plat::posix {

constexpr long kNamesCollide = 52;       // ERROR_DUP_NAME: under this code page two names would be one
constexpr long kDiskFull = 112;          // ERROR_DISK_FULL
constexpr long kNotRegistry = 1009;      // ERROR_BADDB: the file is another program's, or no database
constexpr long kCantOpen = 1011;         // ERROR_CANTOPEN
constexpr long kRegistryCorrupt = 1015;  // ERROR_REGISTRY_CORRUPT
constexpr long kRegistryIo = 1016;       // ERROR_REGISTRY_IO_FAILED
constexpr long kNewerRegistry = 1306;    // ERROR_REVISION_MISMATCH: made by a later version of the library

}  // namespace plat::posix
