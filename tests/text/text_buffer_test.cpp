// TextBuffer: block sizes, the operations' edge cases, growth failures
// through the fault seam, FormatV and string resources.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/faults.h"
#include "platform/module.h"
#include "support/test_strings.h"
#include "text/text_buffer.h"

namespace {

// Resets the fault seam around each test. The growth tests arm failures of MemAlloc, MemReAlloc or
// MemLock and some end with one still armed; without the reset the next test's first block could
// fail.
class TextBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { faults::Reset(); }
  void TearDown() override { faults::Reset(); }
};

// Looks at the whole capacity, not just up to the terminator, so it tells a block that was cleared
// from one where only the first character became zero.
bool AllZero(const TextBuffer &t) {
  for (int32_t i = 0; i < t.capacity; ++i)
    if (t.text[i])
      return false;
  return true;
}

// FormatV takes a va_list, so this wrapper builds one from ordinary arguments. It passes on no
// result; the tests judge by the text and capacity afterwards.
void FormatInto(TextBuffer &t, const char *format, ...) {
  va_list args;
  va_start(args, format);
  t.FormatV(format, args);
  va_end(args);
}

// The state without a block: capacity 0, a null block, and a text that can still be read as "".
// The tests expect it after a null or empty source, after a release and after a failed first
// allocation.
void ExpectNoBlock(const TextBuffer &t) {
  EXPECT_EQ(t.capacity, 0);
  EXPECT_EQ(t.block, nullptr);
  EXPECT_STREQ(t.text, "");
}

TEST_F(TextBufferTest, BlockSizes) {
  TextBuffer name;
  EXPECT_EQ(name.capacity, 256);
  // A request that outgrows the block gets 64 bytes of slack: 261 + 64 = 325. ReleaseBuffer(-1)
  // measures the text itself, so the 21 copied bytes (20 characters and the terminator) shrink the
  // block to 20 + 64 = 84.
  char *room = name.GetBuffer(261);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(name.capacity, 325);
  std::memcpy(room, "Software\\Component12", 21);  // 20 characters
  name.ReleaseBuffer(-1);
  EXPECT_EQ(name.capacity, 84);
  EXPECT_STREQ(name.text, "Software\\Component12");

  EXPECT_EQ(TextBuffer("abc").capacity, 259);
  EXPECT_EQ(TextBuffer(TextBuffer("abc")).capacity, 259);
  EXPECT_EQ(TextBuffer(10).capacity, 256);
  EXPECT_EQ(TextBuffer(1000).capacity, 1000);

  const std::string longer(300, 'x');
  TextBuffer grown;
  // Append and Concatenate reserve the joined length and two more before the slack: 0 + 300 + 2 +
  // 64 = 366 here, and 300 + 3 + 2 + 64 = 369 for the joined text below.
  EXPECT_EQ(grown.Append(longer.c_str()), TEXT_OK);
  EXPECT_EQ(grown.capacity, 302 + 64);
  TextBuffer assigned("ab");
  EXPECT_EQ(assigned.Assign(longer.c_str()), TEXT_OK);
  EXPECT_EQ(assigned.capacity, 300 + 256 + 64);  // reserve of length + 256 on a block
  TextBuffer joined;
  joined.Concatenate(longer.c_str(), "abc");
  EXPECT_EQ(joined.capacity, 305 + 64);

  // Texts returned by value own length + 256 bytes, or no block when empty.
  const TextBuffer abc("abcdef");
  EXPECT_EQ(abc.Left(2).capacity, 258);
  EXPECT_EQ(abc.Mid(2, -1).capacity, 260);
  EXPECT_EQ(Concat(abc, "gh").capacity, 264);
  ExpectNoBlock(abc.Left(0));
  ExpectNoBlock(abc.Right(-3));
}

