// The conduit table: which keys are conduits, the order and ties of the two
// passes, the lookups, and the count and list that callers see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/creator_id.h"
#include "conduits/conduit_names.h"
#include "conduits/conduits.h"
#include "include/velkor.h"
#include "numbered/table.h"
#include "platform/faults.h"
#include "store/store.h"
#include "support/code_page_932.h"
#include "support/conduit_records.h"
#include "support/registry_fixture.h"
#include "support/registry_keys.h"
#include "text/text_buffer.h"

using numbered::kMaxEntries;
using ConduitEntry = numbered::Entry;
using ConduitTable = numbered::Table;

namespace {

using testsupport::CreatorOf;
using testsupport::MakeConduit;

struct Found {
  std::string creator;
  int32_t kind;
  std::string keyPath;
  bool operator==(const Found &o) const {
    return creator == o.creator && kind == o.kind && keyPath == o.keyPath;
  }
};

// The table's valid entries, checking that each knows its own position.
std::vector<Found> Entries(const ConduitEntry *entries, int32_t n) {
  std::vector<Found> found;
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(i, entries[i].position);
    char text[8] = "?";
    const int32_t size = 8;
    base::CreatorIdToText(entries[i].creator, text, &size);
    found.push_back({text, entries[i].kind, entries[i].keyPath});
  }
  return found;
}

std::ostream &operator<<(std::ostream &out, const Found &f) {
  return out << "{" << f.creator << ", " << f.kind << ", " << f.keyPath << "}";
}

class ConduitTableTest : public testsupport::RegistryTest {
 protected:
  std::vector<Found> Scan() {
    const int32_t n = table_->Rescan();
    return Entries(table_->entries, n);
  }

  std::unique_ptr<ConduitTable> table_ = std::make_unique<ConduitTable>(&conduits::kLayout);
};

TEST_F(ConduitTableTest, NoConduits) {
  EXPECT_EQ(0, VkGetConduitCount());  // no desktop root at all
  ASSERT_EQ(store::STORE_OK, store::WriteDword("Other", "Creator", CreatorOf("abcd")));
  EXPECT_EQ(0, VkGetConduitCount());
  CreatorListRecord list[1];
  int32_t count = 0;
  EXPECT_EQ(0, VkGetCreatorIDList(list, &count));
  EXPECT_EQ(0, count);
}

TEST_F(ConduitTableTest, ComponentsComeBeforeApplications) {
  // The walk meets Application1 first; the first pass still lists abcd first.
  MakeConduit("Application1", "efgh");
  MakeConduit("Component0", "abcd");
  EXPECT_EQ(2, VkGetConduitCount());

  CreatorListRecord list[3];
  std::memset(list, 'Z', sizeof list);
  int32_t count = 3;
  ASSERT_EQ(0, VkGetCreatorIDList(list, &count));
  EXPECT_EQ(2, count);
  EXPECT_STREQ("abcd", list[0].creatorText);
  EXPECT_EQ(0, list[0].kind);
  EXPECT_STREQ("efgh", list[1].creatorText);
  EXPECT_EQ(1, list[1].kind);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(0, std::memcmp(list[i].creatorText + 5, "ZZZ", 3)) << "bytes 5 to 7 are never written";
  EXPECT_EQ('Z', list[2].creatorText[0]);
}

