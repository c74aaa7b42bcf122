// Install conduits: which keys the table takes, the number a registration
// takes, the nineteen functions with their checks, and their failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/velkor.h"
#include "install/install_conduits.h"
#include "platform/faults.h"
#include "store/store.h"
#include "support/conduit_records.h"
#include "support/registry_fixture.h"
#include "support/registry_keys.h"

namespace {

using testsupport::MakeKey;
using testsupport::RegistryListing;
using testsupport::StoredText;

// Paths of the numbers 0, 1 and 2, which registrations in an empty hive take in this order. The
// tests read values at these paths through the store, so a result does not rest on the library's
// own getters alone.
const char kKey0[] = "Zentrel Manager\\InstallConduit0";
const char kKey1[] = "Zentrel Manager\\InstallConduit1";
const char kKey2[] = "Zentrel Manager\\InstallConduit2";

// Writes the ID straight through the store, past the checks of the Im functions. That is how a
// test gets an ID of 0, one ID under two keys, or a key name that no registration would choose.
void MakeInstallKey(const std::string &section, uint32_t id) {
  ASSERT_EQ(store::STORE_OK, store::WriteDword(section.c_str(), "CreatorID", id)) << section;
}

// A number value of section, or 0xDEAD when it has none.
uint32_t WordAt(const char *section, const char *name) {
  // 0xDEAD is both the preset and the default handed over, and the result code is dropped, so no
  // test may store 0xDEAD as a real value.
  uint32_t value = 0xDEAD;
  store::ReadDword(section, name, &value, 0xDEAD);
  return value;
}

// A record that registers as it stands when id is not 0 and free: each text is shorter than its
// field and has its terminator. Tests then spoil one field at a time.
InstallConduitRecord Record(uint32_t id, const char *name) {
  InstallConduitRecord record;
  std::memset(&record, 0x5A, sizeof record);  // bytes behind each text are not read
  std::strcpy(record.directory, "C:\\Inst");
  std::strcpy(record.extensions, "prc;pdb");
  record.mask = 0x1234;
  std::strcpy(record.module, "inst.dll");
  record.creatorId = id;
  std::strcpy(record.name, name);
  return record;
}

// The tests count on an empty hive at their start: the first number expected is 0, and listings
// are compared whole.
class Install : public testsupport::RegistryTest {
 protected:
  // The table after a scan: "path=id" for each entry, in table order.
  static std::vector<std::string> Scanned() {
    // The table is shared by the whole process, so it is scanned anew here; the list then shows
    // the keys as they are now, not as an earlier call found them.
    install::table->Rescan();
    std::vector<std::string> listed;
    for (int32_t i = 0; i < install::table->count; ++i) {
      const catalogue::Entry &entry = install::table->entries[i];
      // An entry's position is its index in the table, the same number that FindByInstallId hands
      // out.
      EXPECT_EQ(i, entry.position);
      EXPECT_EQ(0, entry.kind);
      listed.push_back(std::string(entry.keyPath) + "=" + std::to_string(entry.creator));
    }
    return listed;
  }
  // An ASSERT that fails leaves the test body before its own Reset; without this one, the fault
  // would stay armed for the next test.
  void TearDown() override { faults::Reset(); }
};

// A key is taken when its path below the root starts with the prefix, in whatever depth, and its
// ID reads as a number other than 0. The keys here each break or stretch one part of that rule.
TEST_F(Install, ScanTakesKeysByPrefixAndNonZeroId) {
  EXPECT_TRUE(Scanned().empty());  // no root at all
  // The bare prefix is enough; no number has to follow it.
  MakeInstallKey("Zentrel Manager\\InstallConduit", 5);
  MakeInstallKey("Zentrel Manager\\InstallConduit3", 7);
  // "Extra" has no prefix in its own name, but its path below the root starts with that of its
  // parent, so it counts as an entry of its own.
  MakeInstallKey("Zentrel Manager\\InstallConduit3\\Extra", 8);
  MakeInstallKey("Zentrel Manager\\InstallConduit4", 0);
  MakeKey("Zentrel Manager\\InstallConduit6");
  // One letter short of the prefix, so it is left out in spite of its ID.
  MakeInstallKey("Zentrel Manager\\InstallConduiX", 9);
  MakeInstallKey("Zentrel Manager\\Other", 10);
  MakeInstallKey("InstallConduit1", 11);
  // An ID stored as decimal text is read as its number, 1234; the text "x" in the next key gives
  // no ID, so that key is passed over.
  ASSERT_EQ(store::STORE_OK, store::WriteString("Zentrel Manager\\InstallConduit7", "CreatorID", "1234"));
  ASSERT_EQ(store::STORE_OK, store::WriteString("Zentrel Manager\\InstallConduit8", "CreatorID", "x"));
  // Keys directly below the root come first and deeper ones after them, which puts
  // InstallConduit3\Extra behind InstallConduit7.
  std::vector<std::string> expected = {
      "Zentrel Manager\\InstallConduit=5", "Zentrel Manager\\InstallConduit3=7",
      "Zentrel Manager\\InstallConduit7=1234", "Zentrel Manager\\InstallConduit3\\Extra=8"};
  EXPECT_EQ(expected, Scanned());
  // A second scan replaces the entries of the first; were they added to, the list would hold
  // eight.
  EXPECT_EQ(expected, Scanned());  // the same again
  int32_t position = -1;
  // The entries are 5, 7, 1234 and 8, so 1234 stands at position 2. ID 9 belongs to the key
  // without the full prefix and is not found.
  EXPECT_EQ(0, install::FindByInstallId(*install::table, 1234, &position));
  EXPECT_EQ(2, position);
  EXPECT_EQ(ERR_NOT_FOUND, install::FindByInstallId(*install::table, 9, &position));
  EXPECT_EQ(ERR_INVALID_POINTER, install::FindByInstallId(*install::table, 5, nullptr));
  // With four entries, 3 is the last valid position and 4 the first one outside.
  EXPECT_EQ(0, install::CheckInstallPosition(*install::table, 3));
  EXPECT_EQ(ERR_INDEX_OUT_OF_RANGE, install::CheckInstallPosition(*install::table, 4));
}

// Two keys with one ID make one entry. Its path mixes the spellings because the root was made by
// the first call in small letters, and the second call found that same root without regard to
// case.
TEST_F(Install, LetterCaseAndTheLaterKeyOfOneId) {
  MakeInstallKey("zentrel manager\\installconduit1", 3);
  MakeInstallKey("Zentrel Manager\\InstallConduit2", 3);  // met later: its path
  EXPECT_EQ(std::vector<std::string>{"zentrel manager\\InstallConduit2=3"}, Scanned());
}

// The number is what follows the prefix, read as far as it is a number: "07" holds 7, " 2" holds
// 2, "+3" holds 3, "4x" holds 4, and nothing or "X" holds 0. In the sixth case 0, 1, 2, 3, 4 and 7
// are held, so 5 is the lowest free one. "-1" and "100" hold none that matters, and keys outside
// the root do not count.
TEST_F(Install, FreeNumberCountsEveryKeyWithThePrefix) {
  struct Case {
    std::vector<std::string> keys;
    int32_t number;
  } cases[] = {
      {{}, 0},  // no root
      {{"Zentrel Manager"}, 0},
      {{"Zentrel Manager\\InstallConduit"}, 1},
      {{"Zentrel Manager\\InstallConduitX"}, 1},
      {{"Zentrel Manager\\InstallConduit0", "Zentrel Manager\\InstallConduit1",
        "Zentrel Manager\\InstallConduit3\\Extra"},
       2},
      {{"Zentrel Manager\\InstallConduit0", "Zentrel Manager\\InstallConduit07",
        "zentrel manager\\installconduit1", "Zentrel Manager\\InstallConduit 2",
        "Zentrel Manager\\InstallConduit+3", "Zentrel Manager\\InstallConduit4x"},
       5},
      {{"Zentrel Manager\\InstallConduit-1", "Zentrel Manager\\InstallConduit100", "Other\\InstallConduit0",
        "InstallConduit0"},
       0},
  };
  for (const Case &c : cases) {
    // Keys of the case before would still hold their numbers.
    testsupport::CleanRegistry();
    std::string keys;
    for (const std::string &key : c.keys) {
      // These keys have no ID; a number is held by the key's name alone.
      MakeKey(key);
      keys += key + " ";
    }
    EXPECT_EQ(c.number, install::FindFreeInstallNumber()) << keys;
  }
}

// IDs 11, 12 and 13 take the numbers 0, 1 and 2. Removing 12 frees number 1 without moving 13, and
// the next registration, 14, fills the gap.
TEST_F(Install, NumbersAreTakenLowestFirstAndReused) {
  for (uint32_t id : {11u, 12u, 13u})
    ASSERT_EQ(0, ImRegisterID(id));
  EXPECT_EQ(11u, WordAt(kKey0, "CreatorID"));
  EXPECT_EQ(13u, WordAt(kKey2, "CreatorID"));
  ASSERT_EQ(0, ImUnregisterID(12));
  EXPECT_EQ(0xDEADu, WordAt(kKey1, "CreatorID"));
  EXPECT_EQ(13u, WordAt(kKey2, "CreatorID"));
  ASSERT_EQ(0, ImRegister(Record(14, "n")));
  EXPECT_EQ(14u, WordAt(kKey1, "CreatorID"));
  // A key without an ID still holds its number.
  MakeKey("Zentrel Manager\\InstallConduit3");
  // Numbers 0 to 3 are held now, the last by a key that is no install conduit, so 15 goes to 4.
  ASSERT_EQ(0, ImRegisterID(15));
  EXPECT_EQ(15u, WordAt("Zentrel Manager\\InstallConduit4", "CreatorID"));
}

TEST_F(Install, RegisterWritesTheRecordAndReadsBack) {
  InstallConduitRecord record = Record(0x61626364, "Installer");
  ASSERT_EQ(0, ImRegister(record));
  EXPECT_EQ(0x61626364u, WordAt(kKey0, "CreatorID"));
  EXPECT_EQ("C:\\Inst", StoredText(kKey0, "Directory"));
  EXPECT_EQ("prc;pdb", StoredText(kKey0, "Extensions"));
  EXPECT_EQ("inst.dll", StoredText(kKey0, "Module"));
  EXPECT_EQ("Installer", StoredText(kKey0, "Name"));
  EXPECT_EQ(0x1234u, WordAt(kKey0, "Mask"));
  // The record has no field for this value, so a registration leaves it unwritten until its setter
  // is called.
  EXPECT_EQ(0xDEADu, WordAt(kKey0, "Prerequisites"));

  // Each setter and its getter on the same value.
  using TextSetter = int32_t(VELKOR_API *)(uint32_t, const char *);
  using TextGetter = int32_t(VELKOR_API *)(uint32_t, char *, int32_t *);
  const struct {
    TextSetter set;
    TextGetter get;
    const char *valueName;
  } texts[] = {{ImSetDirectory, ImGetDirectory, "Directory"},
               {ImSetExtension, ImGetExtension, "Extensions"},
               {ImSetModule, ImGetModule, "Module"},
               {ImSetName, ImGetName, "Name"}};
  for (const auto &t : texts) {
    // The text differs from the registered one, so a setter that did nothing would be noticed.
    const std::string text = std::string("new ") + t.valueName;
    ASSERT_EQ(0, t.set(0x61626364, text.c_str())) << t.valueName;
    EXPECT_EQ(text, StoredText(kKey0, t.valueName));
    char buffer[64];
    int32_t size = sizeof buffer;
    ASSERT_EQ(0, t.get(0x61626364, buffer, &size)) << t.valueName;
    EXPECT_EQ(text, buffer);
    // The size handed back counts the terminator: "new Name" has 8 characters and gives 9.
    EXPECT_EQ(static_cast<int32_t>(text.size()) + 1, size);
  }
  ASSERT_EQ(0, ImSetString(0x61626364, "Own", "mine"));
  char buffer[16];
  int32_t size = sizeof buffer;
  ASSERT_EQ(0, ImGetString(0x61626364, "Own", buffer, &size, nullptr));
  EXPECT_STREQ("mine", buffer);

  using WordSetter = int32_t(VELKOR_API *)(uint32_t, uint32_t);
  using WordGetter = int32_t(VELKOR_API *)(uint32_t, uint32_t *);
  const struct {
    WordSetter set;
    WordGetter get;
    const char *valueName;
  } words[] = {{ImSetMask, ImGetMask, "Mask"}, {ImSetPrerequisites, ImGetPrerequisites, "Prerequisites"}};
  for (const auto &w : words) {
    ASSERT_EQ(0, w.set(0x61626364, 77)) << w.valueName;
    EXPECT_EQ(77u, WordAt(kKey0, w.valueName));
    uint32_t value = 0;
    ASSERT_EQ(0, w.get(0x61626364, &value));
    EXPECT_EQ(77u, value);
    // The typed functions and those by name work on the same stored value, so 78 replaces the 77
    // just set.
    ASSERT_EQ(0, ImSetDWord(0x61626364, w.valueName, 78));  // the same value by name
    ASSERT_EQ(0, ImGetDWord(0x61626364, w.valueName, &value, 0));
    EXPECT_EQ(78u, value);
  }
}

// A missing number is no error: the getter succeeds with 0xFFFFFFFF, or with the caller's default
// in ImGetDWord. A missing text without a default is one, reported as ERR_INVALID_POINTER, the
// same code as for a null argument.
TEST_F(Install, RegistrationByIdAloneHasNoOtherValues) {
  ASSERT_EQ(0, ImRegisterID(42));
  uint32_t value = 0;
  EXPECT_EQ(0, ImGetMask(42, &value));
  EXPECT_EQ(0xFFFFFFFFu, value);
  // Cleared, or the 0xFFFFFFFF of the call before would let a getter pass that wrote nothing.
  value = 0;
  EXPECT_EQ(0, ImGetPrerequisites(42, &value));
  EXPECT_EQ(0xFFFFFFFFu, value);
  EXPECT_EQ(0, ImGetDWord(42, "Missing", &value, 9));
  EXPECT_EQ(9u, value);
  char buffer[8] = "keep";
  int32_t size = sizeof buffer;
  EXPECT_EQ(ERR_INVALID_POINTER, ImGetName(42, buffer, &size));
  EXPECT_EQ(ERR_INVALID_POINTER, ImGetString(42, "Missing", buffer, &size, nullptr));
}

TEST_F(Install, AnIdInUseIsNotRegisteredAgain) {
  ASSERT_EQ(0, ImRegister(Record(5, "first")));
  const std::vector<std::string> before = RegistryListing();
  EXPECT_EQ(ERR_INSTALL_ID_IN_USE, ImRegister(Record(5, "second")));
  EXPECT_EQ(ERR_INSTALL_ID_IN_USE, ImRegisterID(5));
  EXPECT_EQ(before, RegistryListing());
  // The listing shows only paths and value counts, so an overwritten text would not appear in it;
  // the name is read separately.
  EXPECT_EQ("first", StoredText(kKey0, "Name"));
}

// The size goes in as the buffer's capacity and comes out as the size needed, terminator included,
// on success and on ERR_BUFFER_TOO_SMALL alike. "abcdef" needs 7: a capacity of 6 fails and still
// reports 7, so a caller can try again with that.
TEST_F(Install, TextGettersFollowTheBufferProtocol) {
  ASSERT_EQ(0, ImRegister(Record(5, "abcdef")));
  struct Case {
    int32_t capacity, result, size;
  } cases[] = {{7, 0, 7}, {6, ERR_BUFFER_TOO_SMALL, 7}, {0, ERR_BUFFER_TOO_SMALL, 7}, {100, 0, 7}};
  for (const Case &c : cases) {
    char buffer[100];
    int32_t size = c.capacity;
    EXPECT_EQ(c.result, ImGetName(5, buffer, &size)) << c.capacity;
    EXPECT_EQ(c.size, size) << c.capacity;
    if (c.result == 0) {
      EXPECT_STREQ("abcdef", buffer);
    }
  }
  // The default of ImGetString for a missing value, with its size.
  char buffer[8];
  // The default is held to the same rule as a stored text: "abc" fits in 4 bytes, and 3 are too
  // few.
  int32_t size = 4;
  EXPECT_EQ(0, ImGetString(5, "Missing", buffer, &size, "abc"));
  EXPECT_STREQ("abc", buffer);
  EXPECT_EQ(4, size);
  size = 3;
  EXPECT_EQ(ERR_BUFFER_TOO_SMALL, ImGetString(5, "Missing", buffer, &size, "abc"));
  EXPECT_EQ(4, size);
}

// Many calls have two faults at once, and the code returned shows which check comes first.
// ImGetName tests the ID for 0, then the buffer, then the size, and looks the ID up last;
// ImGetString tests its pointers before the ID. ImSetDWord tests for ID 0, then the name, then
// looks up.
TEST_F(Install, EveryFunctionChecksInItsOrder) {
  ASSERT_EQ(0, ImRegisterID(5));
  const uint32_t kAbsent = 6;
  char buffer[32];
  int32_t size = sizeof buffer;
  uint32_t word = 0;
  // The calls run in the order written while the array is being filled; the loop below only
  // compares, and goes on after a mismatch.
  const struct {
    const char *call;
    int32_t result;
    int32_t expected;
  } cases[] = {
      {"ImRegister 0", ImRegister(Record(0, "n")), ERR_INVALID_INSTALL_ID},
      {"ImRegisterID 0", ImRegisterID(0), ERR_INVALID_INSTALL_ID},
      {"ImUnregisterID 0", ImUnregisterID(0), ERR_INVALID_INSTALL_ID},
      {"ImUnregisterID absent", ImUnregisterID(kAbsent), ERR_NOT_FOUND},
      {"ImSetName 0", ImSetName(0, "x"), ERR_INVALID_INSTALL_ID},
      {"ImSetName absent", ImSetName(kAbsent, "x"), ERR_NOT_FOUND},
      {"ImSetName null", ImSetName(5, nullptr), ERR_INVALID_POINTER},
      {"ImSetMask absent", ImSetMask(kAbsent, 1), ERR_NOT_FOUND},
      {"ImSetDWord 0 null", ImSetDWord(0, nullptr, 1), ERR_INVALID_INSTALL_ID},
      {"ImSetDWord absent null", ImSetDWord(kAbsent, nullptr, 1), ERR_INVALID_POINTER},
      {"ImSetDWord empty", ImSetDWord(5, "", 1), ERR_INVALID_VALUE_NAME},
      {"ImSetString absent null", ImSetString(kAbsent, nullptr, "x"), ERR_INVALID_POINTER},
      {"ImSetString absent", ImSetString(kAbsent, "v", "x"), ERR_NOT_FOUND},
      {"ImSetString null text", ImSetString(5, "v", nullptr), ERR_INVALID_POINTER},
      {"ImSetString long name", ImSetString(5, std::string(261, 'n').c_str(), "x"), ERR_INVALID_VALUE_NAME},
      {"ImGetName 0 null", ImGetName(0, nullptr, nullptr), ERR_INVALID_INSTALL_ID},
      {"ImGetName absent null buffer", ImGetName(kAbsent, nullptr, &size), ERR_INVALID_POINTER},
      {"ImGetName absent null size", ImGetName(kAbsent, buffer, nullptr), ERR_BUFFER_TOO_SMALL},
      {"ImGetName absent", ImGetName(kAbsent, buffer, &size), ERR_NOT_FOUND},
      {"ImGetDirectory null size", ImGetDirectory(kAbsent, buffer, nullptr), ERR_BUFFER_TOO_SMALL},
      {"ImGetModule null buffer", ImGetModule(kAbsent, nullptr, &size), ERR_INVALID_POINTER},
      {"ImGetExtension 0 null", ImGetExtension(0, nullptr, nullptr), ERR_INVALID_INSTALL_ID},
      {"ImGetExtension null size", ImGetExtension(kAbsent, buffer, nullptr), ERR_BUFFER_TOO_SMALL},
      {"ImGetExtension absent", ImGetExtension(kAbsent, buffer, &size), ERR_NOT_FOUND},
      {"ImGetString 0 null name", ImGetString(0, nullptr, buffer, &size, nullptr), ERR_INVALID_POINTER},
      {"ImGetString 0 null size", ImGetString(0, "v", buffer, nullptr, nullptr), ERR_INVALID_POINTER},
      {"ImGetString 0 null buffer", ImGetString(0, "v", nullptr, &size, nullptr), ERR_INVALID_POINTER},
      {"ImGetString 0", ImGetString(0, "v", buffer, &size, nullptr), ERR_INVALID_INSTALL_ID},
      {"ImGetString absent", ImGetString(kAbsent, "v", buffer, &size, "d"), ERR_NOT_FOUND},
      {"ImGetMask 0 null", ImGetMask(0, nullptr), ERR_INVALID_INSTALL_ID},
      {"ImGetMask absent null", ImGetMask(kAbsent, nullptr), ERR_INVALID_POINTER},
      {"ImGetPrerequisites absent", ImGetPrerequisites(kAbsent, &word), ERR_NOT_FOUND},
      {"ImGetDWord 0 null word", ImGetDWord(0, "v", nullptr, 0), ERR_INVALID_POINTER},
      {"ImGetDWord 0 null name", ImGetDWord(0, nullptr, &word, 0), ERR_INVALID_POINTER},
      {"ImGetDWord 0", ImGetDWord(0, "v", &word, 0), ERR_INVALID_INSTALL_ID},
      {"ImGetDWord absent", ImGetDWord(kAbsent, "v", &word, 0), ERR_NOT_FOUND},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.expected, c.result) << c.call;
  // None of them wrote anything.
  EXPECT_EQ(std::vector<std::string>({"Zentrel Manager (0)", "Zentrel Manager\\InstallConduit0 (1)"}),
            RegistryListing());
}

// A setter does not turn a value into the other type: it fails and the old value stays. Reading is
// looser in one direction only, since decimal text passes as a number but a number does not pass
// as text.
TEST_F(Install, ValuesOfTheOtherTypeAreLeftAlone) {
  ASSERT_EQ(0, ImRegisterID(5));
  ASSERT_EQ(store::STORE_OK, store::WriteString(kKey0, "Mask", "text"));
  EXPECT_EQ(ERR_REGISTRY_ACCESS, ImSetMask(5, 1));
  EXPECT_EQ("text", StoredText(kKey0, "Mask"));
  ASSERT_EQ(store::STORE_OK, store::WriteString(kKey0, "Prerequisites", "12"));
  uint32_t value = 0;
  EXPECT_EQ(0, ImGetPrerequisites(5, &value));  // a decimal text reads as its number
  EXPECT_EQ(12u, value);
  ASSERT_EQ(store::STORE_OK, store::WriteDword(kKey0, "Name", 1));
  char buffer[8];
  int32_t size = sizeof buffer;
  EXPECT_EQ(ERR_REGISTRY_ACCESS, ImGetName(5, buffer, &size));
  EXPECT_EQ(ERR_REGISTRY_ACCESS, ImSetName(5, "x"));
}

TEST_F(Install, UnregisterRemovesTheKeyWithEverythingBelowIt) {
  ASSERT_EQ(0, ImRegisterID(5));
  ASSERT_EQ(0, ImRegisterID(6));
  ASSERT_EQ(0, ImSetString(5, "Own", "x"));
  MakeKey(std::string(kKey0) + "\\Below\\Deeper");
  ASSERT_EQ(0, ImUnregisterID(5));
  // The key left is that of ID 6, still under number 1 with its one value; the root stays as well.
  EXPECT_EQ(std::vector<std::string>({"Zentrel Manager (0)", "Zentrel Manager\\InstallConduit1 (1)"}),
            RegistryListing());
  EXPECT_EQ(ERR_NOT_FOUND, ImUnregisterID(5));
}

// The offsets and widths follow the record's layout: extensions end at 320 and module at 580, each
// followed by four bytes before the next text. No case touches the ID or another text.
TEST_F(Install, ATextWithoutItsTerminatorIsRefusedBeforeAnyWrite) {
  MakeKey("Zentrel Manager");
  const struct {
    const char *field;
    size_t offset, width;
  } cases[] = {{"directory", 0, 64}, {"extensions", 64, 256}, {"module", 324, 256}, {"name", 584, 256}};
  const std::vector<std::string> before = RegistryListing();
  for (const auto &c : cases) {
    InstallConduitRecord record = Record(5, "n");
    // With "directory" overwritten, the next terminator lies in the following field, so the search
    // for one has to end at the field's own width.
    std::memset(reinterpret_cast<char *>(&record) + c.offset, 'x', c.width);
    EXPECT_EQ(ERR_UNABLE_TO_INSTALL, ImRegister(record)) << c.field;
    EXPECT_EQ(before, RegistryListing()) << c.field;
  }
  // A text that fills its field up to the last byte is taken.
  InstallConduitRecord record = Record(5, "n");
  // 63 characters and the terminator make up the 64 bytes of the field.
  std::memset(record.directory, 'd', 63);
  record.directory[63] = '\0';
  ASSERT_EQ(0, ImRegister(record));
  EXPECT_EQ(std::string(63, 'd'), StoredText(kKey0, "Directory"));
}

TEST_F(Install, AFullTableTakesNoMoreRegistrations) {
  // A hundred registrations use up the table's entries and the numbers 0 to 99 together.
  for (uint32_t id = 1; id <= 100; ++id)
    ASSERT_EQ(0, ImRegisterID(id)) << id;
  const std::vector<std::string> before = RegistryListing();
  EXPECT_EQ(ERR_UNABLE_TO_INSTALL, ImRegisterID(101));
  EXPECT_EQ(ERR_UNABLE_TO_INSTALL, ImRegister(Record(101, "n")));
  // The ID is looked up before room is, so a known ID is still reported as in use when the table
  // is full.
  EXPECT_EQ(ERR_INSTALL_ID_IN_USE, ImRegisterID(100));
  EXPECT_EQ(before, RegistryListing());
  // A 101st key written by hand: its ID is not registered a second time.
  MakeInstallKey("Zentrel Manager\\InstallConduitZ", 500);
  // The scan stops at 100 entries and may not have met this key, so 500 cannot be relied on to
  // show as in use; the full table refuses it all the same.
  EXPECT_EQ(ERR_UNABLE_TO_INSTALL, ImRegisterID(500));
  EXPECT_EQ(100, (Scanned().size()));

  // All numbers taken by keys that are no install conduits.
  testsupport::CleanRegistry();
  // Here the table is empty, as none of these keys has an ID, and it is the lack of a free number
  // alone that refuses the registration.
  for (int n = 0; n < 100; ++n)
    MakeKey("Zentrel Manager\\InstallConduit" + std::to_string(n));
  const std::vector<std::string> taken = RegistryListing();
  EXPECT_EQ(ERR_UNABLE_TO_INSTALL, ImRegisterID(7));
  EXPECT_EQ(taken, RegistryListing());
}

TEST_F(Install, AnEntryWithoutItsPathActsOnNoOtherKey) {
  // A qualifying key whose path of 257 characters does not fit an entry.
  const std::string longPath = std::string(kKey0) + "\\" + std::string(225, 'p');
  // The part up to the prefix and its number has 31 characters; with the backslash and 225 more
  // that makes 257. The store takes such a path, the entry does not.
  MakeInstallKey(longPath, 9);
  ASSERT_EQ(1u, Scanned().size());
  const std::vector<std::string> before = RegistryListing();
  // ID 9 is in the table, so the answer is not ERR_NOT_FOUND. The call has to stop there: a
  // shortened path would name some other key, which would then be changed, read or deleted.
  EXPECT_EQ(ERR_REGISTRY_ACCESS, ImSetName(9, "x"));
  char buffer[16];
  int32_t size = sizeof buffer;
  EXPECT_EQ(ERR_REGISTRY_ACCESS, ImGetName(9, buffer, &size));
  EXPECT_EQ(ERR_UNABLE_TO_DELETE, ImUnregisterID(9));
  EXPECT_EQ(before, RegistryListing());
  EXPECT_EQ(9u, WordAt(longPath.c_str(), "CreatorID"));
}

TEST_F(Install, FailedWritesAndDeletions) {
  MakeKey("Zentrel Manager");
  // The ID cannot be written: -1020 and no key.
  faults::FailNth(faults::Op::KeySetValue, 1);
  EXPECT_EQ(ERR_UNABLE_TO_WRITE_ID, ImRegisterID(5));
  faults::Reset();
  EXPECT_EQ(std::vector<std::string>{"Zentrel Manager (1)"}, RegistryListing());

  // "Module", the third write, fails, and then "CreatorID", the last: each
  // time the key is taken away again, and the ID stays free.
  for (int nth : {3, 6}) {
    // ImRegister writes six values with the ID last, and a scan passes over a key without an ID,
    // so a half-written registration is never taken for a conduit. At 3 two values are already
    // stored, at 6 five, and the key has to go with them.
    faults::FailNth(faults::Op::KeySetValue, nth);
    EXPECT_EQ(ERR_REGISTRY_ACCESS, ImRegister(Record(6, "n"))) << nth;
    faults::Reset();
    EXPECT_EQ(std::vector<std::string>{"Zentrel Manager (1)"}, RegistryListing()) << nth;
  }
  ASSERT_EQ(0, ImRegister(Record(6, "n")));
  // Number 0 again: the failed attempts left neither the ID nor the number occupied.
  EXPECT_EQ(6u, WordAt(kKey0, "CreatorID"));
  EXPECT_EQ(ERR_INSTALL_ID_IN_USE, ImRegister(Record(6, "n")));

  // The key cannot be deleted.
  faults::FailFrom(faults::Op::KeyDeleteSubkey, 1);
  EXPECT_EQ(ERR_UNABLE_TO_DELETE, ImUnregisterID(6));
  faults::Reset();

  // The walk of the number search fails: nothing is written.
  const std::vector<std::string> before = RegistryListing();
  // Without a complete walk a free number cannot be known, so the registration fails and does not
  // guess one that may be held.
  faults::FailFrom(faults::Op::KeyEnumSubkey, 1);
  EXPECT_EQ(ERR_REGISTRY_ACCESS, ImRegisterID(7));
  faults::Reset();
  EXPECT_EQ(before, RegistryListing());
}

}  // namespace
