// TextBuffer: growable ANSI text in a locked movable memory block.
#include "text/text_buffer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/codepage.h"
#include "platform/strings.h"
#include "text/format_bound.h"
#include "text/key_names.h"

namespace {

// Keeps a zero-terminated, possibly double-byte text in a memory block that stays locked between
// operations, so text can be used as a plain pointer. Without a block, text points at one shared
// empty string that must not be written, which is why the modifying methods test block first.
// Growth goes through Reserve, which makes the first block or reallocates the present one;
// ReleaseBuffer and SetLength give spare room back. Reallocation may move the text, so pointers
// into it do not outlive a call that resizes. Lengths and search results are in bytes, while
// GetAt, SetAt and the cut of ReleaseBuffer count characters.
constexpr int32_t kFirstBlock = 256;  // smallest block Allocate makes
constexpr int32_t kAssignSlack = 256;
constexpr int32_t kGrowSlack = 64;
constexpr int32_t kLargest = TextBuffer::kLargest;

// The text of every object without a block. Never written: operations skip
// the terminator they would store when there is no block.
const char kSharedEmpty[1] = "";

int64_t Len(const char *s) {
  return static_cast<int64_t>(std::strlen(s));
}

// Only forgets the block, without freeing it. The three fields change together: no block means
// capacity 0 and the shared empty text, so text stays readable.
void Detach(TextBuffer &t) {
  t.capacity = 0;
  t.text = const_cast<char *>(kSharedEmpty);
  t.block = nullptr;
}

void FreeBlock(TextBuffer &t) {
  if (t.block) {
    plat::MemUnlock(t.block);
    plat::MemFree(t.block);
  }
  Detach(t);
}

// Gives t a new locked, zero-filled block of bytes in place of its own. On
// failure t is unchanged.
int32_t NewBlock(TextBuffer &t, int32_t bytes) {
  plat::MemHandle fresh = plat::MemAlloc(static_cast<size_t>(bytes));
  if (!fresh)
    return TEXT_ERR_NO_MEMORY;
  char *locked = static_cast<char *>(plat::MemLock(fresh));
  if (!locked) {
    plat::MemFree(fresh);
    return TEXT_ERR_LOCK_FAILED;
  }
  // The old block goes only once the new one is locked, which is what leaves t intact on failure.
  // Its text is not carried over.
  FreeBlock(t);
  t.block = fresh;
  t.text = locked;
  t.capacity = bytes;
  return TEXT_OK;
}

// Moves t's block to a new size: unlocked around the reallocation and locked
// again at once. On failure the old block stays; a block that can no longer
// be locked is given up and t is left without one.
int32_t Reallocate(TextBuffer &t, int32_t bytes, bool zeroFill) {
  plat::MemUnlock(t.block);
  plat::MemHandle moved = plat::MemReAlloc(t.block, static_cast<size_t>(bytes), zeroFill);
  if (moved)
    t.block = moved;
  char *locked = static_cast<char *>(plat::MemLock(t.block));
  if (!locked) {
    plat::MemFree(t.block);
    Detach(t);
    return TEXT_ERR_LOCK_FAILED;
  }
  // Taken afresh even when the reallocation failed: the block was unlocked for a moment and may
  // lie elsewhere. In that case capacity keeps its old value.
  t.text = locked;
  if (!moved)
    return TEXT_ERR_NO_MEMORY;
  t.capacity = bytes;
  return TEXT_OK;
}

// Reserve with a request that may exceed what a block can hold.
int32_t ReserveWide(TextBuffer &t, int64_t n) {
  // Compared in 64 bits, before the cast could wrap a large sum to a small or negative request.
  return n > kLargest ? TEXT_ERR_NO_MEMORY : t.Reserve(static_cast<int32_t>(n));
}

// Whether p points into t's own block.
bool Owns(const TextBuffer &t, const char *p) {
  return t.block && p >= t.text && p < t.text + t.capacity;
}

// Gives back what lies beyond n bytes (a failed shrink keeps the block).
void ShrinkTo(TextBuffer &t, int64_t n) {
  if (t.block && t.capacity > n)
    t.Resize(static_cast<int32_t>(n));
}

// Byte offset of the character at a character index (0 for index <= 0),
// never beyond the terminator.
int32_t CharOffset(const TextBuffer &t, int32_t index) {
  // A double-byte character counts as one step: with one of them followed by x, index 1 gives
  // offset 2.
  const char *p = t.text;
  for (int32_t i = 0; i < index && *p; ++i)
    p = plat::MbsInc(p);
  return static_cast<int32_t>(p - t.text);
}

// Bytes of the whole characters from `from` that fit in count bytes: a cut
// that would split a double-byte character falls before it.
int32_t WholeCharsWithin(const char *from, int32_t count) {
  const char *p = from;
  while (*p) {
    // With a one-byte and then a two-byte character and count 2, the second would end at byte 3,
    // so the result is 1.
    const char *next = plat::MbsInc(p);
    if (next - from > count)
      break;
    p = next;
  }
  return static_cast<int32_t>(p - from);
}

bool IsSpaceAt(const char *p) {
  return plat::IsMbcSpace(plat::MbsNextC(p));
}

// A single-byte character c starts at p.
bool IsByteCharAt(const char *p, char c) {
  return *p == c && plat::MbsInc(p) == p + 1;
}

bool InSetAt(const char *p, const char *set) {
  return plat::MbsChr(set, plat::MbsNextC(p)) != nullptr;
}

// Cuts the trailing run of characters that match.
template <class Match>
void TrimRightWhere(TextBuffer &t, Match match) {
  if (!t.block)
    return;
  // Scans forward because a byte seen from the end may be the second half of a double-byte
  // character. run marks where the current matching run began and is cleared by any other
  // character, so only a run touching the end survives: "a b  " sets it at 1, clears it at b, sets
  // it at 3 and is cut to "a b".
  char *run = nullptr;
  for (char *p = t.text; *p; p = const_cast<char *>(plat::MbsInc(p))) {
    if (!match(p))
      run = nullptr;
    else if (!run)
      run = p;
  }
  if (run)
    *run = '\0';
}

// Moves the text down over its leading run of characters that match.
template <class Match>
void TrimLeftWhere(TextBuffer &t, Match match) {
  if (!t.block)
    return;
  const char *p = t.text;
  while (*p && match(p))
    p = plat::MbsInc(p);
  if (p != t.text)
    std::memmove(t.text, p, std::strlen(p) + 1);
}

void FormatInto(TextBuffer &t, const char *format, ...) {
  va_list args;
  va_start(args, format);
  t.FormatV(format, args);
  va_end(args);
}

int32_t Offset(const TextBuffer &t, const char *found) {
  return found ? static_cast<int32_t>(found - t.text) : -1;
}

}  // namespace

