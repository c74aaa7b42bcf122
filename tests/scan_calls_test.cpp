// The conduit table's scan counted in registry calls through the fault seam,
// on trees of two sizes: a scan that walks from the root again for each key
// makes the calls per key grow with the tree (one pass by running index over
// 10 conduits with a subkey each takes 443 calls, over 80 takes 20323); one
// walk keeps them level.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "catalogue/table.h"
#include "conduits/conduit_names.h"
#include "include/velkor.h"
#include "platform/faults.h"
#include "support/registry_fixture.h"
#include "support/registry_keys.h"

namespace {

class ScanCalls : public testsupport::RegistryTest {
 protected:
  // Registry calls of one scan over a fresh tree of that many conduit keys,
  // Component and Application keys in turn, each with a subkey below it.
  static int CallsOfAScan(int conduits) {
    testsupport::CleanRegistry();
    char name[24];
    char creator[16];
    for (int i = 0; i < conduits; ++i) {
      std::snprintf(name, sizeof name, "%s%d", i % 2 ? "Application" : "Component", i / 2);
      std::snprintf(creator, sizeof creator, "c%03d", i);
      testsupport::MakeConduit(name, creator);
      testsupport::MakeKey(std::string(name) + "\\Data");
    }
    catalogue::Table table(&conduits::kLayout);
    faults::Reset();
    EXPECT_EQ(conduits, table.Rescan());
    return faults::Calls(faults::Op::Any);
  }
};

TEST_F(ScanCalls, CallsPerKeyDoNotGrowWithTheTree) {
  const int small = CallsOfAScan(10);
  const int large = CallsOfAScan(80);
  RecordProperty("calls_for_10_conduits", small);
  RecordProperty("calls_for_80_conduits", large);
  ASSERT_GT(small, 0);
  // large / 80 <= small / 10, without rounding.
  EXPECT_LE(large * 10, small * 80) << small << " calls for 10 conduits, " << large << " for 80";
}

// Registry calls of body.
template <class Body>
int CallsOf(Body body) {
  const int before = faults::Calls(faults::Op::Any);
  body();
  return faults::Calls(faults::Op::Any) - before;
}

// Calls on a hive nobody changed read nothing again; a write makes the
// next call walk, natively unless it was this process's own and changed no
// key and no identifying value (writes past the library:
// scan_cache_test.cpp).
TEST_F(ScanCalls, AnUnchangedHiveIsNotWalkedAgain) {
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(0, VkInstallCreator(("c00" + std::to_string(i)).c_str(), i % 2));
  ASSERT_EQ(10, VkGetConduitCount());
  EXPECT_EQ(0, CallsOf([] { EXPECT_EQ(10, VkGetConduitCount()); }));
  EXPECT_EQ(0, CallsOf([] { EXPECT_EQ(ERR_INVALID_CREATOR_ID, UiRemoveByCreatorID("zzzz")); }));
  CreatorListRecord list[10];
  int32_t count = 10;
  EXPECT_EQ(0, CallsOf([&] { EXPECT_EQ(0, VkGetCreatorIDList(list, &count)); }));

  ASSERT_EQ(0, VkSetCreatorPriority("c003", 1));
#ifdef _WIN32
  EXPECT_GT(CallsOf([] { EXPECT_EQ(10, VkGetConduitCount()); }), 10);
#else
  EXPECT_EQ(0, CallsOf([] { EXPECT_EQ(10, VkGetConduitCount()); }));
#endif
  EXPECT_EQ(0, CallsOf([] { EXPECT_EQ(10, VkGetConduitCount()); }));
  testsupport::MakeKey("Component9");
  EXPECT_GT(CallsOf([] { EXPECT_EQ(10, VkGetConduitCount()); }), 10);
}

}  // namespace
