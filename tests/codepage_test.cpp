// The code-page routines for code pages 1252 and 932, with the results msvcrt
// gives under Wine. The same table runs in both builds; each case is run with
// VELKOR_CODEPAGE set, the service chosen again, and the variable restored.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/codepage.h"
#include "support/scoped_env.h"
#include "text/key_names.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Runs the multibyte text routines and the text buffer over tables that hold expected results for
// both pages, because bytes that are separate characters in 1252 can pair into one character in
// 932. The test parameter is the page number: SetUp puts it in the environment and reloads the
// service, and Pick then selects the matching column. Sign and Offset turn comparison results and
// found pointers into plain integers that a table can hold. The UTF-16 conversions at the end
// stand outside the fixture and run in the default page.
class CodePageTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    page_.emplace("VELKOR_CODEPAGE", GetParam() == 932 ? "932" : "1252");
    plat::ReloadCodePage();
  }
  void TearDown() override {
    // Destroying the ScopedEnv puts the variable back, which has to happen before the reload; the
    // other way round the service would choose the test's page again.
    page_.reset();
    plat::ReloadCodePage();
  }

  // Both arguments must deduce the same T, which is why numeric pairs at the call sites share a
  // suffix, as in Pick(0x81u, 0x8140u).
  template <class T>
  T Pick(T in1252, T in932) const {
    return GetParam() == 932 ? in932 : in1252;
  }

 private:
  // An optional, so that the variable can be set in SetUp and restored at a chosen moment in
  // TearDown rather than with the fixture's destruction.
  std::optional<testsupport::ScopedEnv> page_;
};

// The size of a comparison result carries no meaning, so the tables compare signs alone: -5 and -1
// both become -1.
int Sign(int v) {
  return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// A null pointer becomes -1, which no real match can give; found must otherwise point into the
// text at base.
int Offset(const char *base, const char *found) {
  return found ? static_cast<int>(found - base) : -1;
}

TEST_P(CodePageTest, ChosenFromTheVariable) {
  EXPECT_EQ(plat::CodePage(), GetParam());
}

TEST_P(CodePageTest, Comparisons) {
  struct Case {
    const char *a, *b;
    int cmp1252, icmp1252, cmp932, icmp932;
  };
  // The underscore row shows the folding at work: 0x5F is above "A" (0x41) but below "a" (0x61),
  // so the sign turns from 1 to -1 without case. In 932 a two-byte character weighs as lead times
  // 256 plus trail: 0x8140 is above 0xB1, although its first byte alone is lower.
  const Case cases[] = {
      {"a", "b", -1, -1, -1, -1},
      {"abc", "ab", 1, 1, 1, 1},
      {"A", "a", -1, 0, -1, 0},
      {"uimodule", "UiModule", 1, 0, 1, 0},
      {"_", "A", 1, -1, 1, -1},      // folded to lower case
      {"\xe9", "\xc9", 1, 1, 1, 1},  // 1252's accented letters are not folded
      {"\xe9", "e", 1, -1, 1, 1},    // 1252 without case: signed bytes
      {"\x80", "a", 1, -1, 1, 1},
      {"\x82\x60", "\x82\x81", -1, 1, -1, 0},   // full-width A and a
      {"\x83\x9f", "\x83\xbf", -1, -1, -1, 0},  // Greek
      {"\x84\x40", "\x84\x70", -1, -1, -1, 0},  // Cyrillic
      {"\x81\x61", "\x81\x41", 1, 0, 1, 1},     // a trail byte is no letter
      {"\x81\x40", "\xb1", -1, -1, 1, 1},       // 932 compares whole characters
      {"\x9f", "\xff", -1, -1, 1, 1},           // a lone lead byte at the end
      {"\x81", "\x81\x40", -1, -1, -1, -1},
      {"a\x81", "a\x81", 0, 0, 0, 0},
      {"\xed\x40", "\xfa\x5c", -1, -1, -1, 0},  // two codes of one character
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "\"" << c.a << "\" vs \"" << c.b << "\"");
    EXPECT_EQ(Sign(plat::MbsCmp(c.a, c.b)), Pick(c.cmp1252, c.cmp932));
    EXPECT_EQ(Sign(plat::MbsICmp(c.a, c.b)), Pick(c.icmp1252, c.icmp932));
  }
}

