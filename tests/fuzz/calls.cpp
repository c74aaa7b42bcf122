// Sequences of exported calls on a small hive. Each input is a list of
// calls: one byte picks the function, one byte per argument picks a value
// from a small pool (creators, sections, value names, texts, sizes, null
// pointers). After each call: its result is one the function may return,
// a text output is terminated inside the size the caller gave, a list holds
// no more than the caller's room and the catalogue's 100, and a value that
// was set reads back as written. After the input the catalogues agree with
// their counts and lists. New functions go at the end of kOps, so that the
// seeds keep their meaning.
#include <strings.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "include/velkor.h"
#include "include/velkor_global.h"
#include "support/fuzz_hive.h"

using fuzzsupport::Check;

namespace {

// Texts in heap blocks of exactly their size, so that a read past the
// terminator is caught.
class Pool {
 public:
  // The block is one byte longer than the text and takes the terminator with it, so a memory
  // checker sees any read beyond it. A wanted null goes in last, behind the texts, and leaves the
  // positions of the texts as listed.
  Pool(std::initializer_list<std::string> texts, bool withNull) {
    for (const std::string &text : texts) {
      char *copy = static_cast<char *>(std::malloc(text.size() + 1));
      std::memcpy(copy, text.c_str(), text.size() + 1);
      items_.push_back(copy);
    }
    if (withNull)
      items_.push_back(nullptr);
  }
  // The null entry needs no test here, because free accepts a null pointer.
  ~Pool() {
    for (char *item : items_)
      std::free(item);
  }
  // A copy would hold the same raw pointers and free each block a second time, so copying is ruled
  // out.
  Pool(const Pool &) = delete;
  Pool &operator=(const Pool &) = delete;
  // The modulo needs at least one entry, which the lists below supply. With nine texts and a null,
  // byte 9 or 19 gives the null pointer and byte 10 gives the first text again.
  const char *Pick(uint8_t byte) const { return items_[byte % items_.size()]; }

 private:
  std::vector<char *> items_;
};

std::string Repeat(char c, size_t n) {
  return std::string(n, c);
}

// Built on the first call and kept until the process exits, so a pointer picked during one input
// stays valid for later calls and later inputs. The texts mix four-character creators with ones
// that are too short, too long, empty or hold bytes above 0x7f. Picks go by position, so inserting
// or reordering entries changes what existing seeds do.
const Pool &Creators() {
  static const Pool pool({"abcd", "wxyz", "ABCD", "Ab1!", "\x80\x9f\xe4\xff", "a\\cd", "abc", "abcde", ""},
                         true);
  return pool;
}

// The long entries sit on both sides of one length: 260 and 261 letters, and a two-part path of
// 200 + 1 + 59 = 260 characters. Others end in a backslash or are nothing but one.
const Pool &Sections() {
  static const Pool pool({"Zentrel Manager", "Core", "Component0", "Application1", "UiModule0",
                          "Zentrel Manager\\InstallConduit0", "Preferences", "a\\b", "Core\\", "\\", "",
                          Repeat('s', 260), Repeat('s', 261), Repeat('x', 200) + "\\" + Repeat('y', 59)},
                         true);
  return pool;
}

// Creator and CreatorID are also what NamesAnEntry matches, so values stored under those two names
// are written but not read back.
const Pool &ValueNames() {
  static const Pool pool({"Creator", "CreatorID", "Priority", "Conduit", "Name", "notifier0", "Notifier1",
                          "Path", "X", "", Repeat('v', 260), Repeat('v', 261), "\x82\xa0", "Zentrel"},
                         true);
  return pool;
}

// The longest text has 1000 characters, which the 4096-byte read-back buffer of ExpectText holds
// with its terminator. The digit texts are 15 and 16 characters long, and the m texts 255 and 256,
// so each pair differs by a single character. A longer entry here may need a larger buffer there.
const Pool &Texts() {
  static const Pool pool(
      {"", "a", "hello world", "12", "-7x", "notifier.dll", "C:\\Path\\File.dll", "123456789012345",
       "1234567890123456", Repeat('m', 255), Repeat('m', 256), Repeat('t', 1000), "\x81", "\x82\xa0\x82\xa2"},
      true);
  return pool;
}

// These words are drawn through Input::Word, which can also build any other 32-bit value from the
// input. The list holds both neighbours of the signed limit, 0x7fffffff and 0x80000000.
constexpr uint32_t kWords[] = {0, 1, 2, 100, 0x7fffffff, 0x80000000, 0xffffffff, 0x61626364, 0x00616263};
constexpr uint32_t kInstallIds[] = {0, 0x61626364, 0x7778797a, 1, 0x100, 0xffffffff, 0x00616263};
// Used for positions, counts and kinds alike. 99, 100 and 101 lie around the 100 entries a
// catalogue may report, and the extremes reach code that might compute with the number.
constexpr int32_t kInts[] = {-1, 0, 1, 2, 3, 4, 99, 100, 101, INT_MAX, INT_MIN};
// Zero and negative capacities are handed to the library as they are, over a block of no bytes. An
// exhausted input picks entry 0, which is INT_MIN.
constexpr int32_t kCapacities[] = {INT_MIN, -1,  0,   1,   2,   4,   5,    8,   16,
                                   64,      255, 256, 257, 261, 262, 1024, 4096};

// Taking the array by reference lets the compiler supply N, so a list can grow without its length
// being repeated at the uses. Unlike Input::Word, this yields listed values only.
template <class T, size_t N>
T PickFrom(const T (&items)[N], uint8_t byte) {
  return items[byte % N];
}

// Reads the input from front to back without owning it. Every draw moves at_, so the order of
// draws inside a runner is part of the input format: swapping two of them gives existing seeds
// another meaning.
class Input {
 public:
  Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  // Past the end every byte is 0, so an input may stop in the middle of a call. The remaining
  // arguments then take the first entry of their pools, and modes drawn modulo 8 become 0, which
  // is a null output pointer.
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // A pool's value, or the next four bytes when the pick is past the pool.
  uint32_t Word(const uint32_t *pool, size_t n) {
    // One extra choice is added to the n pool values. For kInstallIds, n is 7 and the pick is
    // taken modulo 8: byte 6 gives the last entry, byte 7 gives four raw bytes, and byte 8 gives
    // the first entry again.
    const uint8_t pick = Byte();
    if (pick % (n + 1) < n)
      return pool[pick % (n + 1)];
    uint32_t value = 0;
    // The first byte drawn ends up highest: 01 02 03 04 becomes 0x01020304.
    for (int i = 0; i < 4; ++i)
      value = value << 8 | Byte();
    return value;
  }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

// The first argument of a function, by what it names.
enum class Arg { kCreator, kSection, kInstallId, kInt, kText, kNone };
struct NoArg {};

// The return type differs by A. The branches not chosen are discarded at compile time, so the
// deduced type comes from the one that remains. Every kind but kNone consumes at least one byte.
template <Arg A>
auto Draw(Input &in) {
  if constexpr (A == Arg::kCreator)
    return Creators().Pick(in.Byte());
  else if constexpr (A == Arg::kSection)
    return Sections().Pick(in.Byte());
  else if constexpr (A == Arg::kText)
    return Texts().Pick(in.Byte());
  else if constexpr (A == Arg::kInstallId)
    return in.Word(kInstallIds, std::size(kInstallIds));
  else if constexpr (A == Arg::kInt)
    return PickFrom(kInts, in.Byte());
  else
    return NoArg{};
}

// Overload resolution prefers this form when the first value is a NoArg, as it is the more
// specialised of the two. Plain<Arg::kNone, VkGetConduitCount> therefore ends in a call with no
// arguments at all.
template <auto Fn, class... Rest>
int32_t Call(NoArg, Rest... rest) {
  return Fn(rest...);
}
template <auto Fn, class First, class... Rest>
int32_t Call(First first, Rest... rest) {
  return Fn(first, rest...);
}

// A caller's text output: a buffer of exactly its capacity, or a null
// buffer or size pointer.
class OutText {
 public:
  explicit OutText(Input &in) : capacity_(PickFrom(kCapacities, in.Byte())), size_(capacity_) {
    // Two of the eight modes pass a null: 0 for the buffer and 1 for the size, never both at once.
    // The byte is drawn even when the capacity is not positive, so the input layout stays the
    // same.
    const uint8_t mode = in.Byte() % 8;
    nullBuffer_ = mode == 0;
    nullSize_ = mode == 1;
    // A negative capacity must not reach malloc, where it would turn into a huge unsigned size.
    // With zero bytes the memory checker catches any write, whatever capacity the library was
    // told.
    if (!nullBuffer_)
      buffer_ = static_cast<char *>(std::malloc(capacity_ > 0 ? capacity_ : 0));
  }
  ~OutText() { std::free(buffer_); }
  OutText(const OutText &) = delete;
  OutText &operator=(const OutText &) = delete;