TEST_F(TextBufferTest, NoBlockStateSharesOneConstantEmptyText) {
  // Both objects point at one shared empty text, as the equal pointers show. A write through
  // either would change the text of every other empty object, so the calls below must leave b
  // reading "".
  TextBuffer a(static_cast<const char *>(nullptr)), b("");
  ExpectNoBlock(a);
  ExpectNoBlock(b);
  EXPECT_EQ(a.text, b.text);
  // None of these writes into the shared text.
  a.Release(0);
  a.Assign("");
  a.SetAt(0, 'x');
  a.MakeUpper();
  a.MakeReverse();
  a.TrimRight();
  a.TrimLeft();
  a.ReleaseBuffer(0);
  EXPECT_NE(a.SetLength(0), nullptr);
  ExpectNoBlock(a);
  EXPECT_STREQ(b.text, "");
  EXPECT_EQ(a.IsEmpty(), 1);

  // The first text that needs room brings a block.
  EXPECT_EQ(a.Append("x"), TEXT_OK);
  EXPECT_EQ(a.capacity, 256);
  EXPECT_STREQ(a.text, "x");
}

TEST_F(TextBufferTest, EmptyingKeepsTheBlock) {
  TextBuffer t("abc");
  t.SetString("");
  EXPECT_EQ(t.capacity, 259);
  EXPECT_TRUE(AllZero(t));
  t.SetString("abc");
  EXPECT_EQ(t.Assign(""), TEXT_OK);
  EXPECT_EQ(t.capacity, 259);
  EXPECT_STREQ(t.text, "");
  t.SetString("abc");
  t.Empty();
  EXPECT_TRUE(AllZero(t));
  t.Release(1);
  ExpectNoBlock(t);
}

TEST_F(TextBufferTest, ResizeIsExactAndKeepsATerminator) {
  TextBuffer t("abcdef");
  // Resize counts the terminator and adds no slack: 4 bytes keep "abc" and its zero. A size of 0
  // is refused with an error code and leaves the block of 600 as it was.
  EXPECT_EQ(t.Resize(4), 4);
  EXPECT_EQ(t.capacity, 4);
  EXPECT_STREQ(t.text, "abc");
  EXPECT_EQ(t.Resize(600), 600);
  EXPECT_STREQ(t.text, "abc");
  EXPECT_EQ(t.Resize(0), TEXT_ERR_NO_MEMORY);
  EXPECT_EQ(t.capacity, 600);
}

TEST_F(TextBufferTest, PiecesByValue) {
  const TextBuffer abc("abc"), abcdef("abcdef"), drive("C:\\x");
  struct Case {
    TextBuffer piece;
    const char *expected;
  };
  // Counts beyond the text are clipped, counts of zero or less give an empty piece, and Mid with
  // -1 runs to the end. Starting at the very end, as Mid(6, 2) of six characters, is allowed and
  // gives "".
  const Case cases[] = {
      {abc.Right(5), "abc"},
      {abc.Right(2), "bc"},
      {abc.Right(0), ""},
      {abc.Right(-3), ""},
      {abc.Left(10), "abc"},
      {abc.Left(2), "ab"},
      {abc.Left(0), ""},
      {abcdef.Mid(2, -1), "cdef"},
      {abcdef.Mid(1, 3), "bcd"},
      {abcdef.Mid(4, 10), "ef"},
      {abcdef.Mid(6, 2), ""},
      {drive.Mid(0, 3), "C:\\"},
      {abcdef.SpanIncluding("bca"), "abc"},
      {abcdef.SpanExcluding("ed"), "abc"},
      {abcdef.SpanIncluding("x"), ""},
      {TextBuffer("").Left(3), ""},
  };
  for (const Case &c : cases)
    EXPECT_STREQ(c.piece.text, c.expected);
}