TEST_F(ConduitTableTest, WhichKeysAreConduits) {
  MakeConduit("componentx", "aaaa");         // any letter case, any rest
  MakeConduit("Component3\\Extra", "bbbb");  // any depth
  MakeConduit("APPLICATION", "cccc");        // the prefix alone
  ASSERT_EQ(store::STORE_OK,
            store::WriteString("Component4", "Creator", std::to_string(CreatorOf("dddd")).c_str()));
  ASSERT_EQ(store::STORE_OK, store::WriteDword("Component5", "Other", 1));          // no "Creator"
  ASSERT_EQ(store::STORE_OK, store::WriteDword("Component6", "Creator", 0));        // "Creator" 0
  ASSERT_EQ(store::STORE_OK, store::WriteString("Component7", "Creator", "abcd"));  // no digits: 0
  ASSERT_EQ(store::STORE_OK,
            store::WriteString("Component8", "Creator", std::string(16, '1').c_str()));  // unreadable
  MakeConduit("Componen", "eeee");       // shorter than the prefix
  MakeConduit("MyComponent1", "ffff");   // the prefix elsewhere
  MakeConduit("Applicatio\\n", "gggg");  // the separator where the prefix ends

  // Direct subkeys of the root are met before the keys below them.
  EXPECT_EQ((std::vector<Found>{{"dddd", 0, "Component4"},
                                {"aaaa", 0, "componentx"},
                                {"bbbb", 0, "Component3\\Extra"},
                                {"cccc", 1, "APPLICATION"}}),
            Scan());
}

TEST_F(ConduitTableTest, ACreatorMetAgainKeepsItsPositionAndTakesTheLaterKey) {
  MakeConduit("Application0", "abcd");
  MakeConduit("Component0", "abcd");
  MakeConduit("Component2", "wxyz");
  MakeConduit("Component5", "wxyz");
  MakeConduit("Component9", "last");
  EXPECT_EQ(
      (std::vector<Found>{{"abcd", 1, "Application0"}, {"wxyz", 0, "Component5"}, {"last", 0, "Component9"}}),
      Scan());
}

TEST_F(ConduitTableTest, PathsTooLongForTheEntry) {
  const std::string fits = "Component1\\" + std::string(244, 'f');  // 255 characters
  const std::string tooLong = fits + "g";                           // 256
  const std::string longest = fits + std::string(5, 'g');           // 260
  MakeConduit("Component0", "abcd");
  MakeConduit("Component0\\" + std::string(245, 'a'), "abcd");    // later, but too long: path kept
  MakeConduit("Application0\\" + std::string(243, 'b'), "abcd");  // too long: path and kind kept
  MakeConduit(fits, "efgh");
  MakeConduit(tooLong, "ijkl");  // a new entry: empty path
  MakeConduit(longest, "mnop");
  ASSERT_EQ(tooLong.size(), 256u);
  ASSERT_EQ(longest.size(), 260u);

  // The entries start as something else, as after an earlier scan.
  for (ConduitEntry &entry : table_->entries)
    std::memset(entry.keyPath, 'x', sizeof entry.keyPath - 1);
  EXPECT_EQ(
      (std::vector<Found>{{"abcd", 0, "Component0"}, {"efgh", 0, fits}, {"ijkl", 0, ""}, {"mnop", 0, ""}}),
      Scan());
  // The kind callers see is that of the key kept, and so is a record's.
  EXPECT_EQ(0, VkGetCreatorType("abcd"));
  VkMemHandle record = nullptr;
  ASSERT_EQ(0, VkGetConduitByCreator("abcd", &record));
  auto *header = static_cast<ConduitInfoRecord *>(testsupport::CallerLock(record));
  EXPECT_EQ(0, header->kind);
  testsupport::CallerUnlock(record);
  testsupport::CallerFree(record);

  // Every registry call on such an entry is refused cleanly.
  char buffer[400];
  int32_t size = sizeof buffer;
  EXPECT_EQ(ERR_REGISTRY_ACCESS, VkGetCreatorValueString("ijkl", "v", buffer, &size, ""));
  EXPECT_EQ(ERR_REGISTRY_ACCESS, VkSetCreatorName("ijkl", "x"));
  EXPECT_EQ(ERR_REGISTRY_ACCESS, VkGetCreatorRegPath("mnop", buffer, &size));
  EXPECT_EQ(static_cast<int32_t>(sizeof buffer), size);
  // No record either: it could hold none of the key's values.
  record = reinterpret_cast<VkMemHandle>(0x1234);
  EXPECT_EQ(ERR_REGISTRY_ACCESS, VkGetConduitByCreator("ijkl", &record));
  EXPECT_EQ(reinterpret_cast<VkMemHandle>(0x1234), record);
}