char *TextBuffer::SharedEmpty() {
  return const_cast<char *>(kSharedEmpty);
}

TextBuffer::TextBuffer() {
  Reserve(kFirstBlock);
}

TextBuffer::TextBuffer(const char *source) {
  Assign(source);
}

// Copies the text only, not the instance handle. An empty source returns early from Assign, so the
// copy then takes no block.
TextBuffer::TextBuffer(const TextBuffer &other) {
  AssignText(other);
}

TextBuffer::TextBuffer(int32_t size) {
  Allocate(size);
}

// A copy of count bytes, sized as Assign sizes a copy of that length.
TextBuffer::TextBuffer(const char *source, int32_t count) {
  // A count of 0 or less leaves the object without a block; the methods below return their empty
  // results this way. Otherwise source must have count readable bytes, as the copy does not stop
  // at a terminator.
  if (count <= 0 || ReserveWide(*this, static_cast<int64_t>(count) + kAssignSlack) != TEXT_OK)
    return;
  std::memcpy(text, source, static_cast<size_t>(count));
  text[count] = '\0';
}

TextBuffer::~TextBuffer() {
  Release(1);
}

// Keeps the text when it enlarges a block. Slack is added only then: with a 256-byte block a
// request for 300 makes 364 bytes, while without a block it makes exactly 300, and a request for
// 10 makes 256.
int32_t TextBuffer::Reserve(int32_t n) {
  if (capacity >= n)
    return TEXT_OK;
  if (!block)
    return Allocate(n);
  if (n > kLargest)
    return TEXT_ERR_NO_MEMORY;
  return Reallocate(*this, n + kGrowSlack, true);
}

