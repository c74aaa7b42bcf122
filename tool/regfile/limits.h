// The registry's limits on names, checked before anything is written so
// that a refusal says which limit a name passes.
#pragma once
#include <string>
#include <string_view>

namespace tool {

// Characters, as the registry counts them (a double-byte character is one).
constexpr size_t kMaxKeyNameChars = 256;
constexpr size_t kMaxKeyPathChars = 260;  // a key's path below the desktop root
constexpr size_t kMaxValueNameChars = 16383;
// The levels of keys a command walks below the key it starts at, as many as
// the registry holds below a key: a deeper tree is refused, not walked.
constexpr size_t kMaxKeyDepth = 512;
// A key path or value name that the library's functions take, in bytes.
constexpr size_t kMaxLibraryNameBytes = 260;

// The characters of a text of the code page.
size_t Characters(std::string_view ansi);
// The offset of the first backslash from `from` on that is a character of
// its own (not a double-byte character's second byte), or npos.
size_t FindSeparator(std::string_view ansi, size_t from = 0);
// "" when section (in the code page; "" is the root) is a key path the
// registry can hold, else why not.
std::string KeyPathProblem(const std::string &section);
std::string ValueNameProblem(const std::string &name);
// Fail (exit 1) with "<what>: <problem>" when there is one.
void CheckKeyPath(const std::string &section, const std::string &what);
void CheckValueName(const std::string &name, const std::string &what);
// Fails when name (in the code page) is longer than the library's functions
// take.
void CheckLibraryName(const std::string &name, const std::string &what);

// A name for a message: a long one cut, with its length.
std::string Brief(const std::string &utf8);

}  // namespace tool