  char *Buffer() { return buffer_; }
  // The callee writes through this pointer, so size_ may change during the call while capacity_
  // keeps what the caller offered.
  int32_t *Size() { return nullSize_ ? nullptr : &size_; }

  // Looks at the outputs only after a success; a failed call may leave them in any state. The name
  // hides the free function of the same name, which is why that one is called with its namespace.
  void Check(const char *call, int32_t rc) const {
    if (rc != 0)
      return;
    // Checked before the search below, which would otherwise run over a null buffer.
    fuzzsupport::Check(buffer_ && !nullSize_, call, "success without a buffer and a size");
    // Searches the capacity the caller gave and not the size that came back, so a wrong returned
    // size cannot widen the search. A success with zero or negative capacity fails here too, since
    // no terminator could fit.
    fuzzsupport::Check(capacity_ > 0 && std::memchr(buffer_, 0, capacity_), call,
                       "text not terminated inside the capacity", capacity_);
    fuzzsupport::Check(size_ >= 0 && size_ <= capacity_, call, "size past the capacity", size_);
  }

 private:
  // Declared before size_, whose initialiser copies it. Members are initialised in order of
  // declaration, so swapping the two would copy an unset value.
  int32_t capacity_;
  int32_t size_;
  bool nullBuffer_ = false;
  bool nullSize_ = false;
  char *buffer_ = nullptr;
};

// A caller's 32-bit output, or a null pointer.
class OutWord {
 public:
  // One byte in eight gives the null pointer: 0, 8, 16 and so on.
  explicit OutWord(Input &in) : null_(in.Byte() % 8 == 0) {}
  uint32_t *Pointer() { return null_ ? nullptr : &value_; }

