// The project's own multibyte routines for code pages 1252 and 932, giving
// the results msvcrt gives for the same code page.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/codepage.h"
#include "platform/posix/codepage_tables.h"
#include "platform/posix/codepage_unicode.h"

namespace {

namespace tables = plat::posix::tables;
using tables::kLower;
using tables::kUpper;
using Direction = tables::Direction;

int currentCodePage = 0;  // 0 until first use

int Current() {
  if (!currentCodePage)
    plat::ReloadCodePage();
  return currentCodePage;
}

bool DoubleByte() {
  return Current() == 932;
}

unsigned char Byte(const char *p) {
  return static_cast<unsigned char>(*p);
}

bool Lead932(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Bytes to the next character; a lead byte before the terminator is one.
size_t Step(const char *p) {
  return Lead932(Byte(p)) && p[1] ? 2 : 1;
}

unsigned int NextC932(const char *p) {
  unsigned char c = Byte(p);
  return Lead932(c) ? (c << 8) | Byte(p + 1) : c;
}

// --- Code points ----------------------------------------------------------

uint16_t Upper1252(unsigned char byte) {
  uint16_t c = byte >= 0x80 && byte < 0xA0 ? tables::kCp1252High[byte - 0x80] : byte;
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
    return static_cast<uint16_t>(c - 0x20);
  switch (c) {
    case 0x0153:
      return 0x0152;
    case 0x0161:
      return 0x0160;
    case 0x017E:
      return 0x017D;
    case 0x00FF:
      return 0x0178;
    case 0x00B5:
      return 0x039C;
    default:
      return c;
  }
}

uint16_t Upper932(unsigned char byte) {
  if (byte >= 'a' && byte <= 'z')
    return static_cast<uint16_t>(byte - 'a' + 'A');
  if (byte >= 0xA1 && byte <= 0xDF)
    return static_cast<uint16_t>(0xFF61 + (byte - 0xA1));  // half-width katakana
  if (byte == 0xA0)
    return 0xF8F0;  // 0xA0 and 0xFD-0xFF: private-use code points
  if (byte >= 0xFD)
    return static_cast<uint16_t>(0xF8F1 + (byte - 0xFD));
  if (Lead932(byte))
    return static_cast<uint16_t>(0xF700 + byte);  // alone: a code point no character reaches
  return byte;
}

// --- Case mapping of 932 ----------------------------------------------------
// Double-byte characters are numbered by lead and trail (188 trails a lead,
// 0x7F excluded), so each run of the generated table is linear in that
// numbering.

int Ordinal(unsigned int c) {
  unsigned int lead = c >> 8, trail = c & 0xFF;
  int leadIndex = lead < 0xA0 ? lead - 0x81 : lead - 0xC1;
  int trailIndex = trail < 0x7F ? trail - 0x40 : trail - 0x41;
  return leadIndex * 188 + trailIndex;
}

unsigned int FromOrdinal(int ordinal) {
  int leadIndex = ordinal / 188, trailIndex = ordinal % 188;
  unsigned int lead = leadIndex < 31 ? 0x81 + leadIndex : 0xC1 + leadIndex;
  unsigned int trail = trailIndex < 63 ? 0x40 + trailIndex : 0x41 + trailIndex;
  return (lead << 8) | trail;
}

bool ValidTrail(unsigned int trail) {
  return trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
}

unsigned int MapCase932(unsigned int c, Direction direction) {
  if (c < 0x100) {
    if (direction == kUpper && c >= 'a' && c <= 'z')
      return c - 'a' + 'A';
    if (direction == kLower && c >= 'A' && c <= 'Z')
      return c - 'A' + 'a';
    return c;
  }
  if (!ValidTrail(c & 0xFF))
    return c;
  int ordinal = Ordinal(c);
  for (const tables::CaseRun &run : tables::kCaseRuns932) {
    if (!(run.direction & direction))
      continue;
    int first = Ordinal(run.first);
    if (ordinal >= first && ordinal < first + run.count)
      return FromOrdinal(Ordinal(run.target) + (ordinal - first));
  }
  return c;
}

int AsciiLower(int c) {
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

int Sign(long v) {
  return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// Compares character by character, each folded by fold (or not at all).
int Compare932(const char *a, const char *b, bool fold) {
  for (;;) {
    if (!*a)
      return *b ? -1 : 0;
    if (!*b)
      return 1;
    unsigned int ca = NextC932(a), cb = NextC932(b);
    if (fold) {
      ca = MapCase932(ca, kLower);
      cb = MapCase932(cb, kLower);
    }
    if (ca != cb)
      return ca < cb ? -1 : 1;
    a += Step(a);
    b += Step(b);
  }
}

void MapString932(char *s, Direction direction) {
  while (*s) {
    unsigned int c = NextC932(s);
    if (c > 0xFF && !s[1])
      return;  // a lone lead byte at the end stays as it is
    unsigned int mapped = MapCase932(c, direction);
    if (c > 0xFF) {
      *s++ = static_cast<char>(mapped >> 8);
      *s++ = static_cast<char>(mapped & 0xFF);
    } else {
      *s++ = static_cast<char>(mapped);
    }
  }
}

}  // namespace

namespace plat {

int CodePage() {
  return Current();
}

void ReloadCodePage() {
  const char *name = std::getenv("VELKOR_CODEPAGE");
  currentCodePage = name && std::strcmp(name, "932") == 0 ? 932 : 1252;
}

int MbsCmp(const char *a, const char *b) {
  if (DoubleByte())
    return Compare932(a, b, false);
  return Sign(std::strcmp(a, b));
}

int MbsICmp(const char *a, const char *b) {
  if (DoubleByte())
    return Compare932(a, b, true);
  // Letters of A-Z folded to lower case, bytes compared as signed characters.
  int ca, cb;
  do {
    ca = static_cast<signed char>(AsciiLower(Byte(a++)));
    cb = static_cast<signed char>(AsciiLower(Byte(b++)));
  } while (ca && ca == cb);
  return ca - cb;
}

void MbsUpr(char *s) {
  if (DoubleByte()) {
    MapString932(s, kUpper);
    return;
  }
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z')
      *s = static_cast<char>(*s - 'a' + 'A');
}

void MbsLwr(char *s) {
  if (DoubleByte()) {
    MapString932(s, kLower);
    return;
  }
  for (; *s; ++s)
    *s = static_cast<char>(AsciiLower(*s));
}

void MbsRev(char *s) {
  size_t end = 0;
  if (DoubleByte()) {
    // Swap the bytes of each double-byte character, then reverse all bytes,
    // so each character comes out whole. A lone final lead byte stays last.
    while (s[end]) {
      if (Lead932(Byte(s + end))) {
        if (!s[end + 1])
          break;
        char lead = s[end];
        s[end] = s[end + 1];
        s[end + 1] = lead;
        end += 2;
      } else {
        ++end;
      }
    }
  } else {
    end = std::strlen(s);
  }
  for (size_t i = 0, j = end; i + 1 < j; ++i, --j) {
    char c = s[i];
    s[i] = s[j - 1];
    s[j - 1] = c;
  }
}

const char *MbsStr(const char *s, const char *sub) {
  return std::strstr(s, sub);
}

const char *MbsChr(const char *s, unsigned int c) {
  if (!DoubleByte())
    return std::strchr(s, static_cast<char>(c));
  for (;;) {
    unsigned int here = NextC932(s);
    if (here == c)
      return s;
    if (!here)
      return nullptr;
    s += Step(s);
  }
}

const char *MbsRChr(const char *s, unsigned int c) {
  if (!DoubleByte())
    return std::strrchr(s, static_cast<char>(c));
  const char *match = nullptr;
  for (;;) {
    unsigned int here = NextC932(s);
    if (here == c)
      match = s;
    if (!here)
      return match;
    s += Step(s);
  }
}

// The 932 spans walk the string a byte at a time and match a double-byte
// member of the set as a pair; a lone lead byte ending the set matches any
// byte, as msvcrt does.
size_t MbsSpn(const char *s, const char *set) {
  if (!DoubleByte())
    return std::strspn(s, set);
  const char *p = s;
  for (; *p; ++p) {
    const char *q = set;
    for (; *q; ++q) {
      if (Lead932(Byte(q))) {
        if (!q[1])
          break;
        if (p[0] == q[0] && p[1] == q[1]) {
          ++p;
          break;
        }
        ++q;
      } else if (*p == *q) {
        break;
      }
    }
    if (!*q)
      break;
  }
  return static_cast<size_t>(p - s);
}

size_t MbsCSpn(const char *s, const char *set) {
  if (!DoubleByte())
    return std::strcspn(s, set);
  const char *p = s;
  for (; *p; ++p) {
    for (const char *q = set; *q; ++q) {
      if (Lead932(Byte(q))) {
        if (!q[1])
          return 0;
        if (p[0] == q[0] && p[1] == q[1])
          return static_cast<size_t>(p - s);
        ++q;
      } else if (*p == *q) {
        return static_cast<size_t>(p - s);
      }
    }
  }
  return static_cast<size_t>(p - s);
}

const char *MbsPBrk(const char *s, const char *set) {
  if (!DoubleByte())
    return std::strpbrk(s, set);
  for (; *s; s += Step(s)) {
    for (const char *p = set; *p; p += Step(p)) {
      if (*p == *s && (!Lead932(Byte(p)) || p[1] == s[1]))
        return s;
    }
  }
  return nullptr;
}

bool IsLeadByte(unsigned char c) {
  return DoubleByte() && Lead932(c);
}

const char *MbsInc(const char *s) {
  return s + (DoubleByte() ? Step(s) : 1);
}

unsigned int MbsNextC(const char *s) {
  return DoubleByte() ? NextC932(s) : Byte(s);
}

bool IsMbcSpace(unsigned int c) {
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20)
    return true;
  return DoubleByte() ? c == 0x8140 : c == 0xA0;
}

}  // namespace plat

namespace plat::posix {

uint16_t UpperCodePoint(unsigned char byte) {
  return DoubleByte() ? Upper932(byte) : Upper1252(byte);
}

uint16_t UpperCodePoint(unsigned char lead, unsigned char trail) {
  uint16_t point = kNoCharacter932;
  if (Lead932(lead) && ValidTrail(trail))
    point = tables::kUnicode932[Ordinal(static_cast<unsigned int>(lead << 8 | trail))];
  for (const tables::UpperRun &run : tables::kUpperRuns932)
    if (point >= run.first && point - run.first < run.count)
      return static_cast<uint16_t>(run.target + (point - run.first));
  return point;
}

}  // namespace plat::posix
