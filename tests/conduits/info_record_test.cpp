// Conduit information records built from the values of a conduit's key.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "conduits/conduits.h"
#include "include/velkor.h"
#include "platform/faults.h"
#include "store/store.h"
#include "support/conduit_records.h"
#include "support/registry_fixture.h"
#include "support/registry_keys.h"

namespace {

using testsupport::CreatorOf;
using testsupport::MakeConduit;

// A record as the caller receives it, copied out of its block.
struct Record {
  // Holds the failing code when no block was received. The header then stays zero and the bytes
  // stay empty, so tests check this first.
  int32_t result = 0;
  ConduitInfoRecord header = {};
  // The whole block, header and spare bytes included, so the offsets in the header index it
  // directly.
  std::vector<unsigned char> bytes;

  // The text at offset, or "<absent>" for -1.
  std::string TextAt(int32_t offset) const {
    if (offset == -1)
      return "<absent>";
    // An offset outside the block gives a marker text instead of a read past the bytes, so a bad
    // offset fails as an ordinary mismatch.
    if (offset < 0 || static_cast<size_t>(offset) >= bytes.size())
      return "<outside>";
    // The string runs to the first zero byte, so each text needs its terminator inside the block.
    return reinterpret_cast<const char *>(bytes.data() + offset);
  }
};

// Takes over the block: it copies the contents under a lock, then unlocks and frees it. The handle
// must not be used afterwards; the Record holds its own copy.
Record Take(void *block) {
  Record record;
  // Checked before the lock below, which would otherwise hide a lock left by the library. A caller
  // must receive the block unlocked.
  EXPECT_FALSE(testsupport::LeftLocked(block));
  const size_t size = testsupport::CallerSize(block);
  const unsigned char *data = static_cast<const unsigned char *>(testsupport::CallerLock(block));
  record.bytes.assign(data, data + size);
  testsupport::CallerUnlock(block);
  testsupport::CallerFree(block);
  // A block shorter than the header leaves the header zero, and the tests then fail on its values.
  if (size >= sizeof record.header)
    std::memcpy(&record.header, record.bytes.data(), sizeof record.header);
  return record;
}

// Fetches a record as an outside caller would. Take runs only when the call gave 0 and a block,
// since it locks and frees whatever it is handed.
Record Get(const char *creator) {
  void *block = nullptr;
  int32_t rc = VkGetConduitByCreator(creator, &block);
  if (rc != 0 || !block) {
    Record failed;
    failed.result = rc;
    return failed;
  }
  return Take(block);
}

// Lists the offsets in record order, the order also used by kTextNames and by the expected lists
// in the cases, so one index means the same text in each.
std::vector<int32_t> OffsetsOf(const ConduitInfoRecord &h) {
  return {h.conduitOffset, h.directoryOffset, h.fileOffset, h.remoteOffset,
          h.userOffset,    h.nameOffset,      h.infoOffset};
}

class ConduitRecord : public testsupport::RegistryTest {};

// The smallest record is the 52-byte header alone. The missing priority becomes 2, the same
// default VkGetCreatorPriority gives, and the seven offsets are -1.
TEST_F(ConduitRecord, KeyWithOnlyCreator) {
  MakeConduit("Component0", "abcd");
  Record record = Get("abcd");
  ASSERT_EQ(0, record.result);
  EXPECT_EQ(100, record.header.version);
  EXPECT_EQ(52, record.header.totalSize);
  EXPECT_EQ(52u, record.bytes.size());
  EXPECT_EQ(0, record.header.kind);
  // All eight bytes are compared, so the bytes after the four letters must be zero as well.
  EXPECT_EQ(0, std::memcmp("abcd\0\0\0\0", record.header.creatorText, 8));
  EXPECT_EQ(2, record.header.priority);
  EXPECT_EQ(std::vector<int32_t>(7, -1), OffsetsOf(record.header));
}

// The seven texts, in the record's order.
const char *const kTextNames[] = {"Conduit",  "Directory", "File0",      "Remote0",
                                  "Username", "Name",      "Information"};

TEST_F(ConduitRecord, TextsFollowTheHeaderInRecordOrder) {
  // Each text takes its length and a terminator from offset 52 on, in record
  // order; the total counts three bytes past each text's length.
  struct Case {
    const char *what;
    std::vector<std::pair<const char *, const char *>> values;  // in the order written
    std::vector<int32_t> offsets;                               // in record order
    // The texts end before the total, because each text places one terminator but counts three
    // bytes. With "mod.dll" and "Title" the texts end at 52 + 8 + 6 = 66, and the total is 52 + 10
    // + 8 = 70. The case with seven texts has 37 characters: 52 + 37 + 7 = 96 and 52 + 37 + 21 =
    // 110.
    int32_t textsEnd;
    int32_t total;
  } cases[] = {
      {"conduit alone", {{"Conduit", "datafile.dll"}}, {52, -1, -1, -1, -1, -1, -1}, 65, 67},
      {"name written first",
       {{"Name", "Title"}, {"Conduit", "mod.dll"}},
       {52, -1, -1, -1, -1, 60, -1},
       66,
       70},
      {"all seven backwards, with values the record does not carry",
       {{"Information", "info"},
        {"Arguments", "-x"},
        {"Name", "Title"},
        {"Username", "me"},
        {"Integrate", "1"},
        {"Remote0", "MemoDB"},
        {"File0", "memo.dat"},
        {"Module", "m.exe"},
        {"Directory", "memo"},
        {"Conduit", "memo.dll"}},
       {52, 61, 66, 75, 82, 85, 91},
       96,
       110},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share Component4, so texts left from the case before would turn up in this record.
    testsupport::CleanRegistry();
    for (const auto &value : c.values)
      ASSERT_EQ(store::STORE_OK, store::WriteString("Component4", value.first, value.second));
    MakeConduit("Component4", "abcd");

    Record record = Get("abcd");
    ASSERT_EQ(0, record.result);
    EXPECT_EQ(c.total, record.header.totalSize);
    EXPECT_EQ(static_cast<size_t>(c.total), record.bytes.size());
    EXPECT_EQ(c.offsets, OffsetsOf(record.header));
    const std::vector<int32_t> offsets = OffsetsOf(record.header);
    for (int i = 0; i < 7; ++i) {
      std::string expected = "<absent>";
      // A text the case does not list stays "<absent>". "Arguments", "Module" and "Integrate"
      // match none of the seven names and so are never expected.
      for (const auto &value : c.values)
        if (std::string(value.first) == kTextNames[i])
          expected = value.second;
      EXPECT_EQ(expected, record.TextAt(offsets[i])) << kTextNames[i];
    }
    // Two spare bytes per text lie between the end of the texts and the total, and they must be
    // zero.
    for (size_t i = static_cast<size_t>(c.textsEnd); i < record.bytes.size(); ++i)
      EXPECT_EQ(0, record.bytes[i]) << "spare byte " << i;
  }
}

// An empty text still adds its three bytes to the total but gets offset -1 and no room, so the
// name starts at 52. The total is 52 + 3 + (1 + 3) = 59.
TEST_F(ConduitRecord, EmptyTextCountsButIsNotPlaced) {
  MakeConduit("Component0", "abcd");
  ASSERT_EQ(store::STORE_OK, store::WriteString("Component0", "Directory", ""));
  ASSERT_EQ(store::STORE_OK, store::WriteString("Component0", "Name", "n"));
  Record record = Get("abcd");
  ASSERT_EQ(0, record.result);
  EXPECT_EQ(-1, record.header.directoryOffset);
  EXPECT_EQ(52, record.header.nameOffset);
  EXPECT_EQ(52 + 3 + 4, record.header.totalSize);
}

// The value names are written in other letter cases than the record's own, and they must still be
// recognised, numbers and texts alike.
TEST_F(ConduitRecord, NamesInAnyLetterCaseAndApplicationKind) {
  MakeConduit("Application7", "wxyz");
  ASSERT_EQ(store::STORE_OK, store::WriteDword("Application7", "PRIORITY", 7));
  ASSERT_EQ(store::STORE_OK, store::WriteString("Application7", "conduit", "c.dll"));
  ASSERT_EQ(store::STORE_OK, store::WriteString("Application7", "FILE0", "f"));
  Record record = Get("wxyz");
  ASSERT_EQ(0, record.result);
  EXPECT_EQ(1, record.header.kind);
  EXPECT_EQ(7, record.header.priority);
  EXPECT_EQ("c.dll", record.TextAt(record.header.conduitOffset));
  EXPECT_EQ("f", record.TextAt(record.header.fileOffset));
}

TEST_F(ConduitRecord, ValuesOfTheOtherType) {
  // Numbers kept as decimal texts are read as the scan reads them; a text
  // kept as a number stands for its four bytes.
  ASSERT_EQ(store::STORE_OK, store::WriteString("Component0", "Creator", "1633837924"));  // "abcd"
  ASSERT_EQ(store::STORE_OK, store::WriteString("Component0", "Priority", "5"));
  // The low byte comes first in storage, so the number lies there as 'a', 'b', 'c' and a zero,
  // which already ends the text.
  ASSERT_EQ(store::STORE_OK, store::WriteDword("Component0", "Conduit", 0x00636261u));  // "abc"
  Record record = Get("abcd");
  ASSERT_EQ(0, record.result);
  EXPECT_EQ(0, std::memcmp("abcd", record.header.creatorText, 5));
  EXPECT_EQ(5, record.header.priority);
  EXPECT_EQ("abc", record.TextAt(record.header.conduitOffset));
  // The four stored bytes include the terminator and two spare bytes are added, the same 6 that
  // "abc" takes as an ordinary text.
  EXPECT_EQ(52 + 4 + 2, record.header.totalSize);
}

TEST_F(ConduitRecord, WhatCannotBeReadIsLeftOutAndTheRestIsKept) {
  // A text too long for the read buffer, or a "Priority" that is no short
  // number, is left out as a missing value is; every other value is read,
  // whichever order the registry lists them in. Each case is written in its
  // order and then backwards (Wine lists values by name whatever the order).
  const std::string fits(511, 'd');
  // 511 characters are still read and 512 are not, so these two lengths mark the limit from both
  // sides.
  const std::string tooLong(512, 'i');
  struct Value {
    const char *name;
    // An empty text picks the number, so a case in this table cannot describe an empty text value.
    std::string text;  // a number when the text is empty
    uint32_t number;
  };
  struct Case {
    const char *what;
    std::vector<Value> values;
    // 2 is the default and means that the stored priority was left out. The 15 characters "
    // 000000000007" are read as 7, so leading spaces and zeros do no harm.
    int32_t priority;
    std::vector<std::string> texts;  // in record order
    // A text that is left out adds nothing to the total, unlike an empty one. For the long
    // information text that is 52 + 514 + 12 = 578.
    int32_t total;
  } cases[] = {
      {"a long conduit text before the creator",
       {{"Conduit", tooLong, 0}, {"Creator", "", CreatorOf("abcd")}, {"Name", "n", 0}, {"Priority", "", 5}},
       5,
       {"<absent>", "<absent>", "<absent>", "<absent>", "<absent>", "n", "<absent>"},
       52 + (1 + 3)},
      {"a long information text among the others",
       {{"Directory", fits, 0},
        {"Information", tooLong, 0},
        {"Name", "n", 0},
        {"Creator", "", CreatorOf("abcd")},
        {"Remote0", "r", 0},
        {"Username", "u", 0},
        {"Priority", "", 4}},
       4,
       {"<absent>", fits, "<absent>", "r", "u", "n", "<absent>"},
       52 + (511 + 3) + 3 * (1 + 3)},
      {"a priority text of 16 characters",
       {{"Creator", "", CreatorOf("abcd")},
        {"Priority", "1234567890123456", 0},
        {"Remote0", "r", 0},
        {"Username", "u", 0}},
       2,
       {"<absent>", "<absent>", "<absent>", "r", "u", "<absent>", "<absent>"},
       52 + 2 * (1 + 3)},
      {"a priority text of 15 characters",
       {{"Creator", "", CreatorOf("abcd")}, {"Priority", "   000000000007", 0}, {"Username", "u", 0}},
       7,
       {"<absent>", "<absent>", "<absent>", "<absent>", "u", "<absent>", "<absent>"},
       52 + (1 + 3)},
      {"a priority text without digits",
       {{"Creator", "", CreatorOf("abcd")}, {"Priority", "high", 0}, {"Remote0", "r", 0}},
       2,
       {"<absent>", "<absent>", "<absent>", "r", "<absent>", "<absent>", "<absent>"},
       52 + (1 + 3)},
  };
  for (const Case &c : cases) {
    for (bool backwards : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (backwards ? ", written backwards" : ""));
      testsupport::CleanRegistry();
      // The order is reversed in a copy, so the case itself stays as written.
      std::vector<Value> values = c.values;
      if (backwards)
        std::reverse(values.begin(), values.end());
      for (const Value &value : values) {
        if (value.text.empty())
          ASSERT_EQ(store::STORE_OK, store::WriteDword("Component0", value.name, value.number));
        else
          ASSERT_EQ(store::STORE_OK, store::WriteString("Component0", value.name, value.text.c_str()));
      }
      Record record = Get("abcd");
      ASSERT_EQ(0, record.result);
      EXPECT_EQ(0, std::memcmp("abcd\0\0\0\0", record.header.creatorText, 8));
      EXPECT_EQ(0, record.header.kind);
      EXPECT_EQ(c.priority, record.header.priority);
      std::vector<std::string> texts;
      for (int32_t offset : OffsetsOf(record.header))
        texts.push_back(record.TextAt(offset));
      EXPECT_EQ(c.texts, texts);
      EXPECT_EQ(c.total, record.header.totalSize);
    }
  }
}

