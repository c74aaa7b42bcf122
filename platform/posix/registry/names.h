// Names in the posix registry compare as Windows compares ANSI names: each
// character becomes its code point, upper-cased, and names compare code point
// by code point. A name's fold is that sequence, two bytes per character,
// big-endian, so equal folds mean equal names and folds compared as blobs
// give Windows' subkey order ("aa" before "_x").
//
// Each character's code point comes from the code-page service, under the
// code page in use: a character as Unicode has it, upper-cased as Windows
// upper-cases registry names (so full-width, Greek and Cyrillic letters
// compare without case); a double-byte pair of 932 that is no character
// stands for U+30FB, as Windows reads it, and a lone lead byte at the end of
// a name for a code point of its own.
#pragma once
#include <cstddef>
#include <string>

namespace plat::posix {

// Files record the mark of the rule their folds were made by (FoldMark):
// the code page, plus this for 932 since its double-byte characters fold
// through Unicode. Folds made by the rule before, which compared them by
// their bytes, carry the bare page and are folded again when opened.
constexpr int kRefolded932 = 0x10000;

// The mark of Fold's rule under page.
int FoldMark(int page);

// The fold of name[0, length).
std::string Fold(const char *name, size_t length);
// The number of characters in text[0, length).
size_t CharCount(const char *text, size_t length);

}  // namespace plat::posix
