// Names as texts: a prefix, a prefix followed by a number, the directory
// part of a path.
#pragma once
#include <cstddef>
#include <cstdint>

#include "text/text_buffer.h"

namespace text {

// Searches by characters of the code page: a match starts and ends where
// a character does, so neither a backslash nor a word is ever found in the
// second byte of a double-byte character.
// The first occurrence of sub in text, or nullptr (also for an empty sub).
const char *FindWhole(const char *text, const char *sub);
// The first and the last backslash of path that is a character of its own.
const char *FirstSeparator(const char *path);
const char *LastSeparator(const char *path);

// Whether name begins with prefix, without regard to letter case. A name
// shorter than the prefix never matches.
bool HasPrefixNoCase(const char *name, const char *prefix);
bool HasPrefixNoCase(const TextBuffer &name, const char *prefix);
bool HasPrefixNoCase(const TextBuffer &name, const TextBuffer &prefix);

// The decimal number after the first prefixLength bytes of name (leading
// white space and a sign allowed, up to the first non-digit; 0 without a
// digit): Component12 gives 12, Component7b 7, Componentx 0.
int32_t TrailingNumber(const TextBuffer &name, int32_t prefixLength);

// Makes *name the prefix followed by number in decimal (Component12,
// Notifier-3). False when there was no room for the whole name.
bool NumberedName(TextBuffer *name, const char *prefix, int32_t number);
// The same into a buffer of size bytes, cut to fit.
bool NumberedName(char *name, size_t size, const char *prefix, int32_t number);

// The directory of a path: everything before its last backslash, or with
// that backslash. Empty when the path has none.
TextBuffer Directory(const TextBuffer &path);
TextBuffer DirectoryWithSeparator(const TextBuffer &path);

}  // namespace text