TEST_F(ConduitRecord, RegistryFailuresWhileReading) {
  MakeConduit("Component0", "abcd");
  ASSERT_EQ(store::STORE_OK, store::WriteString("Component0", "Conduit", "c"));
  ASSERT_EQ(store::STORE_OK, store::WriteString("Component0", "Name", "n"));
  // The last query reads "Name", last in creation order and by name.
  faults::Reset();
  ASSERT_EQ(0, Get("abcd").result);
  // The run without faults counts the value queries. The next run makes the same ones, so failing
  // the last of them hits "Name".
  const int queries = faults::Calls(faults::Op::KeyQueryValue);

  // A value whose read fails is left out; the others are kept.
  faults::Reset();
  faults::FailNth(faults::Op::KeyQueryValue, queries);
  Record record = Get("abcd");
  // The faults are cleared before the assertion, which leaves the test at once if it fails.
  faults::Reset();
  ASSERT_EQ(0, record.result);
  EXPECT_EQ("c", record.TextAt(record.header.conduitOffset));
  EXPECT_EQ(-1, record.header.nameOffset);
  // The unread name adds no bytes, which leaves the header and "c" with its three: 56.
  EXPECT_EQ(52 + 4, record.header.totalSize);

  // Values that cannot be listed give no record: it would miss some.
  faults::FailFrom(faults::Op::KeyEnumValue, 2);
  // An arbitrary non-null pointer that is never followed. It shows that a failed call leaves the
  // caller's variable as it was.
  void *untouched = reinterpret_cast<void *>(0x1234);
  void *block = untouched;
  EXPECT_EQ(ERR_REGISTRY_ACCESS, VkGetConduitByCreator("abcd", &block));
  faults::Reset();
  EXPECT_EQ(untouched, block);
}

