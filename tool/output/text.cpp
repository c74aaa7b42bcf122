/*
 * Converts text between UTF-8, UTF-16, the registry's ANSI code page and the terminal's character
 * set. UTF-16 is the middle step between UTF-8 and ANSI: Ansi goes through Utf8ToUtf16 and ToAnsi,
 * Utf8 comes back through Utf16ToUtf8. Towards the registry a character that does not fit fails
 * the run; towards people it is replaced, so that something can still be shown. Arguments and
 * ToTerminal convert at the two ends of the run, and do nothing to the text where the locale is
 * UTF-8 already.
 */
#include "tool/output/text.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "frame/client.h"
#include "tool/output/failure.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// The C runtime's arguments in UTF-16, split as it splits them for main
// (msvcrt.dll's own export; its last argument points to an int, the new
// mode of the runtime's heap).
extern "C" int __wgetmainargs(int *argc, wchar_t ***argv, wchar_t ***env, int expandWildcards, int *newMode);
#else
#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#endif

namespace tool {
namespace {

#ifndef _WIN32
// Converts text from one character set to another; false when a sequence
// does not convert (then *out holds what did, and '?' for it when lossy).
bool Iconv(const char *from, const char *to, const std::string &text, std::string *out, bool lossy) {
  out->clear();
  iconv_t cd = iconv_open(to, from);
  // A character set iconv does not know leaves *out empty, by which ToTerminal knows to use the
  // text unchanged.
  if (cd == reinterpret_cast<iconv_t>(-1))
    return false;
  char *in = const_cast<char *>(text.data());
  size_t inLeft = text.size();
  bool whole = true;
  while (inLeft > 0) {
    char buffer[256];
    char *at = buffer;
    size_t room = sizeof buffer;
    size_t rc = iconv(cd, &in, &inLeft, &at, &room);
    out->append(buffer, static_cast<size_t>(at - buffer));
    // E2BIG only means the buffer is full: its contents were just appended, and the next round
    // goes on with an empty one.
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      whole = false;
      if (!lossy)
        break;
      *out += '?';
      // Passing over one byte makes sure the loop moves on after a sequence that does not convert.
      ++in;
      --inLeft;
    }
  }
  iconv_close(cd);
  return whole;
}
#endif

// At least four digits: U+00E9, but U+1F600.
std::string CodePoint(uint32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// The code point of UTF-16 text at i, stepping i past it.
uint32_t NextCodePoint(const std::u16string &text, size_t *i) {
  uint32_t c = text[(*i)++];
  // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate
  // without its partner is returned as it is, and the caller must deal with it.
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
    // The number of continuation bytes. C0 and C1 could only start overlong forms, and F5 upwards
    // lies past Unicode's end, so they are refused here with stray continuation bytes.
    int more = c < 0x80                ? 0
               : c >= 0xC2 && c < 0xE0 ? 1
               : c >= 0xE0 && c < 0xF0 ? 2
               : c >= 0xF0 && c < 0xF5 ? 3
                                       : -1;
    // The last byte of the sequence must lie inside the text: three bytes starting at 4 need a
    // size of at least 7. The added 1 keeps the test from refusing a single byte, which the loop
    // condition has already covered.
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
    // From here i is past the sequence, so the error below reports start.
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
    // Each round takes a whole character, one unit or a surrogate pair, so a pair becomes one
    // four-byte sequence rather than two of three.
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

// An empty name means that no conversion is needed; both callers test for it.
std::string TerminalCharset() {
#ifdef _WIN32
  return "";
#else
  static const std::string charset = [] {
    // A C program starts in the "C" locale, so the user's own must be set before nl_langinfo can
    // tell its character set. The static does this once, on the first call.
    std::setlocale(LC_CTYPE, "");
    const std::string name = nl_langinfo(CODESET);
    // The C locale's ASCII is taken as UTF-8, of which it is a part.
    if (name.empty() || name == "UTF-8" || name == "utf8" || name == "ANSI_X3.4-1968" || name == "ASCII")
      return std::string();
    return name;
  }();
  return charset;
#endif
}

std::string ToTerminal(const std::string &text) {
#ifndef _WIN32
  const std::string charset = TerminalCharset();
  std::string out;
  // A partly converted text, with its question marks, is still used; the original goes out only
  // when nothing could be converted.
  if (!charset.empty() && (Iconv("UTF-8", charset.c_str(), text, &out, true) || !out.empty()))
    return out;
#endif
  return text;
}

std::vector<std::string> Arguments(int argc, char **argv) {
  std::vector<std::string> args;
#ifdef _WIN32
  int count = 0, newMode = 0;
  wchar_t **wide = nullptr, **environment = nullptr;
  // The wide command line is used in place of argv, which cannot hold characters outside the code
  // page; argv serves only if the call fails. The 0 leaves wildcards unexpanded.
  if (__wgetmainargs(&count, &wide, &environment, 0, &newMode) == 0 && wide) {
    for (int i = 0; i < count && wide[i]; ++i) {
      const std::wstring arg(wide[i]);
      // wchar_t is 16 bits on Windows, so the units are copied one for one.
      args.push_back(Utf16ToUtf8(std::u16string(arg.begin(), arg.end())));
    }
  } else {
    for (int i = 0; i < argc; ++i)
      args.push_back(argv[i]);
  }
#else
  const std::string charset = TerminalCharset();
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    std::string converted;
    // Not lossy: an argument that does not convert whole keeps its original bytes, since a
    // question mark in a file name would name another file.
    if (!charset.empty() && Iconv(charset.c_str(), "UTF-8", arg, &converted, false))
      arg = converted;
    args.push_back(arg);
  }
#endif
  return args;
}

std::string CodePageName() {
#ifdef _WIN32
  return "code page " + std::to_string(GetACP());
#else
  return "code page " + std::to_string(client::CodePage());
#endif
}

// Both messages say that nothing was written, so a caller must convert its texts before its first
// change.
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
  // The text is tried whole first; the search by character below runs only to word the failure. If
  // each character converts alone, the general message stands.
  if (client::Utf16ToAnsi(wide, out))
    return true;
  *problem = "the text has no form in " + CodePageName();
  for (size_t i = 0; i < wide.size();) {
    const size_t start = i;
    const uint32_t c = NextCodePoint(wide, &i);
    std::string one;
    // A surrogate pair is tested as one piece, since its halves mean nothing apart.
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
    // A lead byte at the very end has no partner and is tried alone. A pair that does not convert
    // is passed over whole and shows as one U+FFFD.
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