// Under code page 932 the keys of conduits compare and are listed as
// Windows does it, so positions agree between the builds.
TEST_F(ConduitTableTest, DoubleByteNamesAsWindowsComparesThem) {
  testsupport::CodePage932 page;
  VELKOR_REQUIRE_CODE_PAGE_932(page);
  MakeConduit("Component\x82\x60", "abcd");  // full-width A
  MakeConduit("Component\x82\x81", "efgh");  // full-width a: the same key
  MakeConduit("Component\x82\xa0", "ijkl");  // hiragana a, listed before it
  EXPECT_EQ(2, VkGetConduitCount());
  std::vector<std::string> creators;
  for (int32_t position = 0; position < 2; ++position) {
    char text[8] = {};
    int32_t size = sizeof text;
    EXPECT_EQ(0, VkGetConduitCreatorID(position, text, &size));
    creators.push_back(text);
  }
  EXPECT_EQ((std::vector<std::string>{"ijkl", "efgh"}), creators);
}

TEST_F(ConduitTableTest, AFullTablePassesOverFurtherCreators) {
  char name[16];
  char creator[8];
  for (int i = 0; i < kMaxEntries; ++i) {
    std::snprintf(name, sizeof name, "Component%03d", i);
    std::snprintf(creator, sizeof creator, "c%03d", i);
    MakeConduit(name, creator);
  }
  MakeConduit("Componentx", "over");    // met last in the first pass
  MakeConduit("Application0", "also");  // a new creator of the second pass
  MakeConduit("Application1", "c042");  // a creator already there is still updated
  std::vector<Found> found = Scan();
  ASSERT_EQ(100u, found.size());
  EXPECT_EQ(100, table_->count);
  EXPECT_EQ((Found{"c000", 0, "Component000"}), found[0]);
  EXPECT_EQ((Found{"c042", 1, "Application1"}), found[42]);
  EXPECT_EQ((Found{"c099", 0, "Component099"}), found[99]);
  EXPECT_EQ(ERR_NOT_FOUND, table_->Find(CreatorOf("over")));
  EXPECT_EQ(ERR_NOT_FOUND, table_->Find(CreatorOf("also")));
}

TEST_F(ConduitTableTest, TheScanEndsWhereTheRunningIndexEnds) {
  // Running indexes: A 0, Component1 1, then A's block; Component1\Deep
  // would follow once A has been entered.
  MakeConduit("A\\Child", "zzzz");
  MakeConduit("Component1", "efgh");
  MakeConduit("Component1\\Deep", "ijkl");
  EXPECT_EQ(2, VkGetConduitCount());

  faults::FailPath(faults::Op::KeyOpen, "A");  // the walk cannot enter A
  EXPECT_EQ((std::vector<Found>{{"efgh", 0, "Component1"}}), Scan());

  // A path past the limit below A ends the walk as well.
  faults::Reset();
  const std::string deep = "A\\" + std::string(250, 'n');
  testsupport::MakeKeyBelow(deep, std::string(9, 'm'));
  EXPECT_EQ((std::vector<Found>{{"efgh", 0, "Component1"}}), Scan());
}

