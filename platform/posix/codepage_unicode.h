// The characters of the native code page as Unicode code points, for the
// posix registry, which compares names as Windows' registry does: by each
// character's code point, upper-cased.
#pragma once
#include <cstdint>

namespace plat::posix {

// The code point of the single-byte character byte in the code page in use,
// upper-cased. 1252: ASCII letters, the Latin-1 letters and s/o/z caron, oe
// and y diaeresis become their capitals; every other byte is its own code
// point (0x80-0x9F through the code page's table). 932: ASCII letters become
// capitals, half-width katakana their code points; other bytes stand for
// themselves. Lead bytes of 932 are the caller's to pair with their trail.
uint16_t UpperCodePoint(unsigned char byte);

}  // namespace plat::posix