TEST_P(CodePageTest, CaseConversionAndReversal) {
  struct Case {
    const char *text, *upper1252, *lower1252, *upper932, *lower932;
  };
  // Literals are split after some hex escapes because the escape would otherwise swallow a
  // following "b" as another hex digit. In the row with 0xE0, 0xFC and 0xFD, 932 raises just the
  // last 0x61: the first two are trail bytes, while 0xFD leads nothing and leaves a real "a"
  // behind it. The rows with 0xFA and 0xED show that a conversion in 932 may replace the lead byte
  // too, not just the trail.
  const Case cases[] = {
      {"abcXYZ", "ABCXYZ", "abcxyz", "ABCXYZ", "abcxyz"},
      {"\xe0\xe9\xff\xc0\xc9", "\xe0\xe9\xff\xc0\xc9", "\xe0\xe9\xff\xc0\xc9", "\xe0\xe9\xff\xc0\xc9",
       "\xe0\xe9\xff\xc0\xc9"},
      {"a\x82\x81"
       "b",
       "A\x82\x81"
       "B",
       "a\x82\x81"
       "b",
       "A\x82\x60"
       "B",
       "a\x82\x81"
       "b"},
      {"\x82\x60\x82\x81", "\x82\x60\x82\x81", "\x82\x60\x82\x81", "\x82\x60\x82\x60", "\x82\x81\x82\x81"},
      {"\x81\x61\x81\x41", "\x81\x41\x81\x41", "\x81\x61\x81\x61", "\x81\x61\x81\x41", "\x81\x61\x81\x41"},
      {"\xe0\x61\xfc\x61\xfd\x61", "\xe0\x41\xfc\x41\xfd\x41", "\xe0\x61\xfc\x61\xfd\x61",
       "\xe0\x61\xfc\x61\xfd\x41", "\xe0\x61\xfc\x61\xfd\x61"},
      {"\x84\x40\x84\x70", "\x84\x40\x84\x50", "\x84\x40\x84\x70", "\x84\x40\x84\x40", "\x84\x70\x84\x70"},
      {"\x87\x54\xfa\x4a", "\x87\x54\xfa\x4a", "\x87\x74\xfa\x6a", "\x87\x54\x87\x54", "\xfa\x40\xfa\x40"},
      {"\xed\x40", "\xed\x40", "\xed\x40", "\xfa\x5c", "\xfa\x5c"},
      {"a\x81", "A\x81", "a\x81", "A\x81", "a\x81"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // The routines convert in place, so each works on its own writable copy and the table's
    // literals stay untouched.
    std::string upper = c.text, lower = c.text;
    plat::MbsUpr(&upper[0]);
    plat::MbsLwr(&lower[0]);
    EXPECT_EQ(upper, Pick(c.upper1252, c.upper932));
    EXPECT_EQ(lower, Pick(c.lower1252, c.lower932));
  }
  // A lone lead byte takes the terminator for its trail: what lies after the
  // terminator is not the text's, and stays as it was.
  char beyond[] = {'a', '\x81', '\0', 'q', 'Q', '\0'};
  plat::MbsUpr(beyond);
  // Five bytes are compared to take in the terminator and the letters behind it. A routine that
  // stepped two bytes over 0x81 and went on would have turned "q" into "Q".
  EXPECT_EQ(std::string("A\x81\0qQ", 5), std::string(beyond, 5));
  plat::MbsLwr(beyond);
  EXPECT_EQ(std::string("a\x81\0qQ", 5), std::string(beyond, 5));

  struct Reversal {
    const char *text, *in1252, *in932;
  };
  // In 932 a pair moves as a unit with its bytes in order: a, 82 A0, b becomes b, 82 A0, a, where
  // 1252 gives b, A0, 82, a. The last row shows that a lead byte keeps even a space as its trail.
  const Reversal reversals[] = {
      {"abc", "cba", "cba"},
      {"a\x82\xa0"
       "b",
       "b\xa0\x82"
       "a",
       "b\x82\xa0"
       "a"},
      {"\xb1\xb2", "\xb2\xb1", "\xb2\xb1"},  // half-width katakana: single bytes
      {"ab\x82",
       "\x82"
       "ba",
       "ba\x82"},  // a lone final lead byte stays last
      {"\x81\x20z", "z\x20\x81", "z\x81\x20"},
  };
  for (const Reversal &r : reversals) {
    SCOPED_TRACE(r.text);
    std::string text = r.text;
    plat::MbsRev(&text[0]);
    EXPECT_EQ(text, Pick(r.in1252, r.in932));
  }
}

TEST_P(CodePageTest, Searches) {
  // Substrings are found byte for byte, even across characters.
  struct Sub {
    const char *text, *sub;
    int offset;
  };
  // One offset serves both pages: A0 82 is found at 1 although in 932 it joins the end of one
  // character to the start of the next.
  const Sub subs[] = {
      {"abc", "bc", 1},      {"abc", "", 0}, {"", "a", -1}, {"\x82\xa0\x82\xa2", "\xa0\x82", 1},
      {"x\x81\x61", "a", 2},
  };
  for (const Sub &s : subs)
    EXPECT_EQ(Offset(s.text, plat::MbsStr(s.text, s.sub)), s.offset) << s.text << " / " << s.sub;

  struct Char {
    const char *text;
    unsigned int c;
    int first1252, last1252, first932, last932;
  };
  // Unlike substrings, single characters are matched whole in 932. In 81 61 61 the letter "a" is
  // found first at 1 in 1252, but at 2 in 932, where the byte at 1 is a trail. Searching for
  // 0x8140 in 1252 uses the low byte alone and so finds 0x40 at 1 and 3. Searching for 0 finds the
  // terminator.
  const Char chars[] = {
      {"abca", 'a', 0, 3, 0, 3},
      {"\x81\x61"
       "a",
       'a', 1, 2, 2, 2},
      {"\x95\x5c\\", '\\', 1, 2, 2, 2},  // 0x5C as a trail byte is no backslash
      {"\x95\x5c", '\\', 1, 1, -1, -1},
      {"\x81\x40", 0x81, 0, 0, -1, -1},
      {"\x81\x40\x81\x40", 0x8140, 1, 3, 0, 2},
      {"\xe9x\xe9", 0xe9, 0, 2, -1, -1},
      {"abc", 0, 3, 3, 3, 3},
      {"a\x81\0Z", 'Z', -1, -1, -1, -1},  // nothing past a lone lead byte's terminator
      {"a\x81\0Z", 0, 2, 2, 2, 2},
  };
  for (const Char &c : chars) {
    SCOPED_TRACE(testing::Message() << c.text << " / " << c.c);
    EXPECT_EQ(Offset(c.text, plat::MbsChr(c.text, c.c)), Pick(c.first1252, c.first932));
    EXPECT_EQ(Offset(c.text, plat::MbsRChr(c.text, c.c)), Pick(c.last1252, c.last932));
  }
}

TEST_P(CodePageTest, Spans) {
  struct Case {
    const char *text, *set;
    int spn1252, cspn1252, pbrk1252, spn932, cspn932, pbrk932;
  };
  // The span columns are byte counts and the pbrk columns offsets, with -1 for no match. In 932
  // the two searches differ: for "a" in 81 61 61, MbsCSpn stops at the trail byte and gives 1,
  // while MbsPBrk passes over the whole character and gives 2. Code must not take one result for
  // the other.
  const Case cases[] = {
      {"aab", "a", 2, 0, 0, 2, 0, 0},
      {"aab", "", 0, 3, -1, 0, 3, -1},
      {"  \tab ", " \t", 3, 0, 0, 3, 0, 0},
      {"\x81\x40\x81\x41", "\x81\x40", 3, 0, 0, 2, 0, 0},
      {"\x81\x61"
       "a",
       "a", 0, 1, 1, 0, 1, 2},
      {"x\x81\x40", "\x40", 0, 2, 2, 0, 2, -1},
      {"xy\x81\x40", "\x81\x40", 0, 2, 2, 0, 2, 2},
      // A set ending in a lone lead byte: spans take every byte, as msvcrt does.
      {"\x81\x40", "\x81", 1, 0, 0, 2, 0, -1},
      {"\xe9\xe9z", "\xe9", 2, 0, 0, 3, 0, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " / " << c.set);
    EXPECT_EQ(static_cast<int>(plat::MbsSpn(c.text, c.set)), Pick(c.spn1252, c.spn932));
    EXPECT_EQ(static_cast<int>(plat::MbsCSpn(c.text, c.set)), Pick(c.cspn1252, c.cspn932));
    EXPECT_EQ(Offset(c.text, plat::MbsPBrk(c.text, c.set)), Pick(c.pbrk1252, c.pbrk932));
  }
}

TEST_P(CodePageTest, LeadBytesStepsAndSpaces) {
  const bool dbcs = GetParam() == 932;
  for (int c : {0x40, 0x7f, 0x80, 0xa0, 0xa1, 0xdf, 0xfd, 0xff})
    EXPECT_FALSE(plat::IsLeadByte(static_cast<unsigned char>(c))) << c;
  // These are the two ends of both lead-byte ranges of 932, 0x81-0x9F and 0xE0-0xFC; the loop
  // above tests bytes around and between them.
  for (int c : {0x81, 0x9f, 0xe0, 0xfc})
    EXPECT_EQ(plat::IsLeadByte(static_cast<unsigned char>(c)), dbcs) << c;

  const char pair[] = "\x81\x40", lone[] = "\x81";
  EXPECT_EQ(plat::MbsInc(pair) - pair, Pick(1, 2));
  // The step over a lone lead byte is one, not two, so that a loop over the text lands on the
  // terminator instead of jumping past it.
  EXPECT_EQ(plat::MbsInc(lone) - lone, 1);
  EXPECT_EQ(plat::MbsNextC(pair), Pick(0x81u, 0x8140u));
  EXPECT_EQ(plat::MbsNextC(lone), Pick(0x81u, 0x8100u));

  for (unsigned int c : {0x09u, 0x0au, 0x0du, 0x20u})
    EXPECT_TRUE(plat::IsMbcSpace(c)) << c;
  // The low byte of 0x2020 is a space, so this value fails if the check drops the high byte.
  for (unsigned int c : {0x1fu, 0x85u, 0x2020u})
    EXPECT_FALSE(plat::IsMbcSpace(c)) << c;
  EXPECT_EQ(plat::IsMbcSpace(0xa0), !dbcs);   // no-break space of 1252
  EXPECT_EQ(plat::IsMbcSpace(0x8140), dbcs);  // ideographic space of 932
}

// The text buffer's trims, cuts and searches in both code pages.
TEST_P(CodePageTest, TextBufferTrims) {
  struct Case {
    const char *text;
    void (*trim)(TextBuffer &);
    const char *in1252, *in932;
  };
  // The lambdas capture nothing, which lets them convert to the plain function pointer in Case. In
  // "ab", 81, 20 the final 0x20 is a space to 1252 and is cut, but in 932 it is the trail of 0x81
  // and stays. The 0x5C after 0x95 is kept from the backslash trims in the same way.
  const Case cases[] = {
      {"ab \xa0", [](TextBuffer &t) { t.TrimRight(); }, "ab", "ab \xa0"},
      {"ab\x81\x40", [](TextBuffer &t) { t.TrimRight(); }, "ab\x81\x40", "ab"},
      {"ab\x81\x20", [](TextBuffer &t) { t.TrimRight(); }, "ab\x81", "ab\x81\x20"},
      {"\xa0 ab", [](TextBuffer &t) { t.TrimLeft(); }, "ab", "\xa0 ab"},
      {"\x81\x40x", [](TextBuffer &t) { t.TrimLeft(); }, "\x81\x40x", "x"},
      {"C:\\\x95\x5c", [](TextBuffer &t) { t.TrimRightChar('\\'); }, "C:\\\x95", "C:\\\x95\x5c"},
      {"a\x95\x5c/", [](TextBuffer &t) { t.TrimRightSet("\\/"); }, "a\x95", "a\x95\x5c"},
      {"\x81\x40\x81\x41x", [](TextBuffer &t) { t.TrimLeftSet("\x81\x40"); }, "\x41x", "\x81\x41x"},
      {"\x5c\x5c\x95\x5c", [](TextBuffer &t) { t.TrimLeftChar('\\'); }, "\x95\x5c", "\x95\x5c"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    TextBuffer t(c.text);
    c.trim(t);
    EXPECT_STREQ(t.text, Pick(c.in1252, c.in932));
  }
}

TEST_P(CodePageTest, TextBufferNeverCutsACharacterInHalf) {
  const TextBuffer t(
      "a\x82\xa0"
      "b");
  // Left and Mid count bytes in both pages. Two bytes would end between 0x82 and 0xA0, so 932
  // drops the half character and leaves "a".
  EXPECT_STREQ(t.Left(2).text, Pick("a\x82", "a"));
  EXPECT_STREQ(t.Left(3).text, "a\x82\xa0");
  EXPECT_STREQ(t.Mid(0, 2).text, Pick("a\x82", "a"));
  // The one byte asked for is half a character, so nothing is left of it in 932.
  EXPECT_STREQ(t.Mid(1, 1).text, Pick("\x82", ""));
  EXPECT_STREQ(t.Mid(1, 2).text, "\x82\xa0");
  EXPECT_STREQ(t.Mid(1, -1).text,
               "\x82\xa0"
               "b");
  EXPECT_STREQ(t.SpanExcluding("b").text, "a\x82\xa0");

  // Character indexes step over whole characters.
  EXPECT_EQ(t.GetAt(2), Pick('\xa0', 'b'));
  TextBuffer u(
      "a\x82\xa0"
      "b");
  u.SetAt(2, 'z');
  EXPECT_STREQ(u.text, Pick("a\x82z"
                            "b",
                            "a\x82\xa0z"));
  u.SetString(
      "a\x82\xa0"
      "bc");
  // The length is in characters as well: two of them take three bytes in 932.
  u.ReleaseBuffer(2);
  EXPECT_STREQ(u.text, Pick("a\x82", "a\x82\xa0"));
}

TEST_P(CodePageTest, TextBufferFindsWholeCharacters) {
  const TextBuffer path("C:\\dir\x95\x5c");
  // The last byte, at offset 7, is a backslash in 1252 but a trail byte in 932, where the search
  // goes back to the one at 2.
  EXPECT_EQ(path.ReverseFind('\\'), Pick(7, 2));
  EXPECT_EQ(path.FindChar('\x5c'), 2);
  // The directory ends before the last backslash found, so a wrong match inside a character would
  // cut the name in half.
  EXPECT_STREQ(text::Directory(path).text, Pick("C:\\dir\x95", "C:"));
  EXPECT_EQ(TextBuffer("\x95\x5c"
                       "x\\")
                .FindChar('\\'),
            Pick(1, 3));
  EXPECT_EQ(TextBuffer("\x95\x5c"
                       "x\\")
                .FindOneOf("\\"),
            Pick(1, 3));
  // Full-width letters are letters only in 932.
  EXPECT_EQ(TextBuffer("\x82\x60"
                       "bc")
                    .CompareNoCase("\x82\x81"
                                   "BC") == 0,
            GetParam() == 932);
}

INSTANTIATE_TEST_SUITE_P(CodePages, CodePageTest, testing::Values(1252, 932),
                         [](const testing::TestParamInfo<int> &info) {
                           return "Cp" + std::to_string(info.param);
                         });

}  // namespace

namespace {

// Conversions to and from UTF-16 in code page 1252, the native default and
// Wine's ANSI page here.
TEST(CodePageConversion, AnsiAndUtf16) {
#ifdef _WIN32
  if (GetACP() != 1252)
    GTEST_SKIP() << "the system's ANSI page is " << GetACP();
#endif
  // Both sides are strings with an explicit length, so the zero inside the third row must be
  // carried across and must not end the conversion.
  const struct {
    std::string ansi;
    std::u16string wide;
  } cases[] = {
      {"", u""},
      {"plain", u"plain"},
      {std::string("caf\xE9\0x", 6), std::u16string(u"caf\u00E9\0x", 6)},
      {"\x80\x9F", u"\u20AC\u0178"},  // the page's own letters in 0x80-0x9F
  };
  for (const auto &c : cases) {
    std::u16string wide;
    std::string ansi;
    EXPECT_TRUE(plat::AnsiToUtf16(c.ansi, &wide));
    EXPECT_EQ(c.wide, wide);
    EXPECT_TRUE(plat::Utf16ToAnsi(c.wide, &ansi));
    EXPECT_EQ(c.ansi, ansi);
  }
  std::string ansi;
  EXPECT_FALSE(plat::Utf16ToAnsi(u"\u4E00", &ansi));  // no form in 1252
}

}  // namespace