int32_t TextBuffer::Allocate(int32_t n) {
  return NewBlock(*this, n > kFirstBlock ? n : kFirstBlock);
}

int32_t TextBuffer::Assign(const char *source) {
  if (!source || !*source) {
    if (block)
      text[0] = '\0';
    return TEXT_OK;
  }
  // Tested before anything is reserved, since a reallocation could move the block and leave source
  // pointing at the old place.
  if (Owns(*this, source)) {
    // Part of this text: it fits where it is.
    std::memmove(text, source, std::strlen(source) + 1);
    return TEXT_OK;
  }
  const int64_t length = Len(source);
  if (capacity < length + 1) {
    if (int32_t rc = ReserveWide(*this, length + kAssignSlack))
      return rc;
  }
  std::memcpy(text, source, static_cast<size_t>(length) + 1);
  return TEXT_OK;
}

int32_t TextBuffer::AssignText(const TextBuffer &other) {
  return Assign(other.text);
}

int32_t TextBuffer::CopyText(const TextBuffer &other) {
  return Assign(other.text);
}

// A nonzero flag gives the block back; 0 keeps it and clears its whole capacity, not just the
// first byte.
void TextBuffer::Release(int32_t flag) {
  if (flag)
    FreeBlock(*this);
  else if (block)
    std::memset(text, 0, static_cast<size_t>(capacity));
}

// Sets the exact size, up or down, with neither the minimum of Allocate nor the slack of Reserve.
// Success returns n, not TEXT_OK.
int32_t TextBuffer::Resize(int32_t n) {
  if (n < 1)
    return TEXT_ERR_NO_MEMORY;
  if (!block) {
    int32_t rc = NewBlock(*this, n);
    return rc ? rc : n;
  }
  if (int32_t rc = Reallocate(*this, n, false))
    return rc;
  // A block cut below the text keeps a terminator.
  if (!std::memchr(text, 0, static_cast<size_t>(n)))
    text[n - 1] = '\0';
  return n;
}

int32_t TextBuffer::Append(const char *tail) {
  if (!tail || !*tail)
    return TEXT_OK;
  const int64_t length = Length(), added = Len(tail);
  // A tail inside this text is remembered as an offset, because the reservation below may move the
  // block.
  const int64_t alias = Owns(*this, tail) ? tail - text : -1;
  if (int32_t rc = ReserveWide(*this, length + added + 2))
    return rc;
  // Copies without the terminator, which is written separately: when the text is appended to
  // itself, the first byte copied lands on the terminator that tail ended with. "ab" becomes
  // "abab", then gets its end at 4.
  std::memmove(text + length, alias >= 0 ? text + alias : tail, static_cast<size_t>(added));
  text[length + added] = '\0';
  return TEXT_OK;
}

int32_t TextBuffer::Concatenate(const char *a, const char *b) {
  const int64_t la = a ? Len(a) : 0, lb = b ? Len(b) : 0;
  if (!la && !lb)
    return TEXT_OK;
  if ((la && Owns(*this, a)) || (lb && Owns(*this, b))) {
    // Parts of this text are copied out before it is overwritten.
    TextBuffer first(a), second(b);
    // Equal lengths show that both copies are complete. The copies have blocks of their own, so
    // the nested call does not come back here.
    if (first.Length() == la && second.Length() == lb)
      Concatenate(first.text, second.text);
    return TEXT_OK;
  }
  if (ReserveWide(*this, la + lb + 2) != TEXT_OK)
    return TEXT_OK;
  if (la)
    std::memcpy(text, a, static_cast<size_t>(la));
  if (lb)
    std::memcpy(text + la, b, static_cast<size_t>(lb));
  text[la + lb] = '\0';
  return TEXT_OK;
}

