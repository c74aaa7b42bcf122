// Installing conduits by record and by creator, the number a new key takes,
// and removal of every key of a creator.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/table.h"
#include "conduits/conduits.h"
#include "include/velkor.h"
#include "platform/faults.h"
#include "store/store.h"
#include "support/conduit_records.h"
#include "support/registry_fixture.h"
#include "support/registry_keys.h"
#include "text/text_buffer.h"

namespace {

using testsupport::CreatorAt;
using testsupport::MakeConduit;
using testsupport::MakeKey;
using testsupport::RecordImage;
using testsupport::RegistryListing;
using testsupport::StoredText;

// Creator numbers: the text's four bytes, the first one highest.
constexpr uint32_t kAbcd = 0x61626364;

// Installs the record and frees its block; the block must come back unlocked.
int32_t Install(RecordImage &image, size_t size = 0) {
  // A size of 0 takes the image's own size; another value lets a test hand over a block that is
  // too short for its header.
  void *block = image.Block(size);
  int32_t rc = VkInstallConduit(block);
  // The lock state has to be read before the block is freed, and it is checked whether the
  // installation succeeded or was refused.
  EXPECT_FALSE(testsupport::LeftLocked(block));
  testsupport::CallerFree(block);
  return rc;
}

class ConduitInstall : public testsupport::RegistryTest {
 protected:
  // Asks the table for a number directly, without installing anything. The result is either a
  // number or an error code in the same integer, as the test with a failing walk shows.
  static int32_t FreeNumber(const char *prefix) {
    TextBuffer text(prefix);
    return catalogue::Table::FreeNumber(text);
  }
};

TEST_F(ConduitInstall, FreeNumberTakesTheLowestUnusedOne) {
  // Keys that hold 0, 1 and 3 leave 2 as the lowest gap. The prefix is matched without regard to
  // case, a space before the digits is accepted, and a name with no digits after the prefix counts
  // as 0, so "Applications" makes the next application number 1. Keys nested below another key
  // take no number, and neither does "Component-1".
  struct Case {
    std::vector<std::string> keys;
    int32_t component, application;
  } cases[] = {
      {{}, 0, 0},  // no root at all
      {{"Zentrel Manager"}, 0, 0},
      {{"Component0", "Component1", "Component3", "Application0", "Application1", "Application2"}, 2, 3},
      {{"ComponentX"}, 1, 0},  // no digits: 0
      {{"component0", "COMPONENT1", "Component 2", "component4"}, 3, 0},
      {{"Comp", "Component-1", "Component100", "Other\\Component0", "Applications"}, 0, 1},
      {{"Component0", "Component0\\Component1"}, 1, 0},  // the number ends at the first non-digit
      {{"Component1", "Zentrel Manager\\Deep\\Component0"}, 0, 0},
  };
  for (const Case &c : cases) {
    // The cases are independent, so the keys of the one before must be gone.
    testsupport::CleanRegistry();
    std::string keys;
    for (const std::string &key : c.keys) {
      MakeKey(key);
      keys += key + " ";
    }
    EXPECT_EQ(c.component, FreeNumber("Component")) << keys;
    EXPECT_EQ(c.application, FreeNumber("Application")) << keys;
  }
}

TEST_F(ConduitInstall, KindChoosesThePrefix) {
  struct Case {
    const char *creator;
    int32_t kind;
    const char *key;
    // The creator as stored: "aaaa" is four times 0x61.
    uint32_t number;
  } cases[] = {
      {"aaaa", 0, "Component0", 0x61616161},       {"bbbb", 2, "Application0", 0x62626262},
      {"cccc", 4, "Component1", 0x63636363},       {"dddd", -1, "Component2", 0x64646464},
      {"eeee", 1, "Application1", 0x65656565},     {"ffff", 3, "Application2", 0x66666666},
      {"gggg", INT_MIN, "Component3", 0x67676767},
  };
  // The cases build on each other in one registry, so their order matters. Kinds 1 to 3 give an
  // Application key and the other values tried, negative ones included, a Component key; each
  // prefix counts on by itself.
  for (const Case &c : cases) {
    EXPECT_EQ(0, VkInstallCreator(c.creator, c.kind)) << c.creator;
    EXPECT_EQ(c.number, CreatorAt(c.key)) << c.key;
  }
  // By record the same way.
  RecordImage application("hhhh", 2, 2);
  EXPECT_EQ(0, Install(application));
  // Application0 to Application2 are taken by the cases above, so the record gets 3; the component
  // below gets 4 for the same reason.
  EXPECT_EQ(0x68686868u, CreatorAt("Application3"));
  RecordImage component("iiii", 4, 2);
  EXPECT_EQ(0, Install(component));
  EXPECT_EQ(0x69696969u, CreatorAt("Component4"));
  // A bare creator key holds nothing else.
  int32_t values = 0;
  ASSERT_EQ(store::STORE_OK, store::CountValues("Component0", &values));
  EXPECT_EQ(1, values);
}

TEST_F(ConduitInstall, AlreadyInstalledCreatorChangesNothing) {
  MakeConduit("Application0", "abcd");
  MakeConduit("Component0", "efgh");
  const std::vector<std::string> before = RegistryListing();
  EXPECT_EQ(ERR_CREATOR_ALREADY_INSTALLED, VkInstallCreator("abcd", 0));
  // The creator is looked up across both prefixes: "efgh" sits under a Component key and is
  // refused as an application too.
  EXPECT_EQ(ERR_CREATOR_ALREADY_INSTALLED, VkInstallCreator("efgh", 2));
  RecordImage image("abcd", 0, 2);
  image.Text(&ConduitInfoRecord::conduitOffset, "x.dll");
  EXPECT_EQ(ERR_CREATOR_ALREADY_INSTALLED, Install(image));
  EXPECT_EQ(before, RegistryListing());
}

TEST_F(ConduitInstall, Arguments) {
  EXPECT_EQ(ERR_INVALID_CREATOR_ID, VkInstallCreator(nullptr, 0));
  EXPECT_EQ(ERR_INVALID_CREATOR_ID, VkInstallCreator("abc", 0));
  EXPECT_EQ(ERR_INVALID_CREATOR_ID, VkInstallCreator("abcde", 0));
  EXPECT_EQ(ERR_UNABLE_TO_INSTALL, VkInstallConduit(nullptr));
  // The length rule of four characters holds for the creator inside a record as well.
  RecordImage shortCreator("abc", 0, 2);
  EXPECT_EQ(ERR_INVALID_CREATOR_ID, Install(shortCreator));
  EXPECT_EQ(ERR_INVALID_CREATOR_ID, VkRemoveConduitByCreatorID(nullptr));
  EXPECT_EQ(ERR_INVALID_CREATOR_ID, VkRemoveConduitByCreatorID("abcde"));
  // A well-formed creator that is not installed gives a different error from a malformed one.
  EXPECT_EQ(ERR_NOT_FOUND, VkRemoveConduitByCreatorID("zzzz"));
  EXPECT_EQ(ERR_NOT_SUPPORTED, VkRemoveConduitByName(nullptr));
  EXPECT_EQ(ERR_NOT_SUPPORTED, VkRemoveConduitByName("Component0"));
  EXPECT_EQ(ERR_INDEX_OUT_OF_RANGE, conduits::RemoveConduitAt(*conduits::table, 0));
  // None of the refused calls above may leave a key behind, not even the root.
  EXPECT_TRUE(RegistryListing().empty());

  MakeConduit("Component0", "abcd");
  // With one conduit the sole valid index is 0; -1 and 1 are its neighbours on either side.
  EXPECT_EQ(ERR_INDEX_OUT_OF_RANGE, conduits::RemoveConduitAt(*conduits::table, -1));
  EXPECT_EQ(ERR_INDEX_OUT_OF_RANGE, conduits::RemoveConduitAt(*conduits::table, 1));
  EXPECT_EQ(kAbcd, CreatorAt("Component0"));
}

TEST_F(ConduitInstall, RecordValuesAreWritten) {
  // Takes number 0, so the record must land in Component1 and leave this key alone.
  MakeConduit("Component0", "keep");
  RecordImage image("abcd", 0, 5);
  image.Text(&ConduitInfoRecord::nameOffset, "Title")
      .Text(&ConduitInfoRecord::conduitOffset, "mod.dll")
      .Text(&ConduitInfoRecord::userOffset, "me")
      .Text(&ConduitInfoRecord::remoteOffset, "");
  // An empty text and an absent one are told apart: "Remote0" was given as "" and is written as an
  // empty value, while texts never set in the record produce no value at all.
  EXPECT_EQ(0, Install(image));
  EXPECT_EQ(kAbcd, CreatorAt("Component1"));
  uint32_t priority = 0;
  EXPECT_EQ(store::STORE_OK, store::ReadDword("Component1", "Priority", &priority, 0));
  EXPECT_EQ(5u, priority);
  EXPECT_EQ("mod.dll", StoredText("Component1", "Conduit"));
  EXPECT_EQ("Title", StoredText("Component1", "Name"));
  EXPECT_EQ("me", StoredText("Component1", "Username"));
  EXPECT_EQ("", StoredText("Component1", "Remote0"));
  for (const char *absent : {"Directory", "File0", "Information", "Integrate", "Module", "Arguments"})
    EXPECT_EQ("<missing>", StoredText("Component1", absent)) << absent;
}

TEST_F(ConduitInstall, RecordRoundTripUnderANewKey) {
  MakeConduit("Component0", "keep");
  ASSERT_EQ(0, VkInstallCreator("abcd", 0));  // Component1
  MakeConduit("Component2", "more");
  const char *texts[][2] = {{"Conduit", "memo.dll"}, {"Directory", "memo"}, {"File0", "memo.dat"},
                            {"Remote0", "MemoDB"},   {"Name", "Memo Pad"},  {"Information", "notes"},
                            {"Username", "me"}};
  for (const auto &text : texts)
    ASSERT_EQ(store::STORE_OK, store::WriteString("Component1", text[0], text[1]));
  ASSERT_EQ(store::STORE_OK, store::WriteDword("Component1", "Priority", 4));
  ASSERT_EQ(store::STORE_OK, store::WriteDword("Component1", "Integrate", 1));

  void *block = nullptr;
  // The record must be fetched before the removal, since it is the one copy of the conduit left
  // afterwards.
  ASSERT_EQ(0, VkGetConduitByCreator("abcd", &block));
  ASSERT_EQ(1, VkRemoveConduitByCreatorID("abcd"));
  // The plain key has no creator, so "abcd" may be installed again, but it still occupies number
  // 1. With 0 and 2 taken as well, the new key becomes Component3, and values found there cannot
  // be leftovers.
  MakeKey("Component1");  // keeps the old number taken
  EXPECT_EQ(0, VkInstallConduit(block));
  testsupport::CallerFree(block);

  EXPECT_EQ(kAbcd, CreatorAt("Component3"));
  uint32_t priority = 0;
  EXPECT_EQ(store::STORE_OK, store::ReadDword("Component3", "Priority", &priority, 0));
  EXPECT_EQ(4u, priority);
  for (const auto &text : texts)
    EXPECT_EQ(text[1], StoredText("Component3", text[0])) << text[0];
  // The record does not bring this value back: it was 1 under the old key and is absent under the
  // new one.
  EXPECT_EQ("<missing>", StoredText("Component3", "Integrate"));
}

TEST_F(ConduitInstall, RecordThatDoesNotHoldItsTextsIsRefused) {
  // The image: header, "Title" at 52, "x.dll" at 58, 64 bytes in all.
  struct Case {
    const char *what;
    // A flag of its own is needed because 0 is one of the offsets to be tested and cannot stand
    // for "leave it as it is".
    bool moveConduit;
    int32_t conduitOffset;
    size_t blockSize;  // 0: the image's own size
    bool terminated;
  } cases[] = {
      {"offset at the block's end", true, 64, 0, true},
      {"offset past the block", true, 1000, 0, true},
      {"largest offset", true, INT32_MAX, 0, true},
      {"offset inside the header", true, 20, 0, true},
      {"offset 0", true, 0, 0, true},
      {"negative offset other than -1", true, -2, 0, true},
      {"text without terminator at the block's end", false, 0, 0, false},
      {"block smaller than the header", false, 0, 51, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RecordImage image("abcd", 0, 2);
    image.Text(&ConduitInfoRecord::nameOffset, "Title").Text(&ConduitInfoRecord::conduitOffset, "x.dll");
    if (c.moveConduit)
      image.header.conduitOffset = c.conduitOffset;
    // Drops the terminator of "x.dll", which was added last, so the text runs to the end of a
    // block of 63 bytes.
    if (!c.terminated)
      image.area.pop_back();
    EXPECT_EQ(ERR_UNABLE_TO_INSTALL, Install(image, c.blockSize));
    // The texts are checked before anything is written, so a refused record leaves not even a key
    // with its creator.
    EXPECT_TRUE(RegistryListing().empty());
  }
  // A text whose terminator is the block's last byte lies inside it.
  RecordImage image("abcd", 0, 2);
  image.Text(&ConduitInfoRecord::nameOffset, "Title").Text(&ConduitInfoRecord::conduitOffset, "x.dll");
  EXPECT_EQ(0, Install(image));
  EXPECT_EQ("x.dll", StoredText("Component0", "Conduit"));
}

TEST_F(ConduitInstall, RemovalTakesEveryKeyOfTheCreator) {
  MakeConduit("Component0", "abcd");
  MakeConduit("Component1", "efgh");
  MakeConduit("Application3", "abcd");
  MakeKey("Application3\\Sub");
  // The result counts removed conduits: the key below Application3 goes with its parent but is not
  // counted.
  EXPECT_EQ(2, VkRemoveConduitByCreatorID("abcd"));
  EXPECT_EQ(ERR_NOT_FOUND, VkRemoveConduitByCreatorID("abcd"));
  const std::vector<std::string> left = {"Component1 (1)"};
  EXPECT_EQ(left, RegistryListing());
}

// "Creator" is written last: a key whose creator could not be written is
// taken back, whatever was written before it.
TEST_F(ConduitInstall, FailedCreatorWriteLeavesNoKey) {
  faults::FailNth(faults::Op::KeySetValue, 1);
  EXPECT_EQ(ERR_REGISTRY_ACCESS, VkInstallCreator("abcd", 0));
  // After "Priority" and "Conduit": the key is taken away again.
  faults::FailNth(faults::Op::KeySetValue, 3);
  RecordImage image("abcd", 0, 2);
  image.Text(&ConduitInfoRecord::conduitOffset, "x.dll");
  EXPECT_EQ(ERR_REGISTRY_ACCESS, Install(image));
  for (const std::string &entry : RegistryListing())
    EXPECT_EQ(std::string::npos, entry.find("Component")) << entry;
}

TEST_F(ConduitInstall, FailedLaterWriteIsReportedAndTheRestWritten) {
  faults::FailNth(faults::Op::KeySetValue, 1);  // "Priority"
  RecordImage image("abcd", 0, 3);
  image.Text(&ConduitInfoRecord::conduitOffset, "x.dll").Text(&ConduitInfoRecord::nameOffset, "Title");
  EXPECT_EQ(ERR_REGISTRY_ACCESS, Install(image));
  EXPECT_EQ(kAbcd, CreatorAt("Component0"));
  EXPECT_EQ("<missing>", StoredText("Component0", "Priority"));
  EXPECT_EQ("x.dll", StoredText("Component0", "Conduit"));
  EXPECT_EQ("Title", StoredText("Component0", "Name"));
}

TEST_F(ConduitInstall, LockFailureWritesNothing) {
  RecordImage image("abcd", 0, 2);
  void *block = image.Block();
  // Armed after the block is built, so that the failing lock is the one inside VkInstallConduit;
  // the Install helper would build the block too late for that.
  faults::FailNth(faults::Op::MemLock, 1);
  EXPECT_EQ(ERR_OUT_OF_MEMORY, VkInstallConduit(block));
  testsupport::CallerFree(block);
  EXPECT_TRUE(RegistryListing().empty());
}

TEST_F(ConduitInstall, FailedDeletionStopsTheRemoval) {
  MakeConduit("Component0", "abcd");
  MakeConduit("Application0", "abcd");  // met last, so removed first
  faults::FailPath(faults::Op::KeyDeleteSubkey, "Component0");
  EXPECT_EQ(ERR_UNABLE_TO_DELETE, VkRemoveConduitByCreatorID("abcd"));
  // The key deleted before the failure stays deleted; the other is still there.
  const std::vector<std::string> left = {"Component0 (0)"};
  EXPECT_EQ(left, RegistryListing());

  testsupport::CleanRegistry();
  MakeConduit("Component0", "abcd");
  faults::FailFrom(faults::Op::KeyDeleteSubkey, 1);
  EXPECT_EQ(ERR_UNABLE_TO_DELETE, VkRemoveConduitByCreatorID("abcd"));
  faults::Reset();
  EXPECT_EQ(left, RegistryListing());

  // Cut short after its first value: the creator went first, so what is
  // left is no conduit, and the creator can be installed again.
  testsupport::CleanRegistry();
  RecordImage image("abcd", 0, 2);
  image.Text(&ConduitInfoRecord::conduitOffset, "x.dll").Text(&ConduitInfoRecord::nameOffset, "Title");
  ASSERT_EQ(0, Install(image));
  faults::FailNth(faults::Op::KeyDeleteValue, 2);
  EXPECT_EQ(ERR_UNABLE_TO_DELETE, VkRemoveConduitByCreatorID("abcd"));
  faults::Reset();
  EXPECT_EQ(ERR_NOT_FOUND, VkGetCreatorType("abcd"));
  EXPECT_EQ(std::vector<std::string>{"Component0 (3)"}, RegistryListing());
  EXPECT_EQ(0, Install(image));
  EXPECT_EQ(kAbcd, CreatorAt("Component1"));
}

TEST_F(ConduitInstall, WalkFailingPartWayRefusesTheInstallation) {
  MakeConduit("Component0", "keep");
  MakeKey("Deep\\Component1");
  const std::vector<std::string> before = RegistryListing();
  // The walk over the keys cannot finish, so the numbers seen so far are not enough to pick a free
  // one. The search must return the error and not a number.
  faults::FailPath(faults::Op::KeyOpen, "Deep");
  EXPECT_EQ(ERR_REGISTRY_ACCESS, FreeNumber("Component"));
  EXPECT_EQ(ERR_REGISTRY_ACCESS, VkInstallCreator("abcd", 0));
  RecordImage image("abcd", 2, 2);
  EXPECT_EQ(ERR_REGISTRY_ACCESS, Install(image));
  // The fault belongs to a path and lasts over several calls, so it is lifted before the registry
  // is listed again.
  faults::Reset();
  EXPECT_EQ(before, RegistryListing());
}

TEST_F(ConduitInstall, AllNumbersTakenRefusesTheInstallation) {
  // These keys hold no creator, so it is the numbers 0 to 99 that run out here and not the places
  // in the table.
  for (int i = 0; i < 100; ++i)
    MakeKey("Component" + std::to_string(i));
  const std::vector<std::string> before = RegistryListing();
  EXPECT_EQ(ERR_UNABLE_TO_INSTALL, VkInstallCreator("abcd", 0));
  RecordImage image("abcd", 0, 2);
  EXPECT_EQ(ERR_UNABLE_TO_INSTALL, Install(image));
  EXPECT_EQ(before, RegistryListing());
  EXPECT_EQ(0, VkInstallCreator("abcd", 1));  // the other prefix has its own numbers
  EXPECT_EQ(kAbcd, CreatorAt("Application0"));
}

TEST_F(ConduitInstall, AFullTableTakesNoMoreConduits) {
  // A hundred conduits of both kinds, by both functions.
  std::vector<std::string> creators;
  for (int i = 0; i < 100; ++i) {
    char creator[5];
    // Four characters and the terminator fill the array exactly: 7 becomes "c007".
    std::snprintf(creator, sizeof creator, "c%03d", i);
    creators.emplace_back(creator);
    if (i % 2 == 0) {
      // Even numbers go by creator and odd ones by record. Kind 0 comes up 25 times and kinds 1 to
      // 3 together 75 times, so both prefixes still have free numbers and the refusals below come
      // from the full table.
      ASSERT_EQ(0, VkInstallCreator(creator, i % 4)) << creator;
    } else {
      RecordImage image(creator, i % 4, 2);
      ASSERT_EQ(0, Install(image)) << creator;
    }
  }
  ASSERT_EQ(100, VkGetConduitCount());
  const std::vector<std::string> full = RegistryListing();
  for (int32_t kind : {0, 1}) {
    EXPECT_EQ(ERR_UNABLE_TO_INSTALL, VkInstallCreator("newc", kind)) << kind;
    RecordImage image("newc", kind, 2);
    EXPECT_EQ(ERR_UNABLE_TO_INSTALL, Install(image)) << kind;
  }
  EXPECT_EQ(full, RegistryListing());
  // Looks up every creator by name: a negative result would mean that one was installed but cannot
  // be found.
  for (const std::string &creator : creators)
    EXPECT_LE(0, VkGetCreatorType(creator.c_str())) << creator;

  // A 101st key made by hand: every creator there, in the table or passed
  // over by it, is refused and none gets a second key.
  MakeConduit("Component100", "hand");
  creators.emplace_back("hand");
  const std::vector<std::string> beyond = RegistryListing();
  // The key added by hand does not raise the count, which stays at the table's limit.
  EXPECT_EQ(100, VkGetConduitCount());
  for (size_t i = 0; i < creators.size(); ++i) {
    const char *creator = creators[i].c_str();
    RecordImage image(creator, 2, 2);
    // Any error will do, since the point is that no creator gets a second key, whichever function
    // is used.
    EXPECT_NE(0, i % 2 ? Install(image) : VkInstallCreator(creator, 0)) << creator;
  }
  EXPECT_EQ(beyond, RegistryListing());
}

}  // namespace
