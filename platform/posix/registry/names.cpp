// Folds of registry names, from the code-page service's characters.
#include "platform/posix/registry/names.h"

#include <cstdint>

#include "platform/codepage.h"
#include "platform/posix/codepage_unicode.h"

namespace plat::posix {
namespace {

// Calls emit(weight) for each character of text[0, length).
template <typename Emit>
void ForEachChar(const char *text, size_t length, Emit emit) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  for (size_t i = 0; i < length; ++i) {
    if (bytes[i] < 0x80) {  // ASCII in every page: no lead byte, A-Z as their own upper case
      emit(static_cast<uint16_t>(bytes[i] >= 'a' && bytes[i] <= 'z' ? bytes[i] - 'a' + 'A' : bytes[i]));
    } else if (plat::IsLeadByte(bytes[i]) && i + 1 < length) {
      emit(UpperCodePoint(bytes[i], bytes[i + 1]));
      ++i;
    } else {
      emit(UpperCodePoint(bytes[i]));
    }
  }
}

}  // namespace

int FoldMark(int page) {
  return page == 932 ? page + kRefolded932 : page;
}

std::string Fold(const char *name, size_t length) {
  std::string fold;
  fold.reserve(length * 2);
  ForEachChar(name, length, [&](uint16_t c) {
    fold.push_back(static_cast<char>(c >> 8));
    fold.push_back(static_cast<char>(c & 0xFF));
  });
  return fold;
}

size_t CharCount(const char *text, size_t length) {
  size_t count = 0;
  ForEachChar(text, length, [&](uint16_t) { ++count; });
  return count;
}

}  // namespace plat::posix
