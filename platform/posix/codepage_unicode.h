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
// capitals, half-width katakana, 0xA0 and 0xFD-0xFF their code points; other
// bytes stand for themselves. Lead bytes of 932 are the caller's to pair with
// their trail; one left alone becomes U+F700 plus itself, a private-use code
// point that no character of 932 reaches.
uint16_t UpperCodePoint(unsigned char byte);

// What Windows reads for a pair of 932 that is no character: a lead byte
// with an invalid trail, or a code without a character.
constexpr uint16_t kNoCharacter932 = 0x30FB;

// The code point of 932's double-byte character lead, trail, upper-cased as
// Windows upper-cases registry names; kNoCharacter932 for a pair that is no
// character.
uint16_t UpperCodePoint(unsigned char lead, unsigned char trail);

}  // namespace plat::posix
