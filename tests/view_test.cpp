// The kept view of the catalogues' keys: what a unit does to it in place
// (removals, failed removals, installs, writes past the catalogues, walks
// that fail part-way) and what a unit taken back leaves, each answer held
// against the same question asked with the view off, which walks afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "base/call_unit.h"
#include "catalogue/view.h"
#include "include/velkor.h"
#include "platform/call.h"
#include "platform/faults.h"
#include "store/store.h"
#include "support/registry_fixture.h"
#include "support/registry_keys.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// A creator list as text.
std::string Listed(int32_t rc, const CreatorListRecord *list, int32_t count) {
  std::string line = std::to_string(rc) + " [";
  for (int32_t i = 0; i < count && i < 16; ++i)
    line += std::string(list[i].creatorText, 4) + std::to_string(list[i].kind) + " ";
  return line + "]";
}

// The catalogue's answers that the view decides, as one line.
std::string Answers(const char *const *creators, int n) {
  CreatorListRecord list[16] = {};
  int32_t count = 16;
  int32_t rc = VkGetCreatorIDList(list, &count);
  std::string line = "conduits " + Listed(rc, list, count);
  count = 16;
  rc = UiGetCreatorIDList(list, &count);
  line += ", ui " + Listed(rc, list, count);
  for (int i = 0; i < n; ++i) {
    char path[300] = {};
    int32_t size = sizeof path;
    const int32_t rc = VkGetCreatorRegPath(creators[i], path, &size);
    line +=
        std::string("; ") + creators[i] + " " + std::to_string(rc) + (rc == 0 ? std::string(" ") + path : "");
  }
  return line;
}

// The same answers with the view off: a fresh walk for each.
std::string FreshAnswers(const char *const *creators, int n) {
  catalogue::View::Enable(false);
  std::string line = Answers(creators, n);
  catalogue::View::Enable(true);
  return line;
}

const char *const kCreators[] = {"aaaa", "bbbb", "cccc", "dddd", "zzzz", "u000", "u001", "u010"};
constexpr int kCreatorCount = 8;

class View : public testsupport::RegistryTest {
 protected:
  // Inside one writing unit: the answers after body, kept and fresh.
  void ExpectFreshAfter(const std::function<void()> &body) {
    std::string kept, fresh;
    base::InUnit(base::kWrite, [&] {
      Answers(kCreators, kCreatorCount);  // the view taken
      body();
      kept = Answers(kCreators, kCreatorCount);
      fresh = FreshAnswers(kCreators, kCreatorCount);
      return 0;
    });
    EXPECT_EQ(fresh, kept) << "inside the unit";
    EXPECT_EQ(FreshAnswers(kCreators, kCreatorCount), Answers(kCreators, kCreatorCount)) << "after it";
  }
};

void MakeUiModules() {
  // UiModule0 to UiModule10, creators u000 to u010.
  for (int i = 0; i <= 10; ++i) {
    char creator[5];
    std::snprintf(creator, sizeof creator, "u%03d", i);
    ASSERT_EQ(0, UiInstallCreator(creator));
  }
}

TEST_F(View, ARemovalTakesOutTheKeyAndWhatIsBelowItOnly) {
  MakeUiModules();
  testsupport::MakeConduit("UiModule1\\Component9", "dddd");
  ExpectFreshAfter([] { EXPECT_EQ(0, UiRemoveByCreatorID("u001")); });
  EXPECT_EQ(10, UiGetCount());
  EXPECT_EQ(ERR_NOT_FOUND, VkGetCreatorType("dddd"));
}

TEST_F(View, AFailedRemovalLeavesTheViewAsTheHiveIs) {
  for (const char *creator : {"aaaa", "bbbb", "cccc"})
    ASSERT_EQ(0, VkInstallCreator(creator, 0));
  ASSERT_EQ(0, UiInstallCreator("u000"));
  // Every deletion of a value, or of a key, fails from now on.
  for (faults::Op op : {faults::Op::KeyDeleteValue, faults::Op::KeyDeleteSubkey}) {
    faults::FailFrom(op, 1);
    ExpectFreshAfter([] { EXPECT_EQ(ERR_UNABLE_TO_DELETE, VkRemoveConduitByCreatorID("bbbb")); });
    ExpectFreshAfter([] { EXPECT_EQ(ERR_UNABLE_TO_DELETE, UiRemoveByCreatorID("u000")); });
    faults::Reset();
  }
}

