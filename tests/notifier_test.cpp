// The notifier list: registration and its numbering, lookups by module and
// by position, renaming, removal, and the values shared with the numbered
// notifier setting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/velkor.h"
#include "notifiers/notifier_list.h"
#include "platform/faults.h"
#include "store/store.h"
#include "support/code_page_932.h"
#include "support/registry_fixture.h"
#include "support/registry_keys.h"

namespace {

// Exercises the notifier list, which is built from text values of the manager's key whose names
// contain "notifier" in any letter case. Tests change the list through the Nm functions, the
// numbered Vk setting or the store, then check it by module, by position and by the stored values.
// A value's number, taken from its name, and its position in the list are separate things, and
// several tests depend on the difference. Fault tests make registry operations fail and check that
// the results and the remaining values agree.
constexpr char kManager[] = "Zentrel Manager";

class Notifiers : public testsupport::RegistryTest {};

std::string ManagerText(const char *valueName) {
  return testsupport::StoredText(kManager, valueName);
}

// The value names of the manager's key, in the registry's order.
std::vector<std::string> ManagerValues() {
  std::vector<std::string> names;
  int32_t count = 0;
  // A missing key and a key without values both give an empty list. The 300-byte buffer has room
  // for the longest value name used here, 259 characters.
  if (store::CountValues(kManager, &count) != store::STORE_OK)
    return names;
  for (int32_t i = 0; i < count; ++i) {
    char name[300];
    int32_t size = sizeof name;
    if (store::ValueNameByIndex(kManager, i, name, &size) == store::STORE_OK)
      names.push_back(name);
  }
  return names;
}

// Goes around NmRegister, so a test can store names and texts that a registration would not
// produce.
void SetText(const std::string &valueName, const std::string &text) {
  ASSERT_EQ(store::STORE_OK, store::WriteString(kManager, valueName.c_str(), text.c_str())) << valueName;
}

// Starts at -1 so that a count that was not set cannot be mistaken for an empty list.
int32_t Count() {
  int32_t count = -1;
  EXPECT_EQ(0, NmGetCount(&count));
  return count;
}

std::string ModuleAt(int32_t position) {
  char buffer[300] = {};
  int32_t size = sizeof buffer;
  if (NmGetByIndex(position, buffer, &size) != 0)
    return "<none>";
  return buffer;
}

// The first round has no key at all. The second has a key with a COM port setting and "Notify",
// which falls short of "notifier"; both rounds must look equally empty.
TEST_F(Notifiers, NoneWithoutQualifyingValues) {
  for (bool withKey : {false, true}) {
    if (withKey) {
      ASSERT_EQ(0, VkSetComPort(0, "COM1"));
      SetText("Notify", "a.dll");
    }
    EXPECT_EQ(0, Count());
    EXPECT_EQ(ERR_NOTIFIER_NOT_FOUND, NmFind("a.dll"));
    EXPECT_EQ(ERR_INDEX_OUT_OF_RANGE, NmRenameByIndex(0, "a.dll"));
    char buffer[8];
    int32_t size = sizeof buffer;
    EXPECT_EQ(ERR_INDEX_OUT_OF_RANGE, NmGetByIndex(0, buffer, &size));
  }
}

// Modules are compared as whole texts without regard to letter case, and no path is stripped, so
// "a.dll" and "C:\Tools\a.dll" can stand side by side.
TEST_F(Notifiers, RegisterFindReadAndUnregister) {
  EXPECT_EQ(0, NmRegister("a.dll"));
  EXPECT_EQ(ERR_NOTIFIER_ALREADY_REGISTERED, NmRegister("a.dll"));
  EXPECT_EQ(ERR_NOTIFIER_ALREADY_REGISTERED, NmRegister("A.DLL"));
  EXPECT_EQ(0, NmRegister("C:\\Tools\\a.dll"));  // a path is another name
  EXPECT_EQ(std::vector<std::string>({"notifier0", "notifier1"}), ManagerValues());
  EXPECT_EQ("a.dll", ManagerText("notifier0"));
  EXPECT_EQ(2, Count());
  EXPECT_EQ(0, NmFind("A.dll"));
  EXPECT_EQ(1, NmFind("c:\\tools\\A.DLL"));
  EXPECT_EQ("C:\\Tools\\a.dll", ModuleAt(1));

  EXPECT_EQ(0, NmUnregister("A.DLL"));
  EXPECT_EQ(ERR_NOTIFIER_NOT_FOUND, NmUnregister("a.dll"));
  EXPECT_EQ(0, NmUnregister("C:\\Tools\\a.dll"));
  // The key goes with its last value.
  EXPECT_TRUE(testsupport::RegistryListing().empty());

  // Other settings keep the key.
  ASSERT_EQ(0, VkSetBackupConduit("backup.dll"));
  // The backup setting is still in the key when the last notifier goes, so the key must survive.
  ASSERT_EQ(0, NmRegister("b.dll"));
  ASSERT_EQ(0, NmUnregister("b.dll"));
  EXPECT_EQ(std::vector<std::string>({"BackupConduit"}), ManagerValues());
}

// Where a call has two faults, the result shows which check runs first. NmRenameByIndex checks for
// a null or empty name, then the position, then the length. For reading, the pointers come before
// the position. With one notifier registered, position 1 is the first one out of range.
TEST_F(Notifiers, ErrorsInTheirOrder) {
  ASSERT_EQ(0, NmRegister("a.dll"));
  const std::string longName(256, 'n');
  const std::string longest(255, 'm');
  char buffer[8] = "zz";
  int32_t size = sizeof buffer;
  struct Case {
    const char *what;
    int32_t expected, got;
  } cases[] = {
      {"register null", ERR_INVALID_POINTER, NmRegister(nullptr)},
      {"register known, case ignored", ERR_NOTIFIER_ALREADY_REGISTERED, NmRegister("A.Dll")},
      {"register 256 characters", ERR_NAME_TOO_LONG, NmRegister(longName.c_str())},
      {"unregister null", ERR_INVALID_POINTER, NmUnregister(nullptr)},
      {"unregister unknown", ERR_NOTIFIER_NOT_FOUND, NmUnregister("b.dll")},
      {"count null", ERR_INVALID_POINTER, NmGetCount(nullptr)},
      {"find null", ERR_INVALID_POINTER, NmFind(nullptr)},
      {"find unknown", ERR_NOTIFIER_NOT_FOUND, NmFind("a")},
      {"read null buffer, bad position", ERR_INVALID_POINTER, NmGetByIndex(5, nullptr, &size)},
      {"read null size, bad position", ERR_INVALID_POINTER, NmGetByIndex(5, buffer, nullptr)},
      {"read below 0", ERR_INDEX_OUT_OF_RANGE, NmGetByIndex(-1, buffer, &size)},
      {"read at the count", ERR_INDEX_OUT_OF_RANGE, NmGetByIndex(1, buffer, &size)},
      {"rename null, bad position", ERR_INVALID_POINTER, NmRenameByIndex(5, nullptr)},
      {"rename empty, bad position", ERR_INVALID_POINTER, NmRenameByIndex(5, "")},
      {"rename 256 characters, bad position", ERR_INDEX_OUT_OF_RANGE, NmRenameByIndex(1, longName.c_str())},
      {"rename 256 characters", ERR_NAME_TOO_LONG, NmRenameByIndex(0, longName.c_str())},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.expected, c.got) << c.what;
  // None of the refused reads may have touched the buffer, and none of the refused changes the
  // stored value.
  EXPECT_STREQ("zz", buffer);
  EXPECT_EQ(std::vector<std::string>({"notifier0"}), ManagerValues());
  EXPECT_EQ("a.dll", ManagerText("notifier0"));

  // 255 characters are registered and read back whole.
  EXPECT_EQ(0, NmRegister(longest.c_str()));
  EXPECT_EQ(longest, ModuleAt(1));
}

TEST_F(Notifiers, PointersAreCheckedBeforeAnyScan) {
  ASSERT_EQ(0, NmRegister("a.dll"));
  // Clears the call counter after the registration, so the count of 0 below covers just the three
  // refused calls.
  faults::Reset();
  int32_t size = 8;
  char buffer[8];
  EXPECT_EQ(ERR_INVALID_POINTER, NmGetByIndex(0, nullptr, &size));
  EXPECT_EQ(ERR_INVALID_POINTER, NmGetByIndex(0, buffer, nullptr));
  EXPECT_EQ(ERR_INVALID_POINTER, NmRenameByIndex(0, ""));
  EXPECT_EQ(0, faults::Calls(faults::Op::Any));
}

// Unlike the install getters, NmGetByIndex does not report the size it needs: after a refusal size
// is still 5, and the buffer is unchanged. A negative size counts as too small. "abcde" fits from
// 6 bytes on.
TEST_F(Notifiers, ReadingHonoursTheBufferSize) {
  ASSERT_EQ(0, NmRegister("abcde"));
  char buffer[8] = "zzzzzzz";
  int32_t size = 5;  // the name's length: no room for the terminator
  EXPECT_EQ(ERR_BUFFER_TOO_SMALL, NmGetByIndex(0, buffer, &size));
  EXPECT_EQ(5, size);
  EXPECT_STREQ("zzzzzzz", buffer);
  size = -1;
  EXPECT_EQ(ERR_BUFFER_TOO_SMALL, NmGetByIndex(0, buffer, &size));
  size = 6;
  EXPECT_EQ(0, NmGetByIndex(0, buffer, &size));
  EXPECT_STREQ("abcde", buffer);
  EXPECT_EQ(6, size);  // left as given
}

// The number is read from the ninth character on, wherever "notifier" stands in the name, and text
// that is not a number counts as 0. "xnotifier3" leaves "r3" there and so takes 0, not 3. In the
// third case the numbers are 0, 0, 1 and 2, so the registration writes notifier3. The fourth case
// takes just 0 from the usable range, as -1 and 100 lie outside it.
TEST_F(Notifiers, NumbersAndWhichValuesAreListed) {
  struct Case {
    std::vector<std::string> texts;    // names of text values holding "m" plus their index
    std::vector<std::string> numbers;  // names of 32-bit values
    int32_t listed;
    const char *written;  // the value a registration writes
  } cases[] = {
      {{"Notifier0", "notifier2"}, {}, 2, "notifier1"},
      {{"notifier12", "NotifierDll", "xnotifier3"}, {}, 3, "notifier1"},  // 12, 0, 0
      {{"NOTIFIER", "MyNotifierX", "notifier 1", "Notifier+2"}, {}, 4, "notifier3"},
      {{"notifier0", "notifier-1", "notifier100", "notifierx1"}, {}, 4, "notifier1"},
      {{"Notify0", "DirectComPort"}, {"notifier0"}, 0, "notifier1"},  // a number is not listed
  };
  for (const Case &c : cases) {
    testsupport::CleanRegistry();
    for (size_t i = 0; i < c.texts.size(); ++i)
      SetText(c.texts[i], "m" + std::to_string(i));
    for (const std::string &name : c.numbers)
      ASSERT_EQ(store::STORE_OK, store::WriteDword(kManager, name.c_str(), 7));
    // Checked before the registration, which would add one to the count.
    EXPECT_EQ(c.listed, Count()) << c.written;
    EXPECT_EQ(0, NmRegister("new.dll")) << c.written;
    EXPECT_EQ("new.dll", ManagerText(c.written));
  }
}

// Under code page 932 a lead byte and its trail byte are one character: the
// word is looked for, and the number's eight characters counted, by
// characters; a key whose name ends in a character with trail byte 0x5C
// ("A" and katakana so, sorting before the manager's key) is no path.
TEST_F(Notifiers, DoubleByteNamesAreSearchedByCharacters) {
  testsupport::CodePage932 page;
  VELKOR_REQUIRE_CODE_PAGE_932(page);
  struct Stored {
    const char *section, *name, *text;
  };
  struct Case {
    const char *what;
    std::vector<Stored> stored;
    int32_t listed;
    const char *written;  // the value NmRegister("new.dll") writes
  } cases[] = {
      {"the n is the trail of a double-byte character",
       {{kManager, "\x83\x6eotifier6", "a.dll"}},
       0,
       "notifier0"},
      {"the word after a double-byte character", {{kManager, "\x83\x6dnotifier3", "a.dll"}}, 1, "notifier1"},
      {"eight characters, not bytes, before the number",  // the rest is " notifier": 0
       {{kManager, "\x82\xa0tifier5 notifier", "a.dll"}},
       1,
       "notifier1"},
      {"a root key ending in trail byte 0x5C before the manager's key",
       {{"A\x83\x5c", "v", "x"}, {kManager, "notifier0", "a.dll"}},
       1,
       "notifier1"},
      {"and below it", {{"A\x83\x5c\\B", "v", "x"}, {kManager, "notifier0", "a.dll"}}, 1, "notifier1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::CleanRegistry();
    for (const Stored &s : c.stored)
      ASSERT_EQ(store::STORE_OK, store::WriteString(s.section, s.name, s.text));
    EXPECT_EQ(c.listed, Count());
    EXPECT_EQ(c.listed ? 0 : ERR_NOTIFIER_NOT_FOUND, NmFind("a.dll"));
    EXPECT_EQ(c.listed ? ERR_NOTIFIER_ALREADY_REGISTERED : 0, NmRegister("a.dll"));
    if (!c.listed) {
      EXPECT_EQ(0, NmUnregister("a.dll"));
    }
    EXPECT_EQ(0, NmRegister("new.dll"));
    EXPECT_EQ("new.dll", ManagerText(c.written));
    for (const Stored &s : c.stored)
      EXPECT_EQ(s.text, testsupport::StoredText(s.section, s.name));
  }
}

// A value can be unfit for the list and still occupy its name. Numbers 0, 1 and 3 are taken here
// although one module is listed, so the registration writes notifier2 and overwrites neither the
// long text nor the number.
TEST_F(Notifiers, UnreadableValuesAreLeftOutButHoldTheirNumber) {
  SetText("notifier0", std::string(256, 'x'));  // too long for the list
  ASSERT_EQ(store::STORE_OK, store::WriteDword(kManager, "notifier1", 3));
  SetText("notifier3", "c.dll");
  EXPECT_EQ(1, Count());
  EXPECT_EQ("c.dll", ModuleAt(0));
  EXPECT_EQ(0, NmRegister("d.dll"));
  EXPECT_EQ("d.dll", ManagerText("notifier2"));
}

// A value whose name cannot be read whole is skipped and holds no number either. If the name were
// cut to its beginning, it would seem to take 0, and a registration would go to notifier1.
TEST_F(Notifiers, NameTooLongForTheBufferIsPassedOver) {
  // 259 characters, beginning like the value a registration writes.
  const std::string longName = "notifier0" + std::string(250, 'x');
  SetText(longName, "long.dll");
  EXPECT_EQ(0, Count());
  EXPECT_EQ(ERR_NOTIFIER_NOT_FOUND, NmFind("long.dll"));
  EXPECT_EQ(0, NmRegister("a.dll"));
  EXPECT_EQ("a.dll", ManagerText("notifier0"));
  EXPECT_EQ("long.dll", ManagerText(longName.c_str()));
}

// Both interfaces work on the same values, with no copy to keep in step. The Vk functions address
// a value by its number and the Nm functions by its position; here the two agree because 0 and 1
// were created in order.
TEST_F(Notifiers, SharedWithTheNumberedSetting) {
  ASSERT_EQ(0, VkSetNotifierDll(0, "x.dll"));
  EXPECT_EQ(0, NmFind("X.DLL"));
  EXPECT_EQ(0, NmRegister("y.dll"));
  char buffer[16];
  int32_t size = sizeof buffer;
  EXPECT_EQ(0, VkGetNotifierDll(1, buffer, &size));
  EXPECT_STREQ("y.dll", buffer);
  EXPECT_EQ(0, NmRenameByIndex(0, "z.dll"));
  size = sizeof buffer;
  EXPECT_EQ(0, VkGetNotifierDll(0, buffer, &size));
  EXPECT_STREQ("z.dll", buffer);
  EXPECT_EQ(0, NmUnregister("z.dll"));
  size = sizeof buffer;
  // Position 0 now belongs to y.dll, but number 0 is simply missing and y.dll keeps notifier1.
  EXPECT_EQ(ERR_INVALID_VALUE_NAME, VkGetNotifierDll(0, buffer, &size));
  EXPECT_EQ(std::vector<std::string>({"notifier1"}), ManagerValues());
}

// Numbers 5 and 1 are created in that order, so the listing order of the platform decides the
// positions. Code that needs a fixed place must not take a position for a number.
TEST_F(Notifiers, PositionsFollowTheValueOrder) {
  ASSERT_EQ(0, VkSetNotifierDll(5, "e.dll"));
  ASSERT_EQ(0, VkSetNotifierDll(1, "b.dll"));
#ifdef _WIN32
  // Wine lists values by name.
  EXPECT_EQ("b.dll", ModuleAt(0));
  EXPECT_EQ(1, NmFind("e.dll"));
#else
  // In creation order.
  EXPECT_EQ("e.dll", ModuleAt(0));
  EXPECT_EQ(1, NmFind("b.dll"));
#endif
}

// After a.dll goes, b.dll moves from position 1 to 0 while its value is still notifier1. A
// position kept from before a removal may therefore point at another module.
TEST_F(Notifiers, UnregisteringShiftsTheLaterPositions) {
  for (const char *module : {"a.dll", "b.dll", "c.dll"})
    ASSERT_EQ(0, NmRegister(module));
  EXPECT_EQ(0, NmUnregister("a.dll"));
  EXPECT_EQ(2, Count());
  EXPECT_EQ("b.dll", ModuleAt(0));
  EXPECT_EQ(1, NmFind("c.dll"));
  EXPECT_EQ("b.dll", ManagerText("notifier1"));  // not renumbered
  // The freed number is taken again.
  EXPECT_EQ(0, NmRegister("d.dll"));
  EXPECT_EQ("d.dll", ManagerText("notifier0"));
#ifdef _WIN32
  // The new notifier0 sorts ahead of notifier1 and notifier2; where creation order applies it
  // comes last, at position 2.
  EXPECT_EQ(0, NmFind("d.dll"));
#else
  EXPECT_EQ(2, NmFind("d.dll"));
#endif
}

// Renaming replaces the text inside the value, so its name, number and position stay as they were.
TEST_F(Notifiers, RenameKeepsTheValueAndItsPlace) {
  ASSERT_EQ(0, NmRegister("a.dll"));
  ASSERT_EQ(0, NmRegister("b.dll"));
  EXPECT_EQ(0, NmRenameByIndex(0, "new.dll"));
  EXPECT_EQ(ERR_NOTIFIER_NOT_FOUND, NmFind("a.dll"));
  EXPECT_EQ(0, NmFind("NEW.dll"));
  EXPECT_EQ("new.dll", ManagerText("notifier0"));
  // The new name is not compared with the others.
  EXPECT_EQ(0, NmRenameByIndex(1, "New.dll"));
  EXPECT_EQ(0, NmFind("new.dll"));
  EXPECT_EQ(2, Count());
}

// The values are numbers, so the list is empty, yet they take up 0 to 99. The refusal comes from
// the lack of a free number and not from a full list.
TEST_F(Notifiers, AllNumbersTakenRefusesTheRegistration) {
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(store::STORE_OK, store::WriteDword(kManager, ("notifier" + std::to_string(i)).c_str(), 1));
  const std::vector<std::string> before = ManagerValues();
  EXPECT_EQ(0, Count());
  EXPECT_EQ(ERR_UNABLE_TO_INSTALL, NmRegister("a.dll"));
  EXPECT_EQ(before, ManagerValues());
}

TEST_F(Notifiers, MoreThanAHundred) {
  // 102 notifiers, with free numbers left.
  std::vector<std::string> modules;
  // The values are notifier2 to notifier103, so 0 and 1 are free and the refusal below must come
  // from the number of notifiers.
  for (int i = 0; i < 102; ++i) {
    modules.push_back("m" + std::to_string(i) + ".dll");
    SetText("notifier" + std::to_string(i + 2), modules.back());
  }
  EXPECT_EQ(100, Count());
  int32_t found = 0;
  for (const std::string &module : modules)
    found += NmFind(module.c_str()) >= 0;
  EXPECT_EQ(100, found);  // lookups see the table of the first hundred
  const std::vector<std::string> before = ManagerValues();
  EXPECT_EQ(ERR_UNABLE_TO_INSTALL, NmRegister("new.dll"));
  // Every notifier the registry holds is registered already, listed or not.
  for (const std::string &module : modules)
    EXPECT_EQ(ERR_NOTIFIER_ALREADY_REGISTERED, NmRegister(module.c_str())) << module;
  EXPECT_EQ(before, ManagerValues());

  // A hundred is the most: the hundredth registration is the last.
  testsupport::CleanRegistry();
  // 99 notifiers leave room for one more, number 99, which pins the limit at exactly 100.
  for (int i = 0; i < 99; ++i)
    SetText("notifier" + std::to_string(i), "m" + std::to_string(i));
  EXPECT_EQ(0, NmRegister("last.dll"));
  EXPECT_EQ(ERR_UNABLE_TO_INSTALL, NmRegister("over.dll"));
  EXPECT_EQ(100, Count());
}

// The store's own result is passed through, for a new value as well as for a rename, and the old
// text survives the failed write.
TEST_F(Notifiers, FailedWriteGivesTheStoreResult) {
  ASSERT_EQ(0, NmRegister("a.dll"));
  faults::FailNth(faults::Op::KeySetValue, 1);
  EXPECT_EQ(store::STORE_ERR_REGISTRY, NmRegister("b.dll"));
  faults::FailNth(faults::Op::KeySetValue, 1);
  EXPECT_EQ(store::STORE_ERR_REGISTRY, NmRenameByIndex(0, "c.dll"));
  faults::Reset();
  EXPECT_EQ(std::vector<std::string>({"notifier0"}), ManagerValues());
  EXPECT_EQ("a.dll", ManagerText("notifier0"));
}

// Removing the last notifier takes two steps, first the value and then the empty key, and a
// failure in either gives the same error. After the second kind the module is already gone, so
// this error does not prove that it is still registered.
TEST_F(Notifiers, FailedDeletionGivesUnableToDelete) {
  ASSERT_EQ(0, NmRegister("a.dll"));
  ASSERT_EQ(0, NmRegister("b.dll"));
  faults::FailNth(faults::Op::KeyDeleteValue, 1);
  EXPECT_EQ(ERR_UNABLE_TO_DELETE, NmUnregister("a.dll"));
  faults::Reset();
  EXPECT_EQ(2, Count());
  ASSERT_EQ(0, NmUnregister("a.dll"));
  // The last value goes, the key does not.
  faults::FailNth(faults::Op::KeyDeleteSubkey, 1);
  EXPECT_EQ(ERR_UNABLE_TO_DELETE, NmUnregister("b.dll"));
}

TEST_F(Notifiers, RegistrationThatCannotSeeEveryValueWritesNothing) {
  SetText("notifier0", "a.dll");
  const std::vector<std::string> before = ManagerValues();
  faults::FailFrom(faults::Op::KeyEnumValue, 1);
  EXPECT_EQ(ERR_REGISTRY_ACCESS, NmRegister("b.dll"));
  faults::Reset();
  faults::FailPath(faults::Op::KeyOpen, "Zentrel Manager");
  EXPECT_EQ(ERR_REGISTRY_ACCESS, NmRegister("b.dll"));
  faults::Reset();
  EXPECT_EQ(before, ManagerValues());
}

// The scans kept under one operation against scans of their own: every
// result and every value alike, over registrations, removals (the key's
// last value too), renames, numbers taken by names that are no text, and
// failures part-way.
TEST_F(Notifiers, KeptScansGiveWhatFreshScansGive) {
  const auto run = [](bool keep) -> std::vector<std::string> {
    testsupport::CleanRegistry();
    notifiers::NotifierList::KeepScans(keep);
    std::vector<std::string> seen;
    const auto note = [&seen](int32_t rc) { seen.push_back(std::to_string(rc)); };
    note(NmRegister("first.dll"));
    note(NmUnregister("first.dll"));  // the key goes with its last value
    note(NmRegister("again.dll"));
    SetText("Notifier5", "five.dll");
    note(store::WriteDword(kManager, "notifier1", 1));  // a number, no module
    SetText("xnotifier3", "x.dll");
    for (const char *module : {"a.dll", "b.dll", "c.dll", "five.dll"})
      note(NmRegister(module));
    SetText("notifier7", "seven.dll");  // past the list, after a call that wrote nothing
    note(NmRegister("seven.dll"));
    note(NmRegister("A.DLL"));
    note(NmUnregister("x.dll"));
    note(NmRenameByIndex(1, "renamed.dll"));
    note(NmUnregister("b.dll"));
    note(NmRegister("d.dll"));
    faults::FailNth(faults::Op::KeyEnumValue, 3);
    note(NmRegister("e.dll"));
    faults::FailNth(faults::Op::KeyQueryValue, 2);
    note(NmUnregister("a.dll"));
    faults::Reset();
    note(NmRegister("f.dll"));
    note(Count());
    for (const std::string &name : ManagerValues())
      seen.push_back(name + "=" + ManagerText(name.c_str()));
    notifiers::NotifierList::KeepScans(true);
    return seen;
  };
  const std::vector<std::string> fresh = run(false);
  EXPECT_EQ(fresh, run(true));
}

}  // namespace
