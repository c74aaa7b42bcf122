// Names as texts: prefixes, numbered names and directories.
#include "text/key_names.h"

#include <cstdio>
#include <cstring>

#include "base/decimal.h"
#include "platform/codepage.h"

namespace text {
namespace {

// Room for the head of a name that a prefix is compared with.
constexpr size_t kHeadRoom = 64;

}  // namespace

const char *FindWhole(const char *text, const char *sub) {
  if (!text || !sub || !*sub)
    return nullptr;
  const size_t length = std::strlen(sub);
  for (const char *p = text; *p; p = plat::MbsInc(p)) {
    if (std::strncmp(p, sub, length) != 0)
      continue;
    // The match must end where a character of the text ends.
    const char *end = p;
    while (end < p + length)
      end = plat::MbsInc(end);
    if (end == p + length)
      return p;
  }
  return nullptr;
}

const char *FirstSeparator(const char *path) {
  return path ? plat::MbsChr(path, '\\') : nullptr;
}

const char *LastSeparator(const char *path) {
  return path ? plat::MbsRChr(path, '\\') : nullptr;
}

bool HasPrefixNoCase(const char *name, const char *prefix) {
  if (!name || !prefix)
    return false;
  // The name's head, cut after as many bytes as the prefix has, compared
  // without regard to case: on the stack for the prefixes the catalogues use.
  const size_t length = std::strlen(prefix);
  char head[kHeadRoom];
  if (length >= sizeof head) {
    TextBuffer copy(name);
    if (copy.GetLength() < static_cast<int64_t>(length))
      return false;
    copy.SetLength(static_cast<int32_t>(length));
    return copy.CompareNoCase(prefix) == 0;
  }
  const void *end = std::memchr(name, '\0', length);
  if (end)
    return false;  // shorter than the prefix
  std::memcpy(head, name, length);
  head[length] = '\0';
  return plat::MbsICmp(head, prefix) == 0;
}

bool HasPrefixNoCase(const TextBuffer &name, const char *prefix) {
  return HasPrefixNoCase(name.text, prefix);
}

bool HasPrefixNoCase(const TextBuffer &name, const TextBuffer &prefix) {
  return HasPrefixNoCase(name.text, prefix.text);
}

int32_t TrailingNumber(const TextBuffer &name, int32_t prefixLength) {
  return base::ParseDecimal(name.Right(name.Length() - prefixLength).text);
}

namespace {

// Room for any 32-bit number in decimal, its sign and terminator included.
constexpr size_t kDigitsSize = 12;

void Digits(int32_t number, char (&digits)[kDigitsSize]) {
  std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(number));
}

}  // namespace

bool NumberedName(char *name, size_t size, const char *prefix, int32_t number) {
  char digits[kDigitsSize];
  Digits(number, digits);
  const int length = std::snprintf(name, size, "%s%s", prefix, digits);
  return length >= 0 && static_cast<size_t>(length) < size;
}

bool NumberedName(TextBuffer *name, const char *prefix, int32_t number) {
  char digits[kDigitsSize];
  Digits(number, digits);
  name->SetString(prefix);
  name->AppendString(digits);
  return name->Length() == static_cast<int32_t>((prefix ? std::strlen(prefix) : 0) + std::strlen(digits));
}

TextBuffer Directory(const TextBuffer &path) {
  return path.Left(path.ReverseFind('\\'));
}

TextBuffer DirectoryWithSeparator(const TextBuffer &path) {
  return path.Mid(0, path.ReverseFind('\\') + 1);
}

}  // namespace text