// The scan against the two passes over KeyPathByIndex that it replaces.
std::vector<Found> ReferenceScan() {
  ConduitEntry entries[kMaxEntries] = {};
  int32_t n = 0;
  const struct {
    const char *prefix;
    int32_t kind;
  } passes[] = {{"Component", 0}, {"Application", 1}};
  for (const auto &pass : passes) {
    const size_t prefixLength = std::strlen(pass.prefix);
    for (int32_t i = 0;; ++i) {
      char path[store::kNameBufferSize];
      int32_t size = sizeof path;
      if (store::KeyPathByIndex(i, path, &size) != store::STORE_OK)
        break;
      std::string start(path, std::min(prefixLength, std::strlen(path)));
      std::string want(pass.prefix);
      bool match = start.size() == want.size();
      for (size_t c = 0; match && c < want.size(); ++c)
        match = std::tolower(static_cast<unsigned char>(start[c])) ==
                std::tolower(static_cast<unsigned char>(want[c]));
      uint32_t creator = 0;
      if (!match || store::ReadDword(path, "Creator", &creator, 0) != store::STORE_OK || creator == 0)
        continue;
      int32_t at = ConduitTable::FindIn(creator, entries, n);
      if (at < 0) {
        if (n == kMaxEntries)
          continue;
        at = n++;
      }
      entries[at].creator = creator;
      entries[at].kind = pass.kind;
      entries[at].position = at;
      if (std::strlen(path) < 256)
        std::strcpy(entries[at].keyPath, path);
    }
  }
  return Entries(entries, n);
}

TEST_F(ConduitTableTest, SameResultAsTwoPassesByRunningIndex) {
  const char *creators[] = {"abcd", "efgh", "ijkl", "mnop"};
  const char *paths[] = {"Component3",      "application2",    "Zeta\\Component1", "Component3\\Sub\\Deeper",
                         "Application0",    "component",       "Component10",      "B\\C\\D",
                         "Application2\\x", "ApplicationNine", "Component0\\y",    "Applicatio"};
  int k = 0;
  for (const char *path : paths)
    MakeConduit(path, creators[k++ % 4]);
  EXPECT_EQ(ReferenceScan(), Scan());

  const char *unopenable[] = {"Component3", "Zeta", "B\\C", "Application2", "Component3\\Sub"};
  for (const char *path : unopenable) {
    faults::Reset();
    faults::FailPath(faults::Op::KeyOpen, path);
    EXPECT_EQ(ReferenceScan(), Scan()) << path;
  }
}

TEST_F(ConduitTableTest, Lookups) {
  MakeConduit("Component0", "abcd");
  MakeConduit("Application0", "efgh");
  table_->Rescan();
  EXPECT_EQ(2, table_->count);
  EXPECT_EQ(1, table_->Find(CreatorOf("efgh")));
  EXPECT_EQ(0, table_->Find("abcd"));
  EXPECT_EQ(ERR_NOT_FOUND, table_->Find("zzzz"));
  EXPECT_EQ(ERR_NOT_FOUND, table_->Find(0u));
  for (const char *malformed : {"abc", "abcde", "", static_cast<const char *>(nullptr)}) {
    EXPECT_EQ(ERR_INVALID_CREATOR_ID, table_->Find(malformed));
    EXPECT_EQ(ERR_INVALID_CREATOR_ID, ConduitTable::FindIn(malformed, table_->entries, 2));
  }
  EXPECT_EQ(1, ConduitTable::FindIn("efgh", table_->entries, 2));
  EXPECT_EQ(ERR_NOT_FOUND, ConduitTable::FindIn("efgh", table_->entries, 1));
  EXPECT_EQ(ERR_NOT_FOUND, ConduitTable::FindIn(CreatorOf("abcd"), table_->entries, 0));

  // Only Rescan sets the count; the other scans leave it.
  MakeConduit("Application1", "ijkl");
  EXPECT_EQ(2, table_->ScanAndFind(table_->entries, CreatorOf("ijkl")));
  EXPECT_EQ(ERR_NOT_FOUND, table_->ScanAndFind(table_->entries, CreatorOf("zzzz")));
  EXPECT_EQ(3, table_->Scan(table_->entries, kMaxEntries));
  EXPECT_EQ(2, table_->count);
  EXPECT_EQ(ERR_NOT_FOUND, table_->Find(CreatorOf("ijkl")));
  EXPECT_EQ(3, table_->Rescan());
  EXPECT_EQ(2, table_->Find(CreatorOf("ijkl")));
}