 private:
  bool null_;
  uint32_t value_ = 0xdeadbeef;
};

// Values whose writing changes what a catalogue holds: read back they may
// name another entry.
bool NamesAnEntry(const char *valueName) {
  return valueName && strncasecmp(valueName, "Creator", 7) == 0;
}

// A text just stored reads back as written; with emptyIsMissing an empty
// text reads as a missing notifier value.
template <class Get>
void ExpectText(const char *call, Get get, const char *text, bool emptyIsMissing = false) {
  // A null text has nothing to compare with, so a setter that accepts one is reported here. The
  // lines below go on to dereference the text.
  Check(text != nullptr, call, "stored a null text");
  static char buffer[4096];
  int32_t size = sizeof buffer;
  const int32_t rc = get(buffer, &size);
  // With the flag set, storing an empty text may leave the getter reporting
  // ERR_INVALID_VALUE_NAME. Any other error, or that same error for a text with content, still
  // fails the next check.
  if (emptyIsMissing && !*text && rc == ERR_INVALID_VALUE_NAME)
    return;
  Check(rc == 0, call, "stored text does not read back", rc);
  Check(std::strcmp(buffer, text) == 0, call, "stored text reads back changed");
}

template <class Get>
void ExpectWord(const char *call, Get get, uint32_t value) {
  // Starts as the complement of the expected value, which differs from it in every bit. A getter
  // that reports success without writing is therefore noticed: for 1 the start is 0xfffffffe.
  uint32_t read = ~value;
  const int32_t rc = get(&read);
  Check(rc == 0, call, "stored number does not read back", rc);
  Check(read == value, call, "stored number reads back changed", read);
}

// Function shapes. Each draws its arguments, calls, checks its outputs and
// returns the result.
using Runner = int32_t (*)(Input &, const char *call);

// The value is read back with the same first argument straight after the call, before any other
// call can change it. A refused set is not an error here; its code is returned for CheckResult to
// judge.
template <Arg A, auto Set, auto Get, bool EmptyIsMissing = false>
int32_t SetText(Input &in, const char *call) {
  const auto first = Draw<A>(in);
  const char *text = Texts().Pick(in.Byte());
  const int32_t rc = Call<Set>(first, text);
  if (rc == 0)
    ExpectText(
        call, [&](char *b, int32_t *s) { return Call<Get>(first, b, s); }, text, EmptyIsMissing);
  return rc;
}

template <Arg A, auto Get>
int32_t GetText(Input &in, const char *call) {
  const auto first = Draw<A>(in);
  // The buffer is drawn after the first argument and lives until the return, so the check below
  // still sees what the call wrote.
  OutText out(in);
  const int32_t rc = Call<Get>(first, out.Buffer(), out.Size());
  out.Check(call, rc);
  return rc;
}

template <Arg A, auto Set, auto Get>
int32_t SetWord(Input &in, const char *call) {
  const auto first = Draw<A>(in);
  const uint32_t value = in.Word(kWords, std::size(kWords));
  const int32_t rc = Call<Set>(first, value);
  if (rc == 0)
    ExpectWord(
        call, [&](uint32_t *v) { return Call<Get>(first, v); }, value);
  return rc;
}

// The number itself is not checked, since earlier calls of the input may have stored anything. The
// result code is judged by CheckResult.
template <Arg A, auto Get>
int32_t GetWord(Input &in, const char *) {
  const auto first = Draw<A>(in);
  OutWord out(in);
  return Call<Get>(first, out.Pointer());
}

template <Arg A, auto Set, auto Get>
int32_t SetNamedWord(Input &in, const char *call) {
  const auto first = Draw<A>(in);
  const char *name = ValueNames().Pick(in.Byte());
  const uint32_t value = in.Word(kWords, std::size(kWords));
  const int32_t rc = Call<Set>(first, name, value);
  // The default passed to the getter is the complement of the stored value. A value that was lost
  // then reads as that default and fails, where a default equal to the value would hide the loss.
  if (rc == 0 && !NamesAnEntry(name))
    ExpectWord(
        call, [&](uint32_t *v) { return Call<Get>(first, name, v, ~value); }, value);
  return rc;
}

template <Arg A, auto Get>
int32_t GetNamedWord(Input &in, const char *) {
  const auto first = Draw<A>(in);
  const char *name = ValueNames().Pick(in.Byte());
  OutWord out(in);
  // The default is drawn last, after the output pointer, and may take five bytes: one pick and
  // four for a raw word.
  return Call<Get>(first, name, out.Pointer(), in.Word(kWords, std::size(kWords)));
}

// A default no pool text equals: what a stored text never reads back as.
constexpr const char *kNoText = "\x01 no text";

template <Arg A, auto Set, auto Get>
int32_t SetNamedText(Input &in, const char *call) {
  const auto first = Draw<A>(in);
  const char *name = ValueNames().Pick(in.Byte());
  const char *text = Texts().Pick(in.Byte());
  const int32_t rc = Call<Set>(first, name, text);
  // The getter is given kNoText as its default, so a lost text comes back as something no pool
  // entry equals and the comparison fails.
  if (rc == 0 && !NamesAnEntry(name))
    ExpectText(
        call, [&](char *b, int32_t *s) { return Call<Get>(first, name, b, s, kNoText); }, text);
  return rc;
}

template <Arg A, auto Get>
int32_t GetNamedText(Input &in, const char *call) {
  const auto first = Draw<A>(in);
  const char *name = ValueNames().Pick(in.Byte());
  OutText out(in);
  // The default text may be null or longer than the buffer. It is held to the same rule as a
  // stored text: after a success the result must be terminated inside the capacity.
  const int32_t rc = Call<Get>(first, name, out.Buffer(), out.Size(), Texts().Pick(in.Byte()));
  out.Check(call, rc);
  return rc;
}

// For functions whose whole outcome is their return value. There is no output to inspect, so
// everything rests on the Success kind given in kOps.
template <Arg A, auto Fn>
int32_t Plain(Input &in, const char *) {
  return Call<Fn>(Draw<A>(in));
}

int32_t InstallCreator(Input &in, const char *) {
  const char *creator = Creators().Pick(in.Byte());
  return VkInstallCreator(creator, PickFrom(kInts, in.Byte()));
}

// A list of creators: room for exactly the caller's count, each record
// marked so that bytes the library must not touch can be seen.
template <auto List>
int32_t ListCreators(Input &in, const char *call) {
  const int32_t capacity = PickFrom(kInts, in.Byte());
  const uint8_t mode = in.Byte() % 8;
  // Only 1 to 101 get real records. For INT_MAX an array of that size could not be allocated, so
  // it is treated like zero and the negatives: no list and a count of 0.
  const size_t room = capacity > 0 && capacity <= 101 ? static_cast<size_t>(capacity) : 0;
  std::vector<CreatorListRecord> records(room);
  if (room)
    std::memset(records.data(), 0xAA, room * sizeof(CreatorListRecord));
  CreatorListRecord *list = mode == 0 ? nullptr : room ? records.data() : nullptr;
  int32_t count = room ? capacity : 0;
  // Mode 0 passes a null list, which may come with a positive count, and mode 1 passes a null
  // count. Neither may succeed, as the check after the return shows.
  const int32_t rc = List(list, mode == 1 ? nullptr : &count);
  if (rc != 0)
    return rc;
  Check(list && mode != 1, call, "success without a list and a count");
  // The limit of 100 matters for the capacity of 101, where the room alone would allow one record
  // too many. It also keeps the loop below inside the records.
  Check(count >= 0 && count <= capacity && count <= 100, call, "count past the room", count);
  for (int32_t i = 0; i < count; ++i) {
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(records[i].creatorText);
    Check(bytes[5] == 0xAA && bytes[6] == 0xAA && bytes[7] == 0xAA, call, "bytes 5 to 7 written", i);
    // A record may be counted while its text was left alone. All five bytes must then still hold
    // the mark; a half-written text matches neither this pattern nor the next and fails.
    const bool untouched =
        bytes[0] == 0xAA && bytes[1] == 0xAA && bytes[2] == 0xAA && bytes[3] == 0xAA && bytes[4] == 0xAA;
    // The other accepted form is exactly four non-zero bytes followed by a terminator.
    const bool text = bytes[0] && bytes[1] && bytes[2] && bytes[3] && !bytes[4];
    Check(untouched || text, call, "creator text malformed", i);
    // Required of records with an untouched text as well. The fill pattern is neither 0 nor 1, so
    // the kind has to be written for every record counted.
    Check(records[i].kind == 0 || records[i].kind == 1, call, "kind", records[i].kind);
  }
  return rc;
}

int32_t NotifierCount(Input &in, const char *call) {
  // Used only to draw whether the pointer is null. The count goes into a variable of its own that
  // starts at -1, so a success that writes nothing fails the range check.
  OutWord out(in);
  int32_t count = -1;
  const int32_t rc = NmGetCount(out.Pointer() ? &count : nullptr);
  if (rc == 0)
    Check(count >= 0 && count <= 100, call, "count", count);
  return rc;
}

int32_t IdToText(Input &in, const char *call) {
  const uint32_t creator = in.Word(kInstallIds, std::size(kInstallIds));
  OutText out(in);
  const int32_t rc = VkConvertCreatorIDToString(creator, out.Buffer(), out.Size());
  // Comes before the buffer is used as a string below, because it establishes that the text is
  // terminated.
  out.Check(call, rc);
  if (rc == 0) {
    uint32_t back = 0;
    Check(VkConvertStringToCreatorID(out.Buffer(), &back) == 0 && back == creator, call, "no round trip");
  }
  return rc;
}

int32_t TextToId(Input &in, const char *call) {
  const char *text = Creators().Pick(in.Byte());
  OutWord out(in);
  const int32_t rc = VkConvertStringToCreatorID(text, out.Pointer());
  if (rc == 0) {
    // Room for four characters and a terminator. A text of any other length that converts
    // successfully cannot come back equal: abcde has five characters and would not fit.
    char back[5];
    int32_t size = sizeof back;
    Check(VkConvertCreatorIDToString(*out.Pointer(), back, &size) == 0 && std::strcmp(back, text) == 0, call,
          "no round trip");
  }
  return rc;
}

// The record a successful VkGetConduitByCreator hands over: the caller's,
// unlocked, its size as allocated, each text inside it.
int32_t ConduitRecord(Input &in, const char *call) {
  const char *creator = Creators().Pick(in.Byte());
  const bool nullOut = in.Byte() % 8 == 0;
  VkMemHandle record = nullptr;
  const int32_t rc = VkGetConduitByCreator(creator, nullOut ? nullptr : &record);
  if (rc != 0)
    return rc;
  Check(!nullOut && record, call, "success without a record");
  Check(!fuzzsupport::LeftLocked(record), call, "record left locked");
  const size_t size = GlobalSize(record);
  const unsigned char *data = static_cast<const unsigned char *>(GlobalLock(record));
  ConduitInfoRecord header;
  // The header is copied only after the size is known to cover it, and copying leaves the bytes of
  // the block as they are.
  Check(size >= sizeof header, call, "record shorter than its header", static_cast<long long>(size));
  std::memcpy(&header, data, sizeof header);
  Check(header.version == 100, call, "version", header.version);
  Check(header.totalSize == static_cast<int32_t>(size), call, "total size", header.totalSize);
  // Five bytes take in the terminator as well, so the record must hold the whole creator and not
  // merely begin with it.
  Check(std::memcmp(header.creatorText, creator, 5) == 0, call, "creator text");
  for (int32_t offset : {header.conduitOffset, header.directoryOffset, header.fileOffset, header.remoteOffset,
                         header.userOffset, header.nameOffset, header.infoOffset}) {
    // An offset of -1 marks a text the record does not have.
    if (offset == -1)
      continue;
    // A text may not start inside the header. The upper bound is needed for the next check too:
    // size - offset is unsigned and would wrap to a huge length for an offset past the end.
    Check(offset >= static_cast<int32_t>(sizeof header) && static_cast<size_t>(offset) < size, call,
          "text offset outside the record", offset);
    Check(std::memchr(data + offset, 0, size - offset) != nullptr, call, "text runs past the record", offset);
  }
  // A successful call makes this function the owner of the block, so it is unlocked and freed once
  // its checks are done. The failure path returned earlier without touching the handle.
  GlobalUnlock(record);
  GlobalFree(record);
  return rc;
}

// A well-formed record of pool texts, each text present or not.
int32_t InstallRecord(Input &in, const char *call) {
  ConduitInfoRecord header = {};
  header.version = 100;
  const char *creator = Creators().Pick(in.Byte());
  // A null creator leaves the field all zero. A text as long as the field or longer fills it
  // without a terminator, which strncpy does not add.
  if (creator)
    std::strncpy(header.creatorText, creator, sizeof header.creatorText);
  header.kind = PickFrom(kInts, in.Byte());
  header.priority = PickFrom(kInts, in.Byte());
  std::vector<unsigned char> area;
  for (int32_t *offset : {&header.conduitOffset, &header.directoryOffset, &header.fileOffset,
                          &header.remoteOffset, &header.userOffset, &header.nameOffset, &header.infoOffset}) {
    // Offsets count from the start of the record, and the texts follow the header in this order.
    // If the first two are a and 12, they start at sizeof header and sizeof header + 2. An empty
    // text still gets an offset and one terminator byte, while a null one gets -1 and no bytes.
    const char *text = Texts().Pick(in.Byte());
    *offset = text ? static_cast<int32_t>(sizeof header + area.size()) : -1;
    if (text)
      area.insert(area.end(), text, text + std::strlen(text) + 1);
  }
  header.totalSize = static_cast<int32_t>(sizeof header + area.size());
  // The area was collected apart from the header because the offsets and the total size are known
  // only once every text is drawn. Here the header goes first, which is what the offsets assume.
  std::vector<unsigned char> bytes(sizeof header);
  std::memcpy(bytes.data(), &header, sizeof header);
  bytes.insert(bytes.end(), area.begin(), area.end());
  void *block = fuzzsupport::CallerBlock(bytes.data(), bytes.size());
  // One byte in sixteen passes null instead of the block. The block exists either way, so the lock
  // check and the free below apply to both cases.
  const int32_t rc = VkInstallConduit(in.Byte() % 16 == 0 ? nullptr : block);
  Check(!fuzzsupport::LeftLocked(block), call, "record left locked");
  GlobalFree(block);
  return rc;
}

// An install conduit's record by value; a field taken whole by one letter
// has no terminator.
int32_t RegisterInstall(Input &in, const char *) {
  InstallConduitRecord record = {};
  // A null pick fills the field to its last byte, leaving no terminator. Any other text is cut to
  // size - 1 characters, and since the record starts zeroed its last byte stays the terminator.
  auto fill = [&](char *field, size_t size) {
    const char *text = Texts().Pick(in.Byte());
    if (!text)
      std::memset(field, 'z', size);
    else
      std::strncpy(field, text, size - 1);
  };
  fill(record.directory, sizeof record.directory);
  fill(record.extensions, sizeof record.extensions);
  fill(record.module, sizeof record.module);
  fill(record.name, sizeof record.name);
  record.mask = in.Word(kWords, std::size(kWords));
  record.creatorId = in.Word(kInstallIds, std::size(kInstallIds));
  return ImRegister(record);
}

int32_t LibVersion(Input &, const char *) {
  return VkGetLibVersion();
}

// The functions without a first argument, in the shape of those with one.
int32_t SetBackup(int32_t, const char *text) {
  return VkSetBackupConduit(text);
}
int32_t GetBackup(int32_t, char *buffer, int32_t *size) {
  return VkGetBackupConduit(buffer, size);
}
int32_t SetCore(int32_t, const char *text) {
  return VkSetCorePath(text);
}
int32_t GetCore(int32_t, char *buffer, int32_t *size) {
  return VkGetCorePath(buffer, size);
}
int32_t SetExec(int32_t, const char *text) {
  return VkSetZentrelExecPath(text);
}
int32_t GetExec(int32_t, char *buffer, int32_t *size) {
  return VkGetZentrelExecPath(buffer, size);
}
int32_t SetPc(int32_t, uint32_t value) {
  return VkSetPCIdentifier(value);
}
int32_t GetPc(int32_t, uint32_t *value) {
  return VkGetPCIdentifier(value);
}

// What a function returns on success.
enum class Success { kZero, kCount, kPosition, kKind, kRemoved, kVersion, kAlwaysZero, kUnsupported };

// One row of the call table. The name labels failures and trace lines, run draws the arguments and
// makes the call, and success tells CheckResult how to judge the number that comes back.
struct Op {
  const char *name;
  Runner run;
  Success success;
  bool storeResults;  // passes the registry store's own results (-1 to -7) on
};

// Turns the function's own name into its label, so the two cannot drift apart. Runners with a
// comma in their template arguments are wrapped in parentheses at the use, or the preprocessor
// would split them into several macro arguments.
#define OP(fn, runner, success) \
  { #fn, runner, Success::success, false }

// The first byte of a call selects a row by position. A setter's row names the getter that reads
// its value back, so the two must belong together. NmRegister and NmRenameByIndex are written out
// because the macro sets storeResults to false and they need true.
constexpr Op kOps[] = {
    OP(VkGetLibVersion, LibVersion, kVersion),
    OP(VkConvertCreatorIDToString, IdToText, kZero),
    OP(VkConvertStringToCreatorID, TextToId, kZero),
    OP(VkGetConduitCount, (Plain<Arg::kNone, VkGetConduitCount>), kCount),
    OP(VkGetCreatorIDList, ListCreators<VkGetCreatorIDList>, kZero),
    OP(VkGetConduitCreatorID, (GetText<Arg::kInt, VkGetConduitCreatorID>), kZero),
    OP(VkGetCreatorType, (Plain<Arg::kCreator, VkGetCreatorType>), kKind),
    OP(VkGetCreatorRegPath, (GetText<Arg::kCreator, VkGetCreatorRegPath>), kZero),
    OP(VkSetCreatorPriority, (SetWord<Arg::kCreator, VkSetCreatorPriority, VkGetCreatorPriority>), kZero),
    OP(VkGetCreatorPriority, (GetWord<Arg::kCreator, VkGetCreatorPriority>), kZero),
    OP(VkSetCreatorIntegrate, (SetWord<Arg::kCreator, VkSetCreatorIntegrate, VkGetCreatorIntegrate>), kZero),
    OP(VkGetCreatorIntegrate, (GetWord<Arg::kCreator, VkGetCreatorIntegrate>), kZero),
    OP(VkSetCreatorName, (SetText<Arg::kCreator, VkSetCreatorName, VkGetCreatorName>), kZero),
    OP(VkGetCreatorName, (GetText<Arg::kCreator, VkGetCreatorName>), kZero),
    OP(VkSetCreatorDirectory, (SetText<Arg::kCreator, VkSetCreatorDirectory, VkGetCreatorDirectory>), kZero),
    OP(VkGetCreatorDirectory, (GetText<Arg::kCreator, VkGetCreatorDirectory>), kZero),
    OP(VkSetCreatorRemote, (SetText<Arg::kCreator, VkSetCreatorRemote, VkGetCreatorRemote>), kZero),
    OP(VkGetCreatorRemote, (GetText<Arg::kCreator, VkGetCreatorRemote>), kZero),
    OP(VkSetCreatorUser, (SetText<Arg::kCreator, VkSetCreatorUser, VkGetCreatorUser>), kZero),
    OP(VkGetCreatorUser, (GetText<Arg::kCreator, VkGetCreatorUser>), kZero),
    OP(VkSetCreatorTitle, (SetText<Arg::kCreator, VkSetCreatorTitle, VkGetCreatorTitle>), kZero),
    OP(VkGetCreatorTitle, (GetText<Arg::kCreator, VkGetCreatorTitle>), kZero),
    OP(VkSetCreatorInfo, (SetText<Arg::kCreator, VkSetCreatorInfo, VkGetCreatorInfo>), kZero),
    OP(VkGetCreatorInfo, (GetText<Arg::kCreator, VkGetCreatorInfo>), kZero),
    OP(VkSetCreatorModule, (SetText<Arg::kCreator, VkSetCreatorModule, VkGetCreatorModule>), kZero),
    OP(VkGetCreatorModule, (GetText<Arg::kCreator, VkGetCreatorModule>), kZero),
    OP(VkSetCreatorArgument, (SetText<Arg::kCreator, VkSetCreatorArgument, VkGetCreatorArgument>), kZero),
    OP(VkGetCreatorArgument, (GetText<Arg::kCreator, VkGetCreatorArgument>), kZero),
    OP(VkSetCreatorFile, (SetText<Arg::kCreator, VkSetCreatorFile, VkGetCreatorFile>), kZero),
    OP(VkGetCreatorFile, (GetText<Arg::kCreator, VkGetCreatorFile>), kZero),
    OP(VkSetCreatorValueDword, (SetNamedWord<Arg::kCreator, VkSetCreatorValueDword, VkGetCreatorValueDword>),
       kZero),
    OP(VkGetCreatorValueDword, (GetNamedWord<Arg::kCreator, VkGetCreatorValueDword>), kZero),
    OP(VkSetCreatorValueString,
       (SetNamedText<Arg::kCreator, VkSetCreatorValueString, VkGetCreatorValueString>), kZero),
    OP(VkGetCreatorValueString, (GetNamedText<Arg::kCreator, VkGetCreatorValueString>), kZero),
    OP(VkGetConduitByCreator, ConduitRecord, kZero),
    OP(VkInstallConduit, InstallRecord, kZero),
    OP(VkInstallCreator, InstallCreator, kZero),
    OP(VkRemoveConduitByCreatorID, (Plain<Arg::kCreator, VkRemoveConduitByCreatorID>), kRemoved),
    OP(VkRemoveConduitByName, (Plain<Arg::kText, VkRemoveConduitByName>), kUnsupported),
    OP(VkSetComPort, (SetText<Arg::kInt, VkSetComPort, VkGetComPort>), kZero),
    OP(VkGetComPort, (GetText<Arg::kInt, VkGetComPort>), kZero),
    OP(VkSetBackupConduit, (SetText<Arg::kInt, SetBackup, GetBackup>), kZero),
    OP(VkGetBackupConduit, (GetText<Arg::kInt, GetBackup>), kZero),
    {"VkSetNotifierDll", SetText<Arg::kInt, VkSetNotifierDll, VkGetNotifierDll, true>, Success::kZero, false},
    OP(VkGetNotifierDll, (GetText<Arg::kInt, VkGetNotifierDll>), kZero),
    OP(VkSetPCIdentifier, (SetWord<Arg::kInt, SetPc, GetPc>), kZero),
    OP(VkGetPCIdentifier, (GetWord<Arg::kInt, GetPc>), kZero),
    OP(VkSetCorePath, (SetText<Arg::kInt, SetCore, GetCore>), kZero),
    OP(VkGetCorePath, (GetText<Arg::kInt, GetCore>), kZero),
    OP(VkSetZentrelExecPath, (SetText<Arg::kInt, SetExec, GetExec>), kZero),
    OP(VkGetZentrelExecPath, (GetText<Arg::kInt, GetExec>), kZero),
    OP(OvSetValueDword, (SetNamedWord<Arg::kSection, OvSetValueDword, OvGetValueDword>), kZero),
    OP(OvGetValueDword, (GetNamedWord<Arg::kSection, OvGetValueDword>), kZero),
    OP(OvSetValueString, (SetNamedText<Arg::kSection, OvSetValueString, OvGetValueString>), kZero),
    OP(OvGetValueString, (GetNamedText<Arg::kSection, OvGetValueString>), kZero),
    OP(OvSetZentrelValueDword, (SetNamedWord<Arg::kSection, OvSetZentrelValueDword, OvGetZentrelValueDword>),
       kZero),
    OP(OvGetZentrelValueDword, (GetNamedWord<Arg::kSection, OvGetZentrelValueDword>), kZero),
    OP(OvSetZentrelValueString,
       (SetNamedText<Arg::kSection, OvSetZentrelValueString, OvGetZentrelValueString>), kZero),
    OP(OvGetZentrelValueString, (GetNamedText<Arg::kSection, OvGetZentrelValueString>), kZero),
    OP(ImRegister, RegisterInstall, kZero),
    OP(ImRegisterID, (Plain<Arg::kInstallId, ImRegisterID>), kZero),
    OP(ImUnregisterID, (Plain<Arg::kInstallId, ImUnregisterID>), kZero),
    OP(ImSetDirectory, (SetText<Arg::kInstallId, ImSetDirectory, ImGetDirectory>), kZero),
    OP(ImSetExtension, (SetText<Arg::kInstallId, ImSetExtension, ImGetExtension>), kZero),
    OP(ImSetMask, (SetWord<Arg::kInstallId, ImSetMask, ImGetMask>), kZero),
    OP(ImSetModule, (SetText<Arg::kInstallId, ImSetModule, ImGetModule>), kZero),
    OP(ImSetName, (SetText<Arg::kInstallId, ImSetName, ImGetName>), kZero),
    OP(ImSetPrerequisites, (SetWord<Arg::kInstallId, ImSetPrerequisites, ImGetPrerequisites>), kZero),
    OP(ImSetDWord, (SetNamedWord<Arg::kInstallId, ImSetDWord, ImGetDWord>), kZero),
    OP(ImSetString, (SetNamedText<Arg::kInstallId, ImSetString, ImGetString>), kZero),
    OP(ImGetDirectory, (GetText<Arg::kInstallId, ImGetDirectory>), kZero),
    OP(ImGetExtension, (GetText<Arg::kInstallId, ImGetExtension>), kZero),
    OP(ImGetMask, (GetWord<Arg::kInstallId, ImGetMask>), kZero),
    OP(ImGetModule, (GetText<Arg::kInstallId, ImGetModule>), kZero),
    OP(ImGetName, (GetText<Arg::kInstallId, ImGetName>), kZero),
    OP(ImGetPrerequisites, (GetWord<Arg::kInstallId, ImGetPrerequisites>), kZero),
    OP(ImGetDWord, (GetNamedWord<Arg::kInstallId, ImGetDWord>), kZero),
    OP(ImGetString, (GetNamedText<Arg::kInstallId, ImGetString>), kZero),
    OP(VkRestoreZentrelSettings, (Plain<Arg::kInt, VkRestoreZentrelSettings>), kAlwaysZero),
    OP(UiGetCount, (Plain<Arg::kNone, UiGetCount>), kCount),
    OP(UiGetCreatorIDList, ListCreators<UiGetCreatorIDList>, kZero),
    OP(UiGetCreatorID, (GetText<Arg::kInt, UiGetCreatorID>), kZero),
    OP(UiInstallCreator, (Plain<Arg::kCreator, UiInstallCreator>), kZero),
    OP(UiRemoveByCreatorID, (Plain<Arg::kCreator, UiRemoveByCreatorID>), kZero),
    OP(UiSetCreatorModule, (SetText<Arg::kCreator, UiSetCreatorModule, UiGetCreatorModule>), kZero),
    OP(UiGetCreatorModule, (GetText<Arg::kCreator, UiGetCreatorModule>), kZero),
    OP(UiSetCreatorDirectory, (SetText<Arg::kCreator, UiSetCreatorDirectory, UiGetCreatorDirectory>), kZero),
    OP(UiGetCreatorDirectory, (GetText<Arg::kCreator, UiGetCreatorDirectory>), kZero),
    OP(UiSetCreatorFile, (SetText<Arg::kCreator, UiSetCreatorFile, UiGetCreatorFile>), kZero),
    OP(UiGetCreatorFile, (GetText<Arg::kCreator, UiGetCreatorFile>), kZero),
    OP(UiSetCreatorDword, (SetNamedWord<Arg::kCreator, UiSetCreatorDword, UiGetCreatorDword>), kZero),
    OP(UiGetCreatorDword, (GetNamedWord<Arg::kCreator, UiGetCreatorDword>), kZero),
    OP(UiSetCreatorString, (SetNamedText<Arg::kCreator, UiSetCreatorString, UiGetCreatorString>), kZero),
    OP(UiGetCreatorString, (GetNamedText<Arg::kCreator, UiGetCreatorString>), kZero),
    {"NmRegister", Plain<Arg::kText, NmRegister>, Success::kZero, true},
    OP(NmUnregister, (Plain<Arg::kText, NmUnregister>), kZero),
    OP(NmGetCount, NotifierCount, kZero),
    OP(NmFind, (Plain<Arg::kText, NmFind>), kPosition),
    OP(NmGetByIndex, (GetText<Arg::kInt, NmGetByIndex>), kZero),
    {"NmRenameByIndex", SetText<Arg::kInt, NmRenameByIndex, NmGetByIndex>, Success::kZero, true},
};

#undef OP

void CheckResult(const Op &op, int32_t rc) {
  // These two kinds have a single permitted result, so they are settled before the general rule
  // for errors. Any other number fails, even one that is a public error code.
  if (op.success == Success::kAlwaysZero || op.success == Success::kUnsupported) {
    Check(rc == (op.success == Success::kAlwaysZero ? 0 : ERR_NOT_SUPPORTED), op.name, "result", rc);
    return;
  }
  if (rc < 0) {
    // For the rows that allow it, -1 to -7 pass as well as the public codes: NmRegister may return
    // -5 on this ground, while a row without the flag needs -5 to be a public error.
    const bool storeResult = op.storeResults && rc >= -7;
    Check(fuzzsupport::IsPublicError(rc) || storeResult, op.name, "result outside the error codes", rc);
    // Refused even when it counts as a public error, since only the kUnsupported kind handled
    // above may return it.
    Check(rc != ERR_NOT_SUPPORTED, op.name, "not supported", rc);
    return;
  }
  // From here on rc is zero or positive, so the cases need to test only the upper bound, or a
  // lower bound above zero.
  switch (op.success) {
    case Success::kZero:
    case Success::kAlwaysZero:
    case Success::kUnsupported:
      Check(rc == 0, op.name, "success other than 0", rc);
      break;
    case Success::kCount:
      Check(rc <= 100, op.name, "count over 100", rc);
      break;
    case Success::kPosition:
      // A position counts from 0, so 99 is the last one allowed, whereas a count may reach 100.
      Check(rc < 100, op.name, "position past the list", rc);
      break;
    case Success::kKind:
      Check(rc <= 1, op.name, "kind", rc);
      break;
    case Success::kRemoved:
      // A successful removal must report at least one key, so a 0 fails here instead of passing as
      // nothing done.
      Check(rc >= 1 && rc <= 200, op.name, "keys removed", rc);
      break;
    case Success::kVersion:
      Check(rc == VELKOR_LIB_VERSION, op.name, "version", rc);
      break;
  }
}

// A catalogue's count, list and entries by position agree.
template <auto Count, auto List, auto ById>
void CheckCatalogue(const char *call) {
  const int32_t count = Count();
  // This bound comes first because the loop below indexes records, which has 100 entries, up to
  // count.
  Check(count >= 0 && count <= 100, call, "count", count);
  CreatorListRecord records[100];
  std::memset(records, 0, sizeof records);
  // Goes in as the room of the array and comes back as the number of records listed, which must
  // equal the count taken a moment before.
  int32_t listed = 100;
  Check(List(records, &listed) == 0 && listed == count, call, "list disagrees with count", listed);
  for (int32_t i = 0; i < count; ++i) {
    char text[8] = {};
    int32_t size = sizeof text;
    // Every position is read, but the result is compared only where the list gives a text. A
    // record with an empty text makes no demand on what the lookup returns.
    const int32_t rc = ById(i, text, &size);
    if (records[i].creatorText[0])
      Check(rc == 0 && std::strcmp(text, records[i].creatorText) == 0, call, "entry disagrees with list", i);
  }
}

void CheckNotifiers() {
  int32_t count = -1;
  Check(NmGetCount(&count) == 0 && count >= 0 && count <= 100, "NmGetCount", "count", count);
  for (int32_t i = 0; i < count; ++i) {
    static char module[4096];
    int32_t size = sizeof module;
    Check(NmGetByIndex(i, module, &size) == 0, "NmGetByIndex", "listed notifier not read", i);
    const int32_t found = NmFind(module);
    // The search may stop at an earlier equal entry, so a lower position is accepted: with the
    // same name at 0 and 3, looking up the one at 3 may give 0. A position after i would mean the
    // entry itself was passed over.
    Check(found >= 0 && found <= i, "NmFind", "listed notifier not found", found);
  }
}

// Bounds the work of one input. Bytes left after the last permitted call are ignored.
constexpr int kMaxCalls = 64;

}  // namespace

// Runs the calls one after another on the state they build up, judging each result before the next
// call. The closing checks run whatever the input held; an empty one makes no calls and checks the
// starting state.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzsupport::StartInput();
  Input in(data, size);
  for (int calls = 0; calls < kMaxCalls && !in.Done(); ++calls) {
    const Op &op = kOps[in.Byte() % std::size(kOps)];
    const int32_t rc = op.run(in, op.name);
    // Printed before the result is judged, so the trace already shows the call whose result is
    // then rejected.
    if (fuzzsupport::Tracing())
      std::fprintf(stderr, "%s -> %d\n", op.name, rc);
    CheckResult(op, rc);
  }
  // The three functions of a catalogue must belong together, since the check compares them with
  // one another.
  CheckCatalogue<VkGetConduitCount, VkGetCreatorIDList, VkGetConduitCreatorID>("conduits");
  CheckCatalogue<UiGetCount, UiGetCreatorIDList, UiGetCreatorID>("UI modules");
  CheckNotifiers();
  return 0;
}
