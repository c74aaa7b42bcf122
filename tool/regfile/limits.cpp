/*
 * Measures names in characters of the ANSI code page and words the refusal when one passes a
 * limit. The Problem functions return that wording, empty when the name fits, and the Check
 * functions put the caller's words before it and pass it to Refuse. Splitting and counting step
 * over double-byte characters alike, so a second byte of 0x5C neither ends a name nor adds to its
 * length.
 */
#include "tool/regfile/limits.h"

#include "frame/client.h"
#include "tool/output/failure.h"

namespace tool {

size_t Characters(std::string_view ansi) {
  size_t count = 0;
  // A lead byte that ends the text has no second byte and counts as one character, which keeps i
  // within the size.
  for (size_t i = 0; i < ansi.size(); ++count)
    i += client::IsLeadByte(static_cast<unsigned char>(ansi[i])) && i + 1 < ansi.size() ? 2 : 1;
  return count;
}

size_t FindSeparator(std::string_view ansi, size_t from) {
  for (size_t i = from; i < ansi.size(); ++i) {
    if (ansi[i] == '\\')
      return i;
    if (client::IsLeadByte(static_cast<unsigned char>(ansi[i])))
      ++i;
  }
  return std::string_view::npos;
}

std::string KeyPathProblem(const std::string &section) {
  // The loop below would report the root's empty path as an empty name.
  if (section.empty())
    return "";
  if (section.find('\0') != std::string::npos)
    return "a key name holds a NUL character";
  size_t start = 0;
  for (;;) {
    size_t end = FindSeparator(section, start);
    const std::string_view name =
        std::string_view(section).substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A leading, doubled or trailing backslash ends up here: for "a\" start becomes 2, the size,
    // where substr gives an empty view.
    if (name.empty())
      return "the key path has an empty name in it";
    if (Characters(name) > kMaxKeyNameChars)
      return "a key name is " + std::to_string(Characters(name)) +
             " characters long; a key name has at most " + std::to_string(kMaxKeyNameChars);
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  // The backslashes count too: two names of 130 characters make a path of 261, one too many,
  // though each name fits.
  if (Characters(section) > kMaxKeyPathChars)
    return "the key path is " + std::to_string(Characters(section)) +
           " characters long; a path below the root has at most " + std::to_string(kMaxKeyPathChars);
  return "";
}

std::string ValueNameProblem(const std::string &name) {
  if (name.find('\0') != std::string::npos)
    return "the value's name holds a NUL character";
  if (Characters(name) > kMaxValueNameChars)
    return "the value's name is " + std::to_string(Characters(name)) +
           " characters long; a value name has at most " + std::to_string(kMaxValueNameChars);
  return "";
}

void CheckKeyPath(const std::string &section, const std::string &what) {
  const std::string problem = KeyPathProblem(section);
  if (!problem.empty())
    Refuse(what + ": " + problem);
}

void CheckValueName(const std::string &name, const std::string &what) {
  const std::string problem = ValueNameProblem(name);
  if (!problem.empty())
    Refuse(what + ": " + problem);
}

}  // namespace tool

namespace tool {

// Bytes count here, not characters: 131 double-byte characters are 262 bytes and are refused.
void CheckLibraryName(const std::string &name, const std::string &what) {
  if (name.size() > kMaxLibraryNameBytes)
    Refuse(what + ": the name is " + std::to_string(name.size()) + " bytes long; a name has at most " +
           std::to_string(kMaxLibraryNameBytes));
}

std::string Brief(const std::string &utf8) {
  size_t characters = 0, cut = 0;
  // UTF-8 continuation bytes are skipped, so cut is where the 41st character starts: a longer name
  // keeps 40 whole characters, while one of 41 to 48 is returned uncut.
  for (size_t i = 0; i < utf8.size(); ++i)
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && ++characters == 41)
      cut = i;
  if (characters <= 48)
    return utf8;
  return utf8.substr(0, cut) + "... (" + std::to_string(characters) + " characters)";
}

}  // namespace tool