TEST_F(ConduitRecord, ArgumentsAndUnknownCreators) {
  MakeConduit("Component0", "abcd");
  void *untouched = reinterpret_cast<void *>(0x1234);
  void *block = untouched;
  // With both arguments null the creator is checked first; the next line shows the pointer error
  // once the creator is good.
  EXPECT_EQ(ERR_INVALID_CREATOR_ID, VkGetConduitByCreator(nullptr, nullptr));
  EXPECT_EQ(ERR_INVALID_POINTER, VkGetConduitByCreator("abcd", nullptr));
  EXPECT_EQ(ERR_INVALID_CREATOR_ID, VkGetConduitByCreator("abc", &block));
  EXPECT_EQ(ERR_INVALID_CREATOR_ID, VkGetConduitByCreator("zzzz", &block));
  EXPECT_EQ(untouched, block);
}

TEST_F(ConduitRecord, BuildPlacesWhatItIsGiven) {
  plat::MemHandle block = nullptr;
  // A text total too small for the texts still gives them room.
  ASSERT_EQ(0, conduits::BuildConduitInfoRecord(&block, 1, 0, CreatorOf("abcd"), 9, "abc", nullptr, "",
                                                nullptr, nullptr, "nm", nullptr));
  Record record = Take(block);
  // The total passed in was 0, so the room comes from the texts themselves with one terminator
  // each: 4 for "abc" and 3 for "nm". The null and empty texts add nothing.
  EXPECT_EQ(52 + 4 + 3, record.header.totalSize);
  EXPECT_EQ(1, record.header.kind);
  EXPECT_EQ(9, record.header.priority);
  EXPECT_EQ("abc", record.TextAt(record.header.conduitOffset));
  EXPECT_EQ(-1, record.header.fileOffset);
  EXPECT_EQ("nm", record.TextAt(record.header.nameOffset));

  // A creator with a zero byte leaves the creator text all zero.
  ASSERT_EQ(0, conduits::BuildConduitInfoRecord(&block, 0, 0, 0x61006263u, 2, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, nullptr));
  // Take has already freed the first block, so the variable could be used again for this one.
  record = Take(block);
  EXPECT_EQ(0, std::memcmp("\0\0\0\0\0\0\0\0", record.header.creatorText, 8));
}

TEST_F(ConduitRecord, AllocationAndLockFailures) {
  for (faults::Op op : {faults::Op::MemAlloc, faults::Op::MemLock}) {
    faults::Reset();
    faults::FailNth(op, 1);
    // Starts as a non-null value to show that the builder itself sets it to null on failure.
    // VkGetConduitByCreator, in contrast, leaves the caller's pointer untouched.
    plat::MemHandle block = reinterpret_cast<plat::MemHandle>(0x1234);
    EXPECT_EQ(ERR_OUT_OF_MEMORY,
              conduits::BuildConduitInfoRecord(&block, 0, 10, CreatorOf("abcd"), 2, "x", nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, block);
  }
}

}  // namespace
