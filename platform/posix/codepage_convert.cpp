// Conversions between the native code page and UTF-16, by the C library's
// iconv.
#include <iconv.h>

#include <string>

#include "platform/codepage.h"

namespace plat {
namespace {

// Converts size bytes at data from one character set to another; room is
// the most bytes the result can take.
bool Convert(const char *from, const char *to, const void *data, size_t size, size_t room, std::string *out) {
  out->clear();
  if (size == 0)
    return true;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1))
    return false;
  out->assign(room, '\0');
  char *in = const_cast<char *>(static_cast<const char *>(data));
  char *at = &(*out)[0];
  size_t inLeft = size, outLeft = room;
  bool done = iconv(cd, &in, &inLeft, &at, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
  iconv_close(cd);
  out->resize(room - outLeft);
  return done;
}

std::string PageName() {
  return "CP" + std::to_string(CodePage());
}

}  // namespace

bool AnsiToUtf16(const std::string &text, std::u16string *out) {
  std::string bytes;
  // Each byte gives at most one UTF-16 unit.
  if (!Convert(PageName().c_str(), "UTF-16LE", text.data(), text.size(), 2 * text.size(), &bytes))
    return false;
  out->assign(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < out->size(); ++i)
    (*out)[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                      static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  return true;
}

bool Utf16ToAnsi(const std::u16string &text, std::string *out) {
  std::string bytes(2 * text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  // Each unit gives at most two bytes.
  return Convert("UTF-16LE", PageName().c_str(), bytes.data(), bytes.size(), bytes.size(), out);
}

}  // namespace plat