TEST_F(TextBufferTest, Searches) {
  const TextBuffer prefix("Component");
  EXPECT_EQ(TextBuffer("Component12").FindText(prefix), 0);
  EXPECT_EQ(TextBuffer("MyComponent").FindText(prefix), 2);
  EXPECT_EQ(TextBuffer("component12").FindText(prefix), -1);
  EXPECT_EQ(TextBuffer("Component12").IndexOfText(prefix), 0);
  EXPECT_EQ(TextBuffer("abc").FindText(TextBuffer("")), -1);
  EXPECT_EQ(TextBuffer("").FindText(prefix), -1);

  const TextBuffer path("C:\\dir\\file");
  EXPECT_EQ(path.Find(""), -1);
  EXPECT_EQ(path.Find(nullptr), -1);
  EXPECT_EQ(TextBuffer("").Find("a"), -1);
  // Indexes in "C:\dir\file": the backslashes are at 2 and 6, "dir" starts at 3 and the f of
  // "file" is at 7. An empty or null search text is reported as not found, not as a match at 0.
  EXPECT_EQ(path.Find("dir"), 3);
  EXPECT_EQ(path.Find("x"), -1);
  EXPECT_EQ(path.ReverseFind('\\'), 6);
  EXPECT_EQ(path.ReverseFind('/'), -1);
  EXPECT_EQ(path.FindChar('\\'), 2);
  EXPECT_EQ(path.IndexOfChar('i'), 4);
  EXPECT_EQ(path.FindChar('\0'), -1);
  EXPECT_EQ(TextBuffer("").FindChar('a'), -1);
  EXPECT_EQ(path.FindOneOf("fe"), 7);
  EXPECT_EQ(path.FindOneOf("xyz"), -1);
}

TEST_F(TextBufferTest, Comparisons) {
  const TextBuffer name("UiModule");
  EXPECT_EQ(name.CompareNoCase("uimodule"), 0);
  EXPECT_NE(name.Compare("uimodule"), 0);
  EXPECT_EQ(name.Compare("UiModule"), 0);
  EXPECT_LT(name.Compare("UiModulf"), 0);
  EXPECT_GT(name.CompareText(TextBuffer("UiModul")), 0);
  EXPECT_EQ(TextBuffer("").CompareNoCase(""), 0);
}

TEST_F(TextBufferTest, CharactersByIndex) {
  TextBuffer t("abc");
  EXPECT_EQ(t.GetAt(3), '\0');
  EXPECT_EQ(t.CharAt(1), 'b');
  // A negative index means the first character, for reading and for writing. Writing at the
  // terminator's index is ignored, so SetAt(3, 'x') cannot leave the three characters without an
  // end.
  EXPECT_EQ(t.GetAt(-2), 'a');
  t.SetAt(3, 'x');
  EXPECT_STREQ(t.text, "abc");
  t.SetAt(-1, 'x');
  t.SetAt(2, 'y');
  EXPECT_STREQ(t.text, "xby");
}

TEST_F(TextBufferTest, SetLengthAndReleaseBuffer) {
  TextBuffer ten("0123456789");
  EXPECT_EQ(ten.SetLength(20), ten.text);
  EXPECT_STREQ(ten.text, "0123456789");
  // SetLength on an object with a block sizes it to the new length plus 64: 20 + 64 here, 9 + 64 =
  // 73 and 500 + 64 = 564 below. Without a block the size is exact, 300 for 300.
  EXPECT_EQ(ten.capacity, 84);

  TextBuffer name("Component12");
  name.SetLength(9);
  EXPECT_STREQ(name.text, "Component");
  EXPECT_EQ(name.capacity, 73);
  name.SetLength(-1);
  EXPECT_EQ(name.capacity, 73);
  ASSERT_NE(name.SetLength(500), nullptr);
  EXPECT_EQ(name.capacity, 564);
  EXPECT_STREQ(name.text, "Component");

  TextBuffer empty(static_cast<const char *>(nullptr));
  char *room = empty.SetLength(300);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(empty.capacity, 300);
  EXPECT_EQ(room[0], '\0');

  TextBuffer cut("abcdef");
  cut.ReleaseBuffer(3);
  EXPECT_STREQ(cut.text, "abc");
  // 70 is 6 + 64: the block follows the six characters that were there before the cut, not the
  // three that stay. A length past the end, as in the next call, changes nothing.
  EXPECT_EQ(cut.capacity, 70);
  cut.ReleaseBuffer(10);
  EXPECT_STREQ(cut.text, "abc");

  // A writer that fills the whole block still leaves a terminated text.
  TextBuffer full;
  // All 256 bytes are overwritten, the terminator's place included. ReleaseBuffer must put a zero
  // into the last byte before it measures, which leaves 255 characters.
  std::memset(full.GetBuffer(256), 'x', 256);
  full.ReleaseBuffer(-1);
  EXPECT_EQ(full.Length(), 255);
}