TEST_F(ConduitTableTest, CheckPosition) {
  ConduitEntry entries[kMaxEntries];
  for (int32_t position : {-1, 0, 1})
    EXPECT_EQ(ERR_INDEX_OUT_OF_RANGE, table_->CheckPosition(position, entries, kMaxEntries)) << position;
  MakeConduit("Component0", "abcd");
  MakeConduit("Component1", "efgh");
  const struct {
    int32_t position, result;
  } cases[] = {{-1, ERR_INDEX_OUT_OF_RANGE},
               {0, 0},
               {1, 0},
               {2, ERR_INDEX_OUT_OF_RANGE},
               {INT32_MIN, ERR_INDEX_OUT_OF_RANGE}};
  for (const auto &c : cases)
    EXPECT_EQ(c.result, table_->CheckPosition(c.position, entries, kMaxEntries)) << c.position;
  EXPECT_EQ(0x65666768u, entries[1].creator);  // "efgh"  // it scanned into the given array
  EXPECT_EQ(0, table_->count);
}

TEST_F(ConduitTableTest, CreatorIdListArguments) {
  MakeConduit("Component0", "abcd");
  MakeConduit("Component1", "efgh");
  CreatorListRecord list[2];
  int32_t count = 2;
  EXPECT_EQ(ERR_INVALID_POINTER, VkGetCreatorIDList(nullptr, &count));
  EXPECT_EQ(ERR_INVALID_POINTER, VkGetCreatorIDList(nullptr, nullptr));
  EXPECT_EQ(ERR_BUFFER_TOO_SMALL, VkGetCreatorIDList(list, nullptr));
  EXPECT_EQ(2, count);

  for (int32_t capacity : {1, 0, -1}) {
    std::memset(list, 'Z', sizeof list);
    count = capacity;
    EXPECT_EQ(ERR_BUFFER_TOO_SMALL, VkGetCreatorIDList(list, &count)) << capacity;
    EXPECT_EQ(2, count);
    EXPECT_EQ('Z', list[0].creatorText[0]) << "the list stays unwritten";
  }
}

TEST_F(ConduitTableTest, ListLeavesTheGlobalTableAndATextlessCreatorAlone) {
  ASSERT_NE(nullptr, conduits::table);
  MakeConduit("Component0", "abcd");
  VkGetConduitCount();
  std::vector<char> before(sizeof *conduits::table);
  std::memcpy(before.data(), conduits::table, before.size());

  // A creator with a zero byte is a conduit but has no text form.
  ASSERT_EQ(store::STORE_OK, store::WriteDword("Component1", "Creator", 0x61006263));
  CreatorListRecord list[2];
  std::memset(list, 'Z', sizeof list);
  int32_t count = 2;
  ASSERT_EQ(0, VkGetCreatorIDList(list, &count));
  EXPECT_EQ(2, count);
  EXPECT_STREQ("abcd", list[0].creatorText);
  EXPECT_EQ(0, std::memcmp(list[1].creatorText, "ZZZZZZZZ", 8));
  EXPECT_EQ(0, list[1].kind);
  EXPECT_EQ(0, std::memcmp(before.data(), conduits::table, before.size()));
}

// The number a new key of a catalogue takes: the lowest of 0 to 99 that no
// key below the root carries after the catalogue's prefix (letter case
// ignored, the number read as far as its digits go, a key without digits
// carrying 0), whatever the key holds and wherever below it the key lies.
class FreeNumber : public testsupport::RegistryTest {};