void TextBuffer::FormatV(const char *format, va_list args) {
  if (!format)
    return;
  va_list walk;
  // The arguments are walked twice, for the estimate and for the output, and a va_list that has
  // been read cannot be used again.
  va_copy(walk, args);
  const int32_t bound = text::FormatBound(format, walk);
  va_end(walk);
  if (Reserve(bound) != TEXT_OK)
    return;
  // The block's size bounds the output, whatever the estimate.
  if (block)
    std::vsnprintf(text, static_cast<size_t>(capacity), format, args);
  ReleaseBuffer(-1);
}

int32_t TextBuffer::Length() const {
  if (!block)
    return 0;
  // The search is bounded by capacity, so a block filled to the last byte without a terminator
  // counts as full instead of being read past its end.
  const void *end = std::memchr(text, 0, static_cast<size_t>(capacity));
  return end ? static_cast<int32_t>(static_cast<const char *>(end) - text) : capacity;
}

int32_t TextBuffer::GetLength() const {
  return Length();
}

char TextBuffer::GetAt(int32_t index) const {
  // Compares a character index with a byte length, so it is only a first filter. Two double-byte
  // characters have length 4, and index 3 passes; CharOffset then stops at the terminator and the
  // result is still '\0'. A negative index reads the first character.
  if (index >= Length())
    return '\0';
  return text[CharOffset(*this, index)];
}

char TextBuffer::CharAt(int32_t index) const {
  return GetAt(index);
}

int32_t TextBuffer::SetAt(int32_t index, char c) {
  if (index >= Length())
    return 0;
  const int32_t offset = CharOffset(*this, index);
  // The terminator is never replaced. This also keeps the shared empty text unwritten when a
  // negative index gets past the test above.
  if (text[offset])
    text[offset] = c;
  return 0;
}

// start and count are bytes, clamped to the text; -1 means up to the end and other negative counts
// give an empty text. The end is moved back to a whole character but start is used as given, so it
// should be the start of a character.
TextBuffer TextBuffer::Mid(int32_t start, int32_t count) const {
  const int32_t length = Length();
  if (start < 0)
    start = 0;
  if (start > length)
    start = length;
  const int32_t available = length - start;
  if (count == -1 || count > available)
    count = available;
  if (count <= 0)
    return TextBuffer(text, 0);
  return TextBuffer(text + start, WholeCharsWithin(text + start, count));
}

plat::ModuleHandle TextBuffer::GetInstance() const {
  return instance;
}

void TextBuffer::SetInstance(plat::ModuleHandle module) {
  instance = module;
}

int32_t TextBuffer::Size() const {
  return Length();
}

// For writing into the text directly: ask for n bytes, write, then call ReleaseBuffer. With n of 0
// or less nothing is reserved, and the result may be the shared empty text, which is for reading
// only.
char *TextBuffer::GetBuffer(int32_t n) {
  if (n > 0 && Reserve(n) != TEXT_OK)
    return nullptr;
  return text;
}

void TextBuffer::ReleaseBuffer(int32_t cut) {
  if (!block)
    return;
  // Whatever was written, the text ends inside the block.
  if (!std::memchr(text, 0, static_cast<size_t>(capacity)))
    text[capacity - 1] = '\0';
  const int32_t length = Length();
  // Shrinks to the text plus slack before the cut, so the room kept depends on the length as
  // written, not on cut: 10 bytes in a 512-byte block leave 74.
  ShrinkTo(*this, static_cast<int64_t>(length) + kGrowSlack);
  if (cut != -1 && cut < length)
    text[CharOffset(*this, cut)] = '\0';
}

char *TextBuffer::SetLength(int32_t n) {
  const int32_t length = Length();
  // An empty text only gets the room; it stays empty and is not filled up to n.
  if (length == 0) {
    if (Reserve(n) != TEXT_OK)
      return nullptr;
    if (block)
      text[0] = '\0';
    return text;
  }
  if (n == -1) {
    ShrinkTo(*this, static_cast<int64_t>(length) + kGrowSlack);
    return text;
  }
  if (n > capacity)
    return Reserve(n) == TEXT_OK ? text : nullptr;
  if (n < 0)
    n = 0;
  // Cuts at a byte, not a character, so callers pass an offset where a character starts. For a
  // 300-byte text, n = 100 leaves a block of at most 164 bytes and a terminator at 100. An n
  // between length and capacity leaves the text as it is.
  ShrinkTo(*this, static_cast<int64_t>(n) + kGrowSlack);
  if (n < capacity)
    text[n] = '\0';
  return text;
}

