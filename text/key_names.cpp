// Key names of the catalogues: prefixes, numbered names and directories.
#include "text/key_names.h"

#include <cstdio>
#include <cstring>

#include "base/decimal.h"

namespace text {

bool HasPrefixNoCase(const TextBuffer &name, const char *prefix) {
  if (!prefix)
    return false;
  TextBuffer head;
  head.SetText(name);
  const int64_t length = static_cast<int64_t>(std::strlen(prefix));
  if (head.GetLength() < length)
    return false;
  head.SetLength(static_cast<int32_t>(length));
  return head.CompareNoCase(prefix) == 0;
}

bool HasPrefixNoCase(const TextBuffer &name, const TextBuffer &prefix) {
  return HasPrefixNoCase(name, prefix.text);
}

int32_t TrailingNumber(const TextBuffer &name, int32_t prefixLength) {
  return base::ParseDecimal(name.Right(name.Length() - prefixLength).text);
}

bool NumberedName(TextBuffer *name, const char *prefix, int32_t number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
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
