// Names in the posix registry compare as Windows compares ANSI names: each
// character becomes its code point, upper-cased, and names compare code point
// by code point. A name's fold is that sequence, two bytes per character,
// big-endian, so equal folds mean equal names and folds compared as blobs
// give Windows' subkey order ("aa" before "_x").
//
// Each character's code point comes from the code-page service, under the
// code page in use: a 1252 character or a single byte of 932 as Unicode has
// it, upper-cased; a double-byte character of 932 compares as itself, ordered
// by its two bytes.
#pragma once
#include <cstddef>
#include <string>

namespace plat::posix {

// The fold of name[0, length).
std::string Fold(const char *name, size_t length);
// The number of characters in text[0, length).
size_t CharCount(const char *text, size_t length);

}  // namespace plat::posix