TEST_F(View, ACreatorRewrittenInsideAUnitIsSeenByTheNextLookup) {
  for (const char *creator : {"aaaa", "bbbb"})
    ASSERT_EQ(0, VkInstallCreator(creator, 0));
  testsupport::MakeKey("Component7");
  // Through the generic setter, in letter cases the catalogue does not
  // use: a conduit's creator changed, a key that becomes a conduit, a new
  // key that is a UI module.
  ExpectFreshAfter(
      [] { EXPECT_EQ(0, OvSetValueDword("Component0", "CREATOR", testsupport::CreatorOf("cccc"))); });
  ExpectFreshAfter(
      [] { EXPECT_EQ(0, OvSetValueDword("Component7", "creator", testsupport::CreatorOf("zzzz"))); });
  ExpectFreshAfter(
      [] { EXPECT_EQ(0, OvSetValueDword("UiModule3", "Creator", testsupport::CreatorOf("u010"))); });
  EXPECT_EQ(ERR_NOT_FOUND, VkGetCreatorType("aaaa"));
  EXPECT_EQ(0, VkGetCreatorType("zzzz"));
}

TEST_F(View, AKeyDeletedPastTheCataloguesFreesItsNumberInTheSameUnit) {
  for (const char *creator : {"aaaa", "bbbb"})
    ASSERT_EQ(0, VkInstallCreator(creator, 0));
  testsupport::MakeKey("Component2");
  ExpectFreshAfter([] {
    EXPECT_EQ(store::STORE_OK, store::DeleteKeyOrValue("Component2", nullptr));
    EXPECT_EQ(0, VkInstallCreator("cccc", 0));
  });
  char path[300];
  int32_t size = sizeof path;
  ASSERT_EQ(0, VkGetCreatorRegPath("cccc", path, &size));
  EXPECT_STREQ("Software\\Norvale\\Orvik Desktop\\Component2", path);
}

TEST_F(View, AWalkThatFailedPartWayIsWalkedAgain) {
  for (const char *creator : {"aaaa", "bbbb", "cccc", "dddd"})
    ASSERT_EQ(0, VkInstallCreator(creator, 0));
  for (int nth = 1; nth <= 3; ++nth) {
    faults::FailNth(faults::Op::KeyEnumSubkey, nth);
    int32_t first = 0, second = 0;
    base::InUnit(base::kRead, [&] {
      first = VkGetConduitCount();
      second = VkGetConduitCount();
      return 0;
    });
    EXPECT_NE(4, first) << nth;
    EXPECT_EQ(4, second) << nth;
    EXPECT_EQ(4, VkGetConduitCount()) << nth;
    faults::Reset();
  }
}

// A unit's installs made in its view, then taken back: the next unit
// answers from the hive. (Windows keeps every call's write: the same
// answers are those of the writes kept.)
TEST_F(View, AUnitTakenBackLeavesNoViewTheNextUnitTakes) {
  ASSERT_EQ(0, VkInstallCreator("aaaa", 0));
  ASSERT_EQ(plat::kOk, plat::BeginCall(plat::CallAccess::kWrite));
  EXPECT_EQ(1, VkGetConduitCount());
  EXPECT_EQ(0, VkInstallCreator("bbbb", 0));
  EXPECT_EQ(0, UiInstallCreator("u000"));
  EXPECT_EQ(2, VkGetConduitCount());
  plat::EndCall(false);
  EXPECT_EQ(FreshAnswers(kCreators, kCreatorCount), Answers(kCreators, kCreatorCount));

  // A commit that fails.
  faults::FailNth(faults::Op::CallEnd, 1);
  VkInstallCreator("cccc", 1);
  faults::Reset();
  EXPECT_EQ(FreshAnswers(kCreators, kCreatorCount), Answers(kCreators, kCreatorCount));
}

