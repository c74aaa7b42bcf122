// The UI module catalogue: which keys are UI modules, the list, installation
// and its numbering, the values of a UI module, removal, and a table kept
// apart from the conduit table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "conduits/conduits.h"
#include "include/velkor.h"
#include "platform/faults.h"
#include "store/store.h"
#include "support/registry_fixture.h"
#include "support/registry_keys.h"

namespace {

using testsupport::CreatorAt;
using testsupport::CreatorOf;
using testsupport::MakeConduit;
using testsupport::MakeKey;
using testsupport::RegistryListing;
using testsupport::StoredText;

class UiModules : public testsupport::RegistryTest {};

// The creators UiGetCreatorIDList gives, in order.
std::vector<std::string> Listed() {
  // One hundred slots match the most entries the catalogue reports, as NeverMoreThanAHundred
  // checks, so a full table still fits. The count goes in as the capacity of the array and comes
  // back as the number of records filled.
  CreatorListRecord list[100];
  int32_t count = 100;
  std::vector<std::string> creators;
  EXPECT_EQ(0, UiGetCreatorIDList(list, &count));
  for (int32_t i = 0; i < count; ++i) {
    // Kind 1 is checked here for each record, so a test that calls this helper checks it too.
    EXPECT_EQ(1, list[i].kind);
    creators.emplace_back(list[i].creatorText);
  }
  return creators;
}

// A key counts when the first part of its path starts with UiModule in any letter case and it
// holds a nonzero Creator; a digit is not required, so UiModuleX counts. UiModule3 has a zero
// Creator, UiModule4 has none, UiModul is too short, and Other\UiModule1 starts with the wrong
// part. That leaves four.
TEST_F(UiModules, WhichKeysAreUiModules) {
  MakeConduit("UiModule0", "abcd");
  MakeConduit("UIMODULE5", "wxyz");
  MakeConduit("uimodule7\\Extra", "deep");  // any depth, the rest of the path unexamined
  MakeConduit("UiModuleX", "xxxx");
  ASSERT_EQ(store::STORE_OK, store::WriteDword("UiModule3", "Creator", 0));
  MakeKey("UiModule4");
  MakeConduit("UiModul", "shrt");
  MakeConduit("Other\\UiModule1", "othr");
  MakeConduit("Component0", "cond");
  EXPECT_EQ(4, UiGetCount());
  // The order is not that of creation: "deep" is made third but comes last, after the top-level
  // UiModuleX.
  EXPECT_EQ(std::vector<std::string>({"abcd", "wxyz", "xxxx", "deep"}), Listed());
}

// A repeated creator keeps the position of its first key but takes the path of its last one. Here
// abcd stays ahead of efgh, yet a write through abcd lands in UiModule2 and leaves UiModule0
// alone.
TEST_F(UiModules, OneEntryPerCreatorWithItsLastKey) {
  MakeConduit("UiModule0", "abcd");
  MakeConduit("UiModule1", "efgh");
  MakeConduit("UiModule2", "abcd");
  EXPECT_EQ(2, UiGetCount());
  EXPECT_EQ(std::vector<std::string>({"abcd", "efgh"}), Listed());
  EXPECT_EQ(0, UiSetCreatorModule("abcd", "ui.dll"));
  EXPECT_EQ("ui.dll", StoredText("UiModule2", "Module"));
  EXPECT_EQ("<missing>", StoredText("UiModule0", "Module"));
}

TEST_F(UiModules, ListRecords) {
  MakeConduit("UiModule0", "abcd");
  MakeConduit("UiModule1", "efgh");
  CreatorListRecord list[3];
  // The fill pattern makes unwritten bytes visible, both in records past the count and behind the
  // terminator inside a record.
  std::memset(list, 0x7F, sizeof list);
  // A capacity of zero asks for the size: the call fails, but count comes back as the 2 records
  // needed.
  int32_t count = 0;
  EXPECT_EQ(ERR_BUFFER_TOO_SMALL, UiGetCreatorIDList(list, &count));
  EXPECT_EQ(2, count);
  EXPECT_EQ(0x7F, static_cast<unsigned char>(list[0].creatorText[0]));  // untouched
  count = 3;
  EXPECT_EQ(0, UiGetCreatorIDList(list, &count));
  EXPECT_EQ(2, count);
  EXPECT_STREQ("efgh", list[1].creatorText);
  EXPECT_EQ(1, list[1].kind);
  // Four characters and the terminator take bytes 0 to 4, so bytes 5 and up must keep the fill.
  for (int byte = 5; byte < 8; ++byte)
    EXPECT_EQ(0x7F, list[0].creatorText[byte]) << byte;
  EXPECT_EQ(0x7F, static_cast<unsigned char>(list[2].creatorText[0]));
}

TEST_F(UiModules, CreatorByPosition) {
  MakeConduit("UiModule0", "abcd");
  // This ID is nonzero, so the key takes position 1 in the catalogue, but it cannot be given as a
  // four-character text. Position 1 therefore yields an invalid creator, while position 2 is out
  // of range.
  ASSERT_EQ(store::STORE_OK, store::WriteDword("UiModule1", "Creator", 0x61006263u));  // a zero byte
  char buffer[8] = "zzzzzzz";
  int32_t size = 8;
  struct Case {
    int32_t position, size, expected;
  } cases[] = {{-1, 8, ERR_INDEX_OUT_OF_RANGE},
               {2, 8, ERR_INDEX_OUT_OF_RANGE},
               {0, 4, ERR_BUFFER_TOO_SMALL},
               {1, 8, ERR_INVALID_CREATOR_ID},
               {0, 5, 0}};
  // The size must be 5 for four characters and the terminator, so 4 is refused. The successful
  // case stands last because the buffer is compared after the loop and has to hold its result.
  for (const Case &c : cases) {
    size = c.size;
    EXPECT_EQ(c.expected, UiGetCreatorID(c.position, buffer, &size)) << c.position << " " << c.size;
    EXPECT_EQ(c.size, size);  // never changed
  }
  EXPECT_STREQ("abcd", buffer);
}

TEST_F(UiModules, NullPointersAreRefusedUntouched) {
  MakeConduit("UiModule0", "abcd");
  CreatorListRecord list[1];
  int32_t size = 8;
  char buffer[8];
  // The calls share one size variable, so the check after the loop shows that none of the refusals
  // wrote to it. The last two pair a null pointer with an unknown creator and a position out of
  // range; the pointer error must win.
  const int32_t results[] = {
      UiGetCreatorIDList(nullptr, &size),
      UiGetCreatorIDList(list, nullptr),
      UiGetCreatorID(0, nullptr, &size),
      UiGetCreatorID(0, buffer, nullptr),
      UiGetCreatorModule("abcd", nullptr, &size),
      UiGetCreatorModule("abcd", buffer, nullptr),
      UiGetCreatorDirectory("abcd", nullptr, &size),
      UiGetCreatorFile("abcd", buffer, nullptr),
      UiGetCreatorDword("abcd", "v", nullptr, 1),
      UiGetCreatorString("abcd", "v", nullptr, &size, ""),
      UiGetCreatorString("abcd", "v", buffer, nullptr, ""),
      // Before the creator is looked at.
      UiGetCreatorModule("none", nullptr, &size),
      UiGetCreatorID(5, nullptr, &size),
  };
  for (size_t i = 0; i < sizeof results / sizeof results[0]; ++i)
    EXPECT_EQ(ERR_INVALID_POINTER, results[i]) << i;
  EXPECT_EQ(8, size);
}

TEST_F(UiModules, InstallTakesTheLowestFreeNumber) {
  // A key blocks its number even without a Creator, since numbering goes by key names and not by
  // catalogue entries. In the fourth case UiModuleX reads as 0 and UiModule1x as 1, so 2 is the
  // lowest one free. In the last case none of the keys takes 0.
  struct Case {
    std::vector<std::string> keys;  // each holds an unrelated value
    const char *written;
  } cases[] = {
      {{}, "UiModule0"},  // no root at all
      {{"UiModule0", "UiModule2"}, "UiModule1"},
      {{"uimodule0"}, "UiModule1"},
      {{"UiModule0\\Sub", "UiModuleX", "UiModule1x"}, "UiModule2"},  // 0, 0, 1
      {{"UiModule-1", "UiModule100", "Other\\UiModule0", "UiModul1"}, "UiModule0"},
  };
  for (const Case &c : cases) {
    // The cases share one test body, so the keys of the previous case must go first or they would
    // take numbers in this one.
    testsupport::CleanRegistry();
    for (const std::string &key : c.keys)
      MakeKey(key);
    EXPECT_EQ(0, UiInstallCreator("abcd")) << c.written;
    EXPECT_EQ(CreatorOf("abcd"), CreatorAt(c.written)) << c.written;
    // The keys made for the case have no Creator and do not count; the new creator is the single
    // entry.
    EXPECT_EQ(1, UiGetCount());
  }
}

TEST_F(UiModules, InstallRefusals) {
  ASSERT_EQ(0, UiInstallCreator("abcd"));
  // Comparing the listing before and after shows that a refused installation leaves no half-made
  // key.
  const std::vector<std::string> before = RegistryListing();
  EXPECT_EQ(ERR_INVALID_CREATOR_ID, UiInstallCreator("abc"));
  EXPECT_EQ(ERR_INVALID_CREATOR_ID, UiInstallCreator("abcde"));
  EXPECT_EQ(ERR_INVALID_CREATOR_ID, UiInstallCreator(nullptr));
  EXPECT_EQ(ERR_CREATOR_ALREADY_INSTALLED, UiInstallCreator("abcd"));
  EXPECT_EQ(before, RegistryListing());

  // All hundred numbers taken, by keys that are no UI modules.
  testsupport::CleanRegistry();
  // The catalogue is empty here, so the refusal comes from the numbers 0 to 99 running out and not
  // from a full table.
  for (int i = 0; i < 100; ++i)
    MakeKey("UiModule" + std::to_string(i));
  const std::vector<std::string> full = RegistryListing();
  EXPECT_EQ(ERR_UNABLE_TO_INSTALL, UiInstallCreator("abcd"));
  EXPECT_EQ(full, RegistryListing());
}

// The counterpart to running out of numbers: 1 to 99 are free here, but the table already holds
// its 100 entries.
TEST_F(UiModules, NeverMoreThanAHundred) {
  // 101 creators under keys that all carry the number 0.
  char creator[5] = "c000";
  for (int i = 0; i < 101; ++i) {
    // The text is four characters up to c999, which fills the five-byte buffer exactly with its
    // terminator.
    std::snprintf(creator, sizeof creator, "c%03d", i);
    MakeConduit(("UiModuleX\\" + std::string(creator)).c_str(), creator);
  }
  EXPECT_EQ(100, UiGetCount());
  const std::vector<std::string> before = RegistryListing();
  EXPECT_EQ(ERR_UNABLE_TO_INSTALL, UiInstallCreator("newc"));
  // Entries c000 to c099 fill the table, so the lookup does not find c100 and the full table
  // decides the result. For c000 the lookup succeeds, and that check comes before the one for
  // room.
  EXPECT_EQ(ERR_UNABLE_TO_INSTALL, UiInstallCreator("c100"));  // beyond the table, yet there
  EXPECT_EQ(ERR_CREATOR_ALREADY_INSTALLED, UiInstallCreator("c000"));
  EXPECT_EQ(before, RegistryListing());
}

TEST_F(UiModules, Values) {
  ASSERT_EQ(0, UiInstallCreator("abcd"));
  using Getter = int32_t(VELKOR_API *)(const char *, char *, int32_t *);
  using Setter = int32_t(VELKOR_API *)(const char *, const char *);
  // The three named values share one calling pattern, so one loop runs the same steps on each
  // pair; valueName is the registry value the pair must use.
  struct Named {
    Setter set;
    Getter get;
    const char *valueName;
  } named[] = {{UiSetCreatorModule, UiGetCreatorModule, "Module"},
               {UiSetCreatorDirectory, UiGetCreatorDirectory, "Directory"},
               {UiSetCreatorFile, UiGetCreatorFile, "File0"}};
  for (const Named &n : named) {
    char buffer[16] = "zz";
    int32_t size = sizeof buffer;
    EXPECT_EQ(0, n.get("abcd", buffer, &size)) << n.valueName;  // missing: the empty text
    EXPECT_STREQ("", buffer);
    // Sizes include the terminator, so the empty text needs 1.
    EXPECT_EQ(1, size);
    EXPECT_EQ(0, n.set("abcd", "text.x")) << n.valueName;
    EXPECT_EQ("text.x", StoredText("UiModule0", n.valueName));
    // One byte short for "text.x", which needs 7. The failed call stores that 7 in size, and the
    // next call passes it on unchanged and succeeds.
    size = 6;
    EXPECT_EQ(ERR_BUFFER_TOO_SMALL, n.get("abcd", buffer, &size));
    EXPECT_EQ(7, size);
    EXPECT_EQ(0, n.get("abcd", buffer, &size));
    EXPECT_STREQ("text.x", buffer);
  }

  EXPECT_EQ(0, UiSetCreatorDword("abcd", "Count", 42));
  uint32_t number = 0;
  EXPECT_EQ(0, UiGetCreatorDword("abcd", "Count", &number, 7));
  EXPECT_EQ(42u, number);
  // The default of 7 replaces a missing value; for the stored Count above the same default was
  // ignored.
  EXPECT_EQ(0, UiGetCreatorDword("abcd", "Missing", &number, 7));
  EXPECT_EQ(7u, number);
  EXPECT_EQ(0, UiSetCreatorString("abcd", "Label", "hello"));
  char buffer[16];
  int32_t size = sizeof buffer;
  EXPECT_EQ(0, UiGetCreatorString("abcd", "Label", buffer, &size, "dflt"));
  EXPECT_STREQ("hello", buffer);
  size = sizeof buffer;
  EXPECT_EQ(0, UiGetCreatorString("abcd", "Missing", buffer, &size, "dflt"));
  EXPECT_STREQ("dflt", buffer);
  // The size reported for a default follows the same rule as for a stored text: "dflt" and its
  // terminator make 5.
  EXPECT_EQ(5, size);
  // The store's results, mapped.
  size = sizeof buffer;
  // With the value missing the default is needed, so a null default is a pointer error.
  EXPECT_EQ(ERR_INVALID_POINTER, UiGetCreatorString("abcd", "Missing", buffer, &size, nullptr));
  // Count was stored as a number and Label as a text. Writing or reading a value as the other type
  // is refused, so a setter does not change the type of an existing value.
  EXPECT_EQ(ERR_REGISTRY_ACCESS, UiSetCreatorString("abcd", "Count", "text"));
  EXPECT_EQ(ERR_REGISTRY_ACCESS, UiSetCreatorDword("abcd", "Label", 1));
  size = sizeof buffer;
  EXPECT_EQ(ERR_REGISTRY_ACCESS, UiGetCreatorString("abcd", "Count", buffer, &size, ""));
  EXPECT_EQ(ERR_INVALID_VALUE_NAME, UiSetCreatorDword("abcd", "", 1));
}

TEST_F(UiModules, UnknownCreatorsInEveryFunction) {
  ASSERT_EQ(0, UiInstallCreator("abcd"));
  MakeConduit("Component0", "cond");  // a conduit is no UI module
  const std::vector<std::string> before = RegistryListing();
  char buffer[16];
  int32_t size = sizeof buffer;
  uint32_t number = 0;
  // Valid output pointers are passed throughout, because a null one would be reported before the
  // creator is looked up. The four creators are one known as a conduit, one too short, one too
  // long and a null.
  for (const char *creator : {"cond", "abc", "abcde", static_cast<const char *>(nullptr)}) {
    const int32_t results[] = {
        UiRemoveByCreatorID(creator),
        UiSetCreatorModule(creator, "x"),
        UiGetCreatorModule(creator, buffer, &size),
        UiSetCreatorDirectory(creator, "x"),
        UiGetCreatorDirectory(creator, buffer, &size),
        UiSetCreatorFile(creator, "x"),
        UiGetCreatorFile(creator, buffer, &size),
        UiSetCreatorDword(creator, "v", 1),
        UiGetCreatorDword(creator, "v", &number, 0),
        UiSetCreatorString(creator, "v", "x"),
        UiGetCreatorString(creator, "v", buffer, &size, ""),
    };
    for (size_t i = 0; i < sizeof results / sizeof results[0]; ++i)
      EXPECT_EQ(ERR_INVALID_CREATOR_ID, results[i]) << (creator ? creator : "null") << " " << i;
  }
  EXPECT_EQ(before, RegistryListing());
}

TEST_F(UiModules, RemovalTakesTheKeyWithItsSubkeys) {
  ASSERT_EQ(0, UiInstallCreator("abcd"));
  ASSERT_EQ(0, UiInstallCreator("efgh"));
  MakeKey("UiModule0\\Sub\\Deeper");
  EXPECT_EQ(0, UiRemoveByCreatorID("abcd"));
  EXPECT_EQ(ERR_INVALID_CREATOR_ID, UiRemoveByCreatorID("abcd"));
  // The exact listing shows that Sub and Deeper went along with UiModule0 and that the
  // neighbouring module was not touched.
  EXPECT_EQ(std::vector<std::string>({"UiModule1 (1)"}), RegistryListing());
  // The freed number is taken again.
  EXPECT_EQ(0, UiInstallCreator("ijkl"));
  EXPECT_EQ(CreatorOf("ijkl"), CreatorAt("UiModule0"));
}

TEST_F(UiModules, KeyPathTooLongForTheEntryNeverReachesTheRoot) {
  // 260 characters: the walk takes it, the entry cannot.
  const std::string path = "UiModule0\\" + std::string(250, 'p');
  MakeConduit(path.c_str(), "long");
  const std::vector<std::string> before = RegistryListing();
  EXPECT_EQ(1, UiGetCount());
  EXPECT_EQ(ERR_REGISTRY_ACCESS, UiSetCreatorModule("long", "x"));
  EXPECT_EQ(ERR_REGISTRY_ACCESS, UiSetCreatorDword("long", "v", 1));
  char buffer[16];
  int32_t size = sizeof buffer;
  EXPECT_EQ(ERR_REGISTRY_ACCESS, UiGetCreatorModule("long", buffer, &size));
  // Removal reports its own error, where the reads and writes report a registry error. The
  // unchanged listing afterwards shows that nothing was deleted under a shortened or empty path.
  EXPECT_EQ(ERR_UNABLE_TO_DELETE, UiRemoveByCreatorID("long"));
  EXPECT_EQ(before, RegistryListing());
}

TEST_F(UiModules, ConduitTableIsLeftAsItWas) {
  MakeConduit("Component0", "cond");
  MakeConduit("Application1", "appl");
  MakeConduit("UiModule0", "uimo");
  // The conduits are counted before the snapshot and again after the comparison, so that UI module
  // calls alone lie between the two. UiModule0 is not a conduit, hence 2.
  ASSERT_EQ(2, VkGetConduitCount());
  std::vector<char> before(sizeof *conduits::table);
  std::memcpy(before.data(), conduits::table, before.size());
  CreatorListRecord list[4];
  int32_t count = 4;
  char buffer[16];
  int32_t size = sizeof buffer;
  EXPECT_EQ(1, UiGetCount());
  EXPECT_EQ(0, UiGetCreatorIDList(list, &count));
  EXPECT_EQ(0, UiGetCreatorID(0, buffer, &size));
  EXPECT_EQ(0, UiSetCreatorModule("uimo", "m"));
  EXPECT_EQ(0, UiGetCreatorModule("uimo", buffer, &size));
  EXPECT_EQ(0, UiInstallCreator("next"));
  EXPECT_EQ(0, UiRemoveByCreatorID("next"));
  // A comparison of raw bytes catches a change anywhere in the table, even one that leaves the
  // count at 2.
  EXPECT_EQ(0, std::memcmp(before.data(), conduits::table, before.size()));
  EXPECT_EQ(2, VkGetConduitCount());
}

TEST_F(UiModules, FailuresWriteNothing) {
  MakeConduit("UiModule0", "keep");
  MakeKey("Deep\\UiModule1");
  const std::vector<std::string> before = RegistryListing();
  // A walk failing part way: a key not looked at may hold any number.
  faults::FailPath(faults::Op::KeyOpen, "Deep");
  EXPECT_EQ(ERR_REGISTRY_ACCESS, UiInstallCreator("abcd"));
  faults::Reset();
  // A failed write leaves no key behind.
  faults::FailNth(faults::Op::KeySetValue, 1);
  EXPECT_EQ(ERR_REGISTRY_ACCESS, UiInstallCreator("abcd"));
  faults::Reset();
  EXPECT_EQ(before, RegistryListing());
  // The deletion of the key itself fails (its values are gone by then).
  faults::FailFrom(faults::Op::KeyDeleteSubkey, 1);
  EXPECT_EQ(ERR_UNABLE_TO_DELETE, UiRemoveByCreatorID("keep"));
  faults::Reset();
  EXPECT_EQ("UiModule0 (0)", RegistryListing()[1]);
}

}  // namespace