void TextBuffer::Noop() {}

TextBuffer TextBuffer::Left(int32_t count) const {
  const int32_t length = Length();
  if (count <= 0 || length == 0)
    return TextBuffer(text, 0);
  if (count >= length)
    return TextBuffer(text, length);
  return TextBuffer(text, WholeCharsWithin(text, count));
}

// Counts bytes back from the end and does not look for a character boundary. TrailingNumber relies
// on the clamping: Component12 with a prefix of 9 asks for 11 - 9 = 2 and gets 12, and a prefix
// longer than the name gives a negative count and so an empty text.
TextBuffer TextBuffer::Right(int32_t count) const {
  const int32_t length = Length();
  if (count <= 0 || length == 0)
    return TextBuffer(text, 0);
  if (count >= length)
    return TextBuffer(text, length);
  return TextBuffer(text + length - count, count);
}

TextBuffer &TextBuffer::SetChar(char c) {
  FormatInto(*this, "%c", c);
  return *this;
}

TextBuffer &TextBuffer::SetText(const TextBuffer &other) {
  // Equal pointers mean the same object, or two objects without a block that share the empty text;
  // either way there is nothing to copy.
  if (other.text != text)
    AssignText(other);
  return *this;
}

TextBuffer &TextBuffer::SetString(const char *source) {
  if (!source || !*source)
    Release(0);
  else if (source != text)
    Assign(source);
  return *this;
}

// A '\0' makes an empty tail, so nothing is appended.
TextBuffer &TextBuffer::AppendChar(char c) {
  const char one[2] = {c, '\0'};
  Append(one);
  return *this;
}

TextBuffer &TextBuffer::AppendString(const char *tail) {
  if (tail && *tail)
    Append(tail);
  return *this;
}

TextBuffer &TextBuffer::AppendText(const TextBuffer &other) {
  Append(other.text);
  return *this;
}

int32_t TextBuffer::CompareText(const TextBuffer &other) const {
  return plat::MbsCmp(text, other.text);
}

int32_t TextBuffer::Compare(const char *other) const {
  return plat::MbsCmp(text, other);
}

int32_t TextBuffer::CompareNoCase(const char *other) const {
  return plat::MbsICmp(text, other);
}

TextBuffer TextBuffer::SpanIncluding(const char *set) const {
  return Left(static_cast<int32_t>(plat::MbsSpn(text, set)));
}

TextBuffer TextBuffer::SpanExcluding(const char *set) const {
  return Left(static_cast<int32_t>(plat::MbsCSpn(text, set)));
}

void TextBuffer::MakeUpper() {
  // The conversion works in place, and the shared empty text must not be handed to it; MakeLower
  // and MakeReverse keep the same rule.
  if (block)
    plat::MbsUpr(text);
}

void TextBuffer::MakeLower() {
  if (block)
    plat::MbsLwr(text);
}

void TextBuffer::MakeReverse() {
  if (block)
    plat::MbsRev(text);
}

void TextBuffer::TrimRight() {
  TrimRightWhere(*this, IsSpaceAt);
}

void TextBuffer::TrimRightChar(char c) {
  TrimRightWhere(*this, [c](const char *p) { return IsByteCharAt(p, c); });
}

void TextBuffer::TrimRightSet(const char *set) {
  TrimRightWhere(*this, [set](const char *p) { return InSetAt(p, set); });
}

void TextBuffer::TrimLeftSet(const char *set) {
  if (!set || !*set)
    return;
  TrimLeftWhere(*this, [set](const char *p) { return InSetAt(p, set); });
}

void TextBuffer::TrimLeftChar(char c) {
  TrimLeftWhere(*this, [c](const char *p) { return IsByteCharAt(p, c); });
}