// An installer's sequence: the install and its eight setters. Natively the
// process's own writes keep its view; under Windows no notification tells
// whose write it saw, so each unit after a write walks.
TEST_F(View, AnInstallAndItsSettersWalkOnceNatively) {
  for (const char *creator : {"aaaa", "bbbb", "cccc"})
    ASSERT_EQ(0, VkInstallCreator(creator, 0));
  ASSERT_EQ(3, VkGetConduitCount());
  const uint64_t before = catalogue::View::Walks();
  ASSERT_EQ(0, VkInstallCreator("dddd", 0));
  EXPECT_EQ(0, VkSetCreatorName("dddd", "n"));
  EXPECT_EQ(0, VkSetCreatorDirectory("dddd", "d"));
  EXPECT_EQ(0, VkSetCreatorRemote("dddd", "r"));
  EXPECT_EQ(0, VkSetCreatorFile("dddd", "f"));
  EXPECT_EQ(0, VkSetCreatorModule("dddd", "m.dll"));
  EXPECT_EQ(0, VkSetCreatorPriority("dddd", 2));
  EXPECT_EQ(0, VkSetCreatorInfo("dddd", "i"));
  EXPECT_EQ(0, VkSetCreatorIntegrate("dddd", 1));
  const uint64_t walks = catalogue::View::Walks() - before;
#ifdef _WIN32
  EXPECT_LE(walks, 9u);
#else
  EXPECT_EQ(0u, walks);
#endif
  EXPECT_EQ(FreshAnswers(kCreators, kCreatorCount), Answers(kCreators, kCreatorCount));
}

#ifdef _WIN32
// What other programs do to the hive under Windows, which no notification
// of names and values alone shows: the kept view answers as a fresh walk.

constexpr char kRoot[] = "Software\\Norvale\\Orvik Desktop";

HKEY OpenRaw(const std::string &path, DWORD options = 0, REGSAM access = KEY_ALL_ACCESS) {
  HKEY key = nullptr;
  return RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), options, access, &key) == ERROR_SUCCESS ? key
                                                                                                : nullptr;
}

