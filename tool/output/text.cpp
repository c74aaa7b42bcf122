#include "tool/output/text.h"

#include <cstdint>
#include <cstdio>

#include "frame/client.h"
#include "tool/output/failure.h"
#include "tool/system/os.h"

namespace tool {
namespace {

std::string CodePoint(uint32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// The code point of UTF-16 text at i, stepping i past it.
uint32_t NextCodePoint(const std::u16string &text, size_t *i) {
  uint32_t c = text[(*i)++];
  if (c >= 0xD800 && c < 0xDC00 && *i < text.size() && text[*i] >= 0xDC00 && text[*i] < 0xE000)
    c = 0x10000 + ((c - 0xD800) << 10) + (text[(*i)++] - 0xDC00u);
  return c;
}

}  // namespace

bool Utf8ToUtf16(const std::string &utf8, std::u16string *out, size_t *bad) {
  out->clear();
  size_t i = 0;
  while (i < utf8.size()) {
    const size_t start = i;
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(utf8[k]); };
    uint32_t c = byte(i);
    int more = c < 0x80                ? 0
               : c >= 0xC2 && c < 0xE0 ? 1
               : c >= 0xE0 && c < 0xF0 ? 2
               : c >= 0xF0 && c < 0xF5 ? 3
                                       : -1;
    if (more < 0 || i + more >= utf8.size() + (more ? 0 : 1)) {
      if (bad)
        *bad = start;
      return false;
    }
    if (more)
      c &= 0x3F >> more;
    for (int k = 1; k <= more; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) {
        if (bad)
          *bad = start;
        return false;
      }
      c = c << 6 | (byte(i + k) & 0x3F);
    }
    i += more + 1;
    // Overlong forms, surrogates and code points past Unicode's end.
    if ((more == 2 && c < 0x800) || (more == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c < 0xE000)) {
      if (bad)
        *bad = start;
      return false;
    }
    if (c >= 0x10000) {
      *out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      *out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      *out += static_cast<char16_t>(c);
    }
  }
  return true;
}

std::string Utf16ToUtf8(const std::u16string &text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    uint32_t c = NextCodePoint(text, &i);
    if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;  // a lone surrogate
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string CodePageName() {
  return "code page " + std::to_string(MessageCodePage());
}

std::string Ansi(const std::string &utf8, const std::string &what) {
  std::u16string wide;
  size_t bad = 0;
  if (!Utf8ToUtf16(utf8, &wide, &bad)) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(utf8[bad]));
    Refuse(what + ": not valid UTF-8 (the byte " + byte + " at " + std::to_string(bad) +
           "); nothing was written");
  }
  std::string ansi, problem;
  if (!ToAnsi(wide, &ansi, &problem))
    Refuse(what + ": " + problem + "; nothing was written");
  return ansi;
}

bool ToAnsi(const std::u16string &wide, std::string *out, std::string *problem) {
  if (client::Utf16ToAnsi(wide, out))
    return true;
  *problem = "the text has no form in " + CodePageName();
  for (size_t i = 0; i < wide.size();) {
    const size_t start = i;
    const uint32_t c = NextCodePoint(wide, &i);
    std::string one;
    if (!client::Utf16ToAnsi(wide.substr(start, i - start), &one)) {
      *problem = "the character " + CodePoint(c) + " has no form in " + CodePageName();
      break;
    }
  }
  return false;
}

std::string Utf8(const std::string &ansi) {
  std::u16string wide;
  if (client::AnsiToUtf16(ansi, &wide))
    return Utf16ToUtf8(wide);
  // Byte by byte, a double-byte character kept whole where it converts.
  std::string out;
  for (size_t i = 0; i < ansi.size();) {
    size_t length = client::IsLeadByte(static_cast<unsigned char>(ansi[i])) && i + 1 < ansi.size() ? 2 : 1;
    if (client::AnsiToUtf16(ansi.substr(i, length), &wide))
      out += Utf16ToUtf8(wide);
    else
      out += "\xEF\xBF\xBD";
    i += length;
  }
  return out;
}

}  // namespace tool
