// Multibyte string routines of the ANSI code page, with the behaviour of the
// C run-time's _mbs* family. The code page is chosen at first use: the one
// named by VELKOR_CODEPAGE when set (1252 or 932), else the process default
// (natively 1252).
//
// A lead byte directly before the terminator counts as one character whose
// trail byte is that terminator; no routine reads or writes past it.
#pragma once
#include <cstddef>
#include <string>

namespace plat {

// The code page in use.
int CodePage();
// Chooses the code page again from VELKOR_CODEPAGE (for tests that switch it).
void ReloadCodePage();

int MbsCmp(const char *a, const char *b);   // _mbscmp: negative, 0 or positive
int MbsICmp(const char *a, const char *b);  // _mbsicmp: without regard to case
void MbsUpr(char *s);                       // _mbsupr, in place
void MbsLwr(char *s);                       // _mbslwr, in place
void MbsRev(char *s);                       // _mbsrev, in place

const char *MbsStr(const char *s, const char *sub);   // _mbsstr
const char *MbsChr(const char *s, unsigned int c);    // _mbschr
const char *MbsRChr(const char *s, unsigned int c);   // _mbsrchr
size_t MbsSpn(const char *s, const char *set);        // _mbsspn
size_t MbsCSpn(const char *s, const char *set);       // _mbscspn
const char *MbsPBrk(const char *s, const char *set);  // _mbspbrk

bool IsLeadByte(unsigned char c);      // _ismbblead
const char *MbsInc(const char *s);     // _mbsinc: the next character
unsigned int MbsNextC(const char *s);  // _mbsnextc: the character at s
bool IsMbcSpace(unsigned int c);       // _ismbcspace

// Texts of the ANSI code page as UTF-16 and back (for files in Unicode):
// false, with *out unspecified, when a character has no form in the other.
// On Windows the page is the system's ANSI page, the one the registry's text
// calls use. May throw std::bad_alloc.
bool AnsiToUtf16(const std::string &text, std::u16string *out);
bool Utf16ToAnsi(const std::u16string &text, std::string *out);

}  // namespace plat