void TextBuffer::TrimLeft() {
  TrimLeftWhere(*this, IsSpaceAt);
}

// Leaves the first word here and returns what follows it, without the white space between: "open
// file" keeps "open" and returns "file". A text that is empty, begins with white space or has none
// is left unchanged, and the result is empty.
TextBuffer TextBuffer::SplitFirstWord() {
  const int32_t length = Length();
  if (length == 0 || IsSpaceAt(text))
    return TextBuffer(text, 0);
  const char *p = text;
  while (*p && !IsSpaceAt(p))
    p = plat::MbsInc(p);
  if (!*p)
    return TextBuffer(text, 0);
  const int32_t wordEnd = static_cast<int32_t>(p - text);
  TextBuffer rest(p);
  if (rest.Length() != length - wordEnd)
    return TextBuffer(text, 0);  // no room for the rest: nothing is cut
  rest.TrimLeft();
  // Done only after rest holds its own copy, since p points into the text that is cut here.
  SetLength(wordEnd);
  return TextBuffer(rest);
}

int32_t TextBuffer::Find(const char *sub) const {
  if (!sub || !*sub || !*text)
    return -1;
  return Offset(*this, text::FindWhole(text, sub));
}

int32_t TextBuffer::FindChar(char c) const {
  // '\0' is refused because a character search could otherwise match the terminator. The cast
  // below keeps bytes above 127 from turning negative.
  if (!*text || !c)
    return -1;
  return Offset(*this, plat::MbsChr(text, static_cast<unsigned char>(c)));
}

int32_t TextBuffer::FindText(const TextBuffer &other) const {
  if (!*other.text || !*text)
    return -1;
  return Offset(*this, text::FindWhole(text, other.text));
}

int32_t TextBuffer::IndexOfChar(char c) const {
  return FindChar(c);
}

int32_t TextBuffer::IndexOfText(const TextBuffer &other) const {
  return FindText(other);
}

// Gives a byte offset or -1, which Directory and DirectoryWithSeparator use directly: without a
// backslash they ask for -1 and 0 bytes, and both get an empty text.
int32_t TextBuffer::ReverseFind(char c) const {
  if (!c)
    return -1;
  return Offset(*this, plat::MbsRChr(text, static_cast<unsigned char>(c)));
}

int32_t TextBuffer::FindOneOf(const char *set) const {
  if (!set)
    return -1;
  return Offset(*this, plat::MbsPBrk(text, set));
}

int32_t TextBuffer::LoadResourceString(uint32_t id) {
  if (!instance)
    instance = plat::LibraryModule();
  if (!instance)
    return 0;
  char local[256];
  int loaded = plat::LoadModuleString(instance, id, local, sizeof local);
  local[loaded > 0 ? loaded : 0] = '\0';
  // A count of 255 fills local up to its terminator, so only a smaller one proves that the string
  // is whole.
  if (loaded < 255) {
    SetString(local);
    return loaded > 0 ? 1 : 0;
  }
  // The string may have been cut: load it straight into ever larger room.
  for (int32_t trial = 512;; trial += 256) {
    char *room = GetBuffer(trial);
    if (!room) {
      Empty();
      return 0;
    }
    loaded = plat::LoadModuleString(instance, id, room, trial);
    room[loaded > 0 ? loaded : 0] = '\0';
    // The same test for the larger room. A 600-byte string fills 512 with 511 bytes, then loads as
    // 600 into 768 and ends the loop; ReleaseBuffer cuts the room back to 664.
    if (loaded < trial - 1)
      break;
  }
  ReleaseBuffer(-1);
  return Length() > 0 ? 1 : 0;
}

int32_t TextBuffer::IsEmpty() const {
  return Length() == 0 ? 1 : 0;
}

void TextBuffer::Empty() {
  Release(0);
}

// The parts are joined in a new object, so neither lies in the block being written and both
// sources stay unchanged. A null b counts as empty.
TextBuffer Concat(const TextBuffer &a, const char *b) {
  TextBuffer joined;
  joined.Concatenate(a.text, b);
  return TextBuffer(joined);
}
