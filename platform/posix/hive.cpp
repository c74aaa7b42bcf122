// The hive natively: the registry file.
#include "platform/hive.h"

#include "platform/posix/registry/registry.h"

namespace plat {

std::string HiveFile() {
  return posix::RegistryPath();
}

std::string HiveRefusal() {
  return posix::RegistryRefusal();
}

}  // namespace plat
