// Comparison of names that are plain ASCII (value names, hive paths) without
// regard to the case of the letters A to Z.
#pragma once
#include <string_view>

namespace base {

inline char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool SameAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && AsciiUpper(a[i]) != AsciiUpper(b[i]))
      return false;
  }
  return true;
}

}  // namespace base
