// Conversions between the system's ANSI code page and UTF-16.
#include <windows.h>

#include <string>

#include "../codepage.h"

namespace plat {

// Converts text between the system's ANSI code page and UTF-16, and fails rather than replace what
// has no counterpart. Each direction clears the output, so empty text succeeds as empty, then
// calls Windows twice: once for the length, once to fill a buffer of that length.
bool AnsiToUtf16(const std::string &text, std::u16string *out) {
  out->clear();
  if (text.empty())
    return true;
  const int size = static_cast<int>(text.size());
  // Lengths are passed explicitly, so no terminator is counted. Bytes that are invalid in the code
  // page give 0 here instead of a substitute character.
  int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (units <= 0)
    return false;
  std::wstring wide(static_cast<size_t>(units), L'\0');
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, &wide[0], units) != units)
    return false;
  out->assign(wide.begin(), wide.end());
  return true;
}

bool Utf16ToAnsi(const std::u16string &text, std::string *out) {
  out->clear();
  if (text.empty())
    return true;
  std::wstring wide(text.begin(), text.end());
  const int units = static_cast<int>(wide.size());
  BOOL lost = FALSE;
  // Without best fit, a character missing from the code page sets lost instead of turning into a
  // lookalike.
  int size =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr, 0, nullptr, &lost);
  if (size <= 0 || lost)
    return false;
  out->assign(static_cast<size_t>(size), '\0');
  return WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, &(*out)[0], size, nullptr,
                             &lost) == size &&
         !lost;
}

}  // namespace plat