// Gives the key an empty DACL (nobody may open it), or none (everybody may).
bool SetDacl(const std::string &path, bool empty) {
  HKEY key = OpenRaw(path, 0, WRITE_DAC);
  if (!key)
    return false;
  SECURITY_DESCRIPTOR descriptor;
  ACL acl;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  InitializeAcl(&acl, sizeof acl, ACL_REVISION);
  SetSecurityDescriptorDacl(&descriptor, TRUE, empty ? &acl : nullptr, FALSE);
  const LONG rc = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// Whether a change of a key's security signals a notification that asks
// for it: Windows does; Wine (8.0) signals none.
bool SecurityChangesNotify() {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VelkorProbe", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return false;
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  RegNotifyChangeKeyValue(key, TRUE, REG_NOTIFY_CHANGE_SECURITY, event, TRUE);
  SetDacl("Software\\VelkorProbe", true);
  SetDacl("Software\\VelkorProbe", false);
  const bool signalled = WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
  CloseHandle(event);
  RegCloseKey(key);
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\VelkorProbe");
  return signalled;
}

TEST_F(View, AKeysSecurityChangedByAnotherWriterIsSeen) {
  if (!SecurityChangesNotify())
    GTEST_SKIP() << "no notification reports a change of a key's security on this system";
  for (const char *creator : {"aaaa", "bbbb"})
    ASSERT_EQ(0, VkInstallCreator(creator, 0));
  const std::string before = Answers(kCreators, kCreatorCount);
  ASSERT_TRUE(SetDacl(std::string(kRoot) + "\\Component0", true));
  const std::string fresh = FreshAnswers(kCreators, kCreatorCount);
  const std::string kept = Answers(kCreators, kCreatorCount);
  ASSERT_TRUE(SetDacl(std::string(kRoot) + "\\Component0", false));
  EXPECT_NE(before, fresh) << "the key is still open to all";
  EXPECT_EQ(fresh, kept);
}

// The full name of the key at path of HKEY_CURRENT_USER, as links name
// their targets.
std::wstring FullName(const char *path) {
  using QueryKey = LONG(WINAPI *)(HANDLE, int, void *, ULONG, ULONG *);
  const auto query = reinterpret_cast<QueryKey>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryKey")));
  HKEY key = OpenRaw(path, 0, KEY_QUERY_VALUE);
  union {
    ULONG length;
    wchar_t text[512];
  } name = {};
  ULONG got = 0;
  const bool named = key && query && query(key, 3 /* KeyNameInformation */, &name, sizeof name, &got) == 0;
  if (key)
    RegCloseKey(key);
  return named ? std::wstring(name.text + sizeof(ULONG) / sizeof(wchar_t), name.length / sizeof(wchar_t))
               : std::wstring();
}

// Deletes the link key itself, not its target.
void DeleteLink(const std::string &path) {
  using DeleteKey = LONG(WINAPI *)(HANDLE);
  const auto remove = reinterpret_cast<DeleteKey>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtDeleteKey")));
  if (HKEY link = OpenRaw(path, REG_OPTION_OPEN_LINK, DELETE | KEY_ALL_ACCESS)) {
    remove(link);
    RegCloseKey(link);
  }
}

TEST_F(View, AWriteBelowTheTargetOfALinkIsNotInTheCatalogues) {
  ASSERT_EQ(0, UiInstallCreator("u000"));
  HKEY target = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VelkorElsewhere\\Target", 0, nullptr,
                                           0, KEY_ALL_ACCESS, nullptr, &target, nullptr));
  const std::wstring targetName = FullName("Software\\VelkorElsewhere\\Target");
  ASSERT_FALSE(targetName.empty());
  HKEY link = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kRoot) + "\\UiModule5").c_str(), 0,
                                           nullptr, REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS | KEY_CREATE_LINK,
                                           nullptr, &link, nullptr));
  RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE *>(targetName.data()),
                 static_cast<DWORD>(targetName.size() * sizeof(wchar_t)));
  RegCloseKey(link);
  const std::string before = Answers(kCreators, kCreatorCount);
  // A UI module made below the target, and the target itself made one.
  const DWORD creator = testsupport::CreatorOf("u001");
  RegSetValueExA(target, "Creator", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&creator), sizeof creator);
  HKEY below = nullptr;
  RegCreateKeyExA(target, "UiModule7", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &below, nullptr);
  const DWORD other = testsupport::CreatorOf("u010");
  RegSetValueExA(below, "Creator", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&other), sizeof other);
  RegCloseKey(below);
  RegCloseKey(target);
  const std::string fresh = FreshAnswers(kCreators, kCreatorCount);
  const std::string kept = Answers(kCreators, kCreatorCount);
  const int32_t installed = UiInstallCreator("u001");
  DeleteLink(std::string(kRoot) + "\\UiModule5");
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\VelkorElsewhere");
  EXPECT_EQ(fresh, kept);
  EXPECT_EQ(before, fresh);
  EXPECT_EQ(0, installed);
}

TEST_F(View, HkeyCurrentUserRemappedBetweenCallsIsWalkedAnew) {
  ASSERT_EQ(0, VkInstallCreator("aaaa", 0));
  const std::string real = Answers(kCreators, kCreatorCount);
  HKEY capture = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VelkorCapture", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &capture, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_CURRENT_USER, capture));
  const std::string mappedEmpty = Answers(kCreators, kCreatorCount);
  const std::string mappedEmptyFresh = FreshAnswers(kCreators, kCreatorCount);
  const int32_t installed = VkInstallCreator("bbbb", 0);
  const std::string mapped = Answers(kCreators, kCreatorCount);
  const std::string mappedFresh = FreshAnswers(kCreators, kCreatorCount);
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  RegCloseKey(capture);
  const std::string back = Answers(kCreators, kCreatorCount);
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\VelkorCapture");
  EXPECT_EQ(mappedEmptyFresh, mappedEmpty);
  EXPECT_NE(real, mappedEmpty);
  EXPECT_EQ(0, installed);
  EXPECT_EQ(mappedFresh, mapped);
  EXPECT_EQ(real, back);
}
#endif

}  // namespace
