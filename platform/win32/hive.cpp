// The hive on Windows: the user's own registry, never refused.
#include "platform/hive.h"

namespace plat {

std::string HiveFile() {
  return std::string();
}

std::string HiveRefusal() {
  return std::string();
}

}  // namespace plat