TEST_F(TextBufferTest, AssignAppendAndConcatenate) {
  TextBuffer t("abc");
  t.Concatenate(nullptr, nullptr);
  EXPECT_STREQ(t.text, "abc");
  t.Concatenate("x", nullptr);
  EXPECT_STREQ(t.text, "x");
  EXPECT_STREQ(Concat(TextBuffer("C:\\dir"), "\\Zentrel.exe").text, "C:\\dir\\Zentrel.exe");

  t.SetString("ab").AppendChar('c').AppendString("de").AppendText(TextBuffer("f")).AppendString(nullptr);
  EXPECT_STREQ(t.text, "abcdef");
  EXPECT_EQ(t.Append(nullptr), TEXT_OK);
  EXPECT_EQ(t.Length(), 6);
  EXPECT_EQ(t.GetLength(), 6);
  EXPECT_EQ(t.Size(), 6);
  t.SetChar('Q');
  EXPECT_STREQ(t.text, "Q");
  EXPECT_EQ(t.capacity, 65);

  // Parts of the object's own text as arguments.
  TextBuffer self("abc");
  // Each argument here points into the object's own block. The calls must survive moving or
  // overwriting that block: text + 4 of "abcabc" is "bc", and text + 5 of "abcabcbc" is "cbc". The
  // 400 characters appended to themselves force a growth while the source lies in the old block.
  self.AppendText(self);
  EXPECT_STREQ(self.text, "abcabc");
  self.Append(self.text + 4);
  EXPECT_STREQ(self.text, "abcabcbc");
  self.Assign(self.text + 5);
  EXPECT_STREQ(self.text, "cbc");
  self.Concatenate("x", self.text);
  EXPECT_STREQ(self.text, "xcbc");
  self.SetText(self);
  EXPECT_STREQ(self.text, "xcbc");
  const std::string big(400, 'y');
  self.SetString(big.c_str());
  self.AppendText(self);
  EXPECT_EQ(self.Length(), 800);
}

TEST_F(TextBufferTest, CaseAndReversal) {
  TextBuffer t("Zentrel Manager");
  t.MakeUpper();
  EXPECT_STREQ(t.text, "ZENTREL MANAGER");
  t.MakeLower();
  EXPECT_STREQ(t.text, "zentrel manager");
  t.MakeReverse();
  EXPECT_STREQ(t.text, "reganam lertnez");
}

TEST_F(TextBufferTest, Trims) {
  struct Case {
    const char *text;
    void (*trim)(TextBuffer &);
    const char *expected;
  };
  const Case cases[] = {
      {" \tab c \r\n", [](TextBuffer &t) { t.TrimRight(); }, " \tab c"},
      {" \tab c \r\n", [](TextBuffer &t) { t.TrimLeft(); }, "ab c \r\n"},
      {"   ", [](TextBuffer &t) { t.TrimRight(); }, ""},
      {"   ", [](TextBuffer &t) { t.TrimLeft(); }, ""},
      {"dir\\\\", [](TextBuffer &t) { t.TrimRightChar('\\'); }, "dir"},
      {"\\\\dir\\", [](TextBuffer &t) { t.TrimLeftChar('\\'); }, "dir\\"},
      {"a\\b/\\/", [](TextBuffer &t) { t.TrimRightSet("/\\"); }, "a\\b"},
      {"xyxab", [](TextBuffer &t) { t.TrimLeftSet("yx"); }, "ab"},
      {"xyxab", [](TextBuffer &t) { t.TrimLeftSet(""); }, "xyxab"},
      {"ab", [](TextBuffer &t) { t.TrimRightSet("x"); }, "ab"},
  };
  for (const Case &c : cases) {
    TextBuffer t(c.text);
    c.trim(t);
    EXPECT_STREQ(t.text, c.expected) << '"' << c.text << '"';
  }
}

