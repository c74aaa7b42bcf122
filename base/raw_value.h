// A registry value as it is stored, of any type with its bytes, and a key
// with its values: what the store reads and writes for the command-line
// tool's listing, export and import.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace base {

struct RawValue {
  std::string name;
  uint32_t type = 0;
  std::string data;
};

// A key, by its path below the desktop root ("" for the root), and its
// values in the registry's order.
struct RawKey {
  std::string section;
  std::vector<RawValue> values;
};

}  // namespace base
