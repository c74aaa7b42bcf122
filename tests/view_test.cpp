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
  std::string line = "conduits " + Listed(VkGetCreatorIDList(list, &count), list, count);
  count = 16;
  line += ", ui " + Listed(UiGetCreatorIDList(list, &count), list, count);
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
  for (faults::Op op : {faults::Op::KeyDeleteValue, faults::Op::KeyDeleteSubkey}) {
    faults::FailNth(op, 1);
    ExpectFreshAfter([] { EXPECT_EQ(ERR_UNABLE_TO_DELETE, VkRemoveConduitByCreatorID("bbbb")); });
    faults::FailNth(op, 1);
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

}  // namespace