TEST_F(TextBufferTest, SplitFirstWord) {
  // The text keeps its first word; the rest, after the blanks that follow
  // it, comes back. A text that starts with a blank is left whole.
  struct Case {
    const char *text, *first, *rest;
  };
  const Case cases[] = {
      {"first second third", "first", "second third"},
      {" first second", " first second", ""},
      {"single", "single", ""},
      {"word \t  next", "word", "next"},
      {"word   ", "word", ""},
  };
  for (const Case &c : cases) {
    TextBuffer t(c.text);
    const TextBuffer rest = t.SplitFirstWord();
    EXPECT_STREQ(t.text, c.first) << '"' << c.text << '"';
    EXPECT_STREQ(rest.text, c.rest) << '"' << c.text << '"';
  }
  // The rest comes in a block of its own: its length and 256.
  TextBuffer t("first second third");
  EXPECT_EQ(t.SplitFirstWord().capacity, 12 + 256);
}

// --- Growth failures ---------------------------------------------------------

TEST_F(TextBufferTest, FailedFirstBlock) {
  // Each FailNth counts from the moment it is set, so 1 means the very next allocation or lock. A
  // failed lock has to give the new block back too, or the object would keep memory it cannot
  // reach.
  faults::FailNth(faults::Op::MemAlloc, 1);
  TextBuffer none;
  ExpectNoBlock(none);

  TextBuffer t(static_cast<const char *>(nullptr));
  faults::FailNth(faults::Op::MemAlloc, 1);
  EXPECT_EQ(t.Allocate(10), TEXT_ERR_NO_MEMORY);
  faults::FailNth(faults::Op::MemLock, 1);
  EXPECT_EQ(t.Allocate(10), TEXT_ERR_LOCK_FAILED);
  ExpectNoBlock(t);
  faults::FailNth(faults::Op::MemAlloc, 1);
  EXPECT_EQ(t.Assign("abc"), TEXT_ERR_NO_MEMORY);
  ExpectNoBlock(t);

  const TextBuffer source("abcdef");
  faults::FailNth(faults::Op::MemAlloc, 1);
  const TextBuffer copy(source);
  ExpectNoBlock(copy);
  faults::FailNth(faults::Op::MemAlloc, 1);
  ExpectNoBlock(source.Left(3));
}

TEST_F(TextBufferTest, FailedGrowthKeepsTheText) {
  const std::string longer(400, 'x');
  TextBuffer t("Component");
  const int32_t capacity = t.capacity;

  // FailFrom keeps failing until the reset, so every growing call below meets it. The old text and
  // capacity must stay after each one; SetString, AppendString, Concatenate and FormatV give no
  // error code here, which leaves the unchanged text as the only sign.
  faults::FailFrom(faults::Op::MemReAlloc, 1);
  EXPECT_EQ(t.Reserve(1000), TEXT_ERR_NO_MEMORY);
  EXPECT_EQ(t.Assign(longer.c_str()), TEXT_ERR_NO_MEMORY);
  EXPECT_EQ(t.Append(longer.c_str()), TEXT_ERR_NO_MEMORY);
  EXPECT_EQ(t.GetBuffer(1000), nullptr);
  EXPECT_EQ(t.SetLength(1000), nullptr);
  EXPECT_EQ(t.Resize(1000), TEXT_ERR_NO_MEMORY);
  t.SetString(longer.c_str());
  t.AppendString(longer.c_str());
  t.Concatenate(longer.c_str(), "x");
  FormatInto(t, "%s", longer.c_str());
  EXPECT_STREQ(t.text, "Component");
  EXPECT_EQ(t.capacity, capacity);

  // Room that is already there needs no growth.
  EXPECT_EQ(t.GetBuffer(100), t.text);
  EXPECT_EQ(t.Append("12"), TEXT_OK);
  EXPECT_STREQ(t.text, "Component12");

  faults::Reset();
  EXPECT_EQ(t.Assign(longer.c_str()), TEXT_OK);
  EXPECT_EQ(t.Length(), 400);
}

