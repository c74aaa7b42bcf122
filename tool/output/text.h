// Texts at the tool's boundary. Inside the tool every text is UTF-8: the
// command line (natively in the locale's encoding, on Windows the wide
// command line) is turned into UTF-8 at once, and what the tool prints is
// turned into the terminal's form as it is written (both in
// tool/system/os.h). The registry holds texts in its ANSI code page; Ansi
// and Utf8 convert at each call of the library.
#pragma once
#include <string>

namespace tool {

// The registry's form of a UTF-8 text. What the code page cannot hold is
// refused, never replaced: the run fails naming what, the character and the
// code page.
std::string Ansi(const std::string &utf8, const std::string &what);
// The code page's form of a UTF-16 text; false, with *problem naming the
// first character the page cannot hold and the page, when there is one.
bool ToAnsi(const std::u16string &text, std::string *out, std::string *problem);

// A text of the registry in UTF-8; a byte the code page does not define
// shows as U+FFFD.
std::string Utf8(const std::string &ansi);

// "code page 1252": the registry's code page, for messages.
std::string CodePageName();

// UTF-8 and UTF-16 both ways; false on a malformed sequence, with *bad at
// its offset.
bool Utf8ToUtf16(const std::string &utf8, std::u16string *out, size_t *bad = nullptr);
std::string Utf16ToUtf8(const std::u16string &text);

}  // namespace tool