TEST_F(FreeNumber, TheLowestNoKeyOfThePrefixCarries) {
  constexpr char kInstall[] = "Zentrel Manager\\InstallConduit";
  struct Case {
    const char *prefix;
    std::vector<std::string> keys;
    int32_t number;
  } cases[] = {
      {"Component", {}, 0},  // no root at all
      {"Component", {"Zentrel Manager"}, 0},
      {"Component", {"Component0", "Component1", "Component3", "Application0"}, 2},
      {"Component", {"ComponentX"}, 1},  // no digits: 0
      {"Component", {"component0", "COMPONENT1", "Component 2", "component4"}, 3},
      {"Component", {"Comp", "Component-1", "Component100", "Other\\Component0"}, 0},
      {"Component", {"Component0", "Component0\\Component1"}, 1},  // the number ends at the first non-digit
      {"Component", {"Component1", "Zentrel Manager\\Deep\\Component0"}, 0},
      {"Application", {"Application0", "Application1", "Application2", "Component3"}, 3},
      {"Application", {"Applications"}, 1},
      {"UiModule", {"UiModule0", "UiModule2"}, 1},
      {"UiModule", {"uimodule0"}, 1},
      {"UiModule", {"UiModule0\\Sub", "UiModuleX", "UiModule1x"}, 2},
      {"UiModule", {"UiModule-1", "UiModule100", "Other\\UiModule0", "UiModul1"}, 0},
      {kInstall, {}, 0},
      {kInstall, {"Zentrel Manager\\InstallConduit"}, 1},
      {kInstall, {"Zentrel Manager\\InstallConduitX"}, 1},
      {kInstall,
       {"Zentrel Manager\\InstallConduit0", "Zentrel Manager\\InstallConduit1",
        "Zentrel Manager\\InstallConduit3\\Extra"},
       2},
      {kInstall,
       {"Zentrel Manager\\InstallConduit0", "Zentrel Manager\\InstallConduit07",
        "zentrel manager\\installconduit1", "Zentrel Manager\\InstallConduit 2",
        "Zentrel Manager\\InstallConduit+3", "Zentrel Manager\\InstallConduit4x"},
       5},
      {kInstall,
       {"Zentrel Manager\\InstallConduit-1", "Zentrel Manager\\InstallConduit100", "Other\\InstallConduit0",
        "InstallConduit0"},
       0},
  };
  for (const Case &c : cases) {
    testsupport::CleanRegistry();
    std::string keys;
    for (const std::string &key : c.keys) {
      testsupport::MakeKey(key);
      keys += key + " ";
    }
    EXPECT_EQ(c.number, ConduitTable::FreeNumber(TextBuffer(c.prefix))) << c.prefix << ": " << keys;
  }
}

// Each catalogue's install numbers the keys of its own prefix alone.
TEST_F(FreeNumber, EachCatalogueNumbersItsOwnPrefix) {
  for (const char *key : {"Component0", "Application0", "Application1", "UiModule0", "UiModule1", "UiModule2",
                          "Zentrel Manager\\InstallConduit0", "Zentrel Manager\\InstallConduit1",
                          "Zentrel Manager\\InstallConduit2", "Zentrel Manager\\InstallConduit3"})
    testsupport::MakeKey(key);
  struct Row {
    const char *catalogue;
    int32_t (*install)();
    const char *key, *value;
    uint32_t creator;
  } rows[] = {
      {"conduit component", [] { return VkInstallCreator("aaaa", 0); }, "Component1", "Creator",
       CreatorOf("aaaa")},
      {"conduit application", [] { return VkInstallCreator("bbbb", 1); }, "Application2", "Creator",
       CreatorOf("bbbb")},
      {"UI module", [] { return UiInstallCreator("cccc"); }, "UiModule3", "Creator", CreatorOf("cccc")},
      {"install conduit", [] { return ImRegisterID(77); }, "Zentrel Manager\\InstallConduit4", "CreatorID",
       77},
  };
  for (const Row &row : rows) {
    ASSERT_EQ(0, row.install()) << row.catalogue;
    uint32_t written = 0;
    EXPECT_EQ(store::STORE_OK, store::ReadDword(row.key, row.value, &written, 0)) << row.catalogue;
    EXPECT_EQ(row.creator, written) << row.catalogue;
  }
}

}  // namespace