TEST_F(TextBufferTest, FailedRelockAfterGrowth) {
  TextBuffer t("Component");
  // The block has already been resized when its lock fails, so the old text cannot be kept as in a
  // failed growth: the object drops to the state without a block, and a later Assign starts
  // afresh.
  faults::FailNth(faults::Op::MemLock, 1);
  EXPECT_EQ(t.Reserve(1000), TEXT_ERR_LOCK_FAILED);
  ExpectNoBlock(t);
  EXPECT_EQ(t.Assign("again"), TEXT_OK);
  EXPECT_STREQ(t.text, "again");
}

// --- FormatV -------------------------------------------------------------------

TEST_F(TextBufferTest, FormatV) {
  TextBuffer t;
  FormatInto(t, "%s=%d", "Creator", 5);
  EXPECT_STREQ(t.text, "Creator=5");
  // The block shrinks to the nine characters of "Creator=5" plus 64 after formatting, whatever
  // larger room was reserved for the conversions.
  EXPECT_EQ(t.capacity, 9 + 64);
  FormatInto(t, nullptr);
  EXPECT_STREQ(t.text, "Creator=5");

  // Output beyond the estimate is cut at the block, never written past it.
  TextBuffer tight("x");
  // The bound of %f is 128, which fits 130 bytes, so no growth happens. But 1e200 prints as 201
  // digits, a point and six decimals, 208 characters: the output is cut to 129 and the terminator.
  ASSERT_EQ(tight.Resize(130), 130);
  FormatInto(tight, "%f", 1e200);
  EXPECT_EQ(tight.Length(), 129);
}

// --- String resources ------------------------------------------------------------

TEST_F(TextBufferTest, LoadResourceString) {
  // The lengths 10, 254, 255, 300 and 700 fall on both sides of what the first load holds, so the
  // longer ones go through the growing path. The trace names the id, since the loop shares its
  // checks.
  for (const testsupport::TestString &entry : testsupport::kTestStrings) {
    SCOPED_TRACE(entry.id);
    TextBuffer t;
    EXPECT_EQ(t.LoadResourceString(entry.id), 1);
    EXPECT_EQ(t.Length(), static_cast<int32_t>(std::strlen(entry.text)));
    EXPECT_STREQ(t.text, entry.text);
    EXPECT_EQ(t.GetInstance(), plat::LibraryModule());
  }
  TextBuffer absent("old");
  EXPECT_EQ(absent.LoadResourceString(TEST_ID_ABSENT), 0);
  EXPECT_STREQ(absent.text, "");

  TextBuffer mine;
  mine.SetInstance(plat::LibraryModule());
  EXPECT_EQ(mine.LoadResourceString(TEST_ID_10), 1);
  EXPECT_STREQ(mine.text, TEST_TEXT_10);
}

TEST_F(TextBufferTest, LoadResourceStringWithoutRoom) {
  TextBuffer t;
  // 700 characters need a larger block than the first load uses, and with growth failing the load
  // returns 0 and leaves "" rather than the first part of the string.
  faults::FailFrom(faults::Op::MemReAlloc, 1);
  EXPECT_EQ(t.LoadResourceString(TEST_ID_700), 0);
  EXPECT_STREQ(t.text, "");
  EXPECT_EQ(t.LoadResourceString(TEST_ID_10), 1);  // fits the first load
}

}  // namespace
