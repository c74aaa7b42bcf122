// String resources natively: a table of registered strings per module.
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "../strings.h"
#include "strings_table.h"

namespace {

using Key = std::pair<plat::ModuleHandle, uint32_t>;

// Held around every use of the map, because Table() takes no lock itself.
std::mutex guard;

std::map<Key, std::string> &Table() {
  // Never deleted, so the map outlives static destruction at exit.
  static auto *table = new std::map<Key, std::string>();
  return *table;
}

}  // namespace

namespace plat {

int LoadModuleString(ModuleHandle module, uint32_t id, char *buffer, int size) {
  if (!buffer || size < 1)
    return 0;
  std::lock_guard<std::mutex> lock(guard);
  auto it = Table().find(Key(module, id));
  if (it == Table().end()) {
    buffer[0] = '\0';
    return 0;
  }
  size_t count = it->second.size();
  // With size 4, a string of 5 bytes is cut to 3, leaving buffer[3] for the terminator.
  if (count > static_cast<size_t>(size - 1))
    count = static_cast<size_t>(size - 1);
  std::memcpy(buffer, it->second.data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

namespace posix {

bool RegisterString(ModuleHandle module, uint32_t id, const char *text) {
  try {
    std::lock_guard<std::mutex> lock(guard);
    // Null text is stored as an empty string, which LoadModuleString reports as 0, just like a
    // missing id.
    Table()[Key(module, id)] = text ? text : "";
    return true;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

void ForgetStrings(ModuleHandle module) {
  std::lock_guard<std::mutex> lock(guard);
  auto &table = Table();
  // Keys sort by module first, so its strings form one run starting at id 0; erase gives the next
  // entry.
  for (auto it = table.lower_bound(Key(module, 0)); it != table.end() && it->first.first == module;)
    it = table.erase(it);
}

}  // namespace posix
}  // namespace plat
