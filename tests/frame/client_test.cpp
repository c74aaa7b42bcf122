// The tool's reading of a whole subtree: each key it reads is told, in the
// order read, and telling changes nothing it reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/client.h"
#include "platform/faults.h"
#include "platform/registry.h"
#include "store/raw_values.h"
#include "support/registry_fixture.h"

namespace {

class ClientTree : public testsupport::RegistryTest {
 protected:
  void SetUp() override {
    testsupport::RegistryTest::SetUp();
    // Writing a value also creates the keys above it, so three writes make six keys with the root:
    // "", A, A\B, A\B\C, A\D and E. A and A\B hold no values themselves.
    for (const char *key : {"A\\B\\C", "A\\D", "E"})
      ASSERT_EQ(0, store::WriteRawValue(key, {"n", plat::kRegSz, std::string("x\0", 2)}));
  }
  // A fault still armed when a test ends must not reach the next one.
  void TearDown() override { faults::Reset(); }

  // The hook carries a plain function and a pointer to counts, so the vector must outlive the read
  // that uses the hook.
  static base::StepHook Recorder(std::vector<size_t> *counts) {
    return {
        [](void *seen, size_t done) noexcept { static_cast<std::vector<size_t> *>(seen)->push_back(done); },
        counts};
  }

  static std::vector<std::string> Sections(const std::vector<client::KeyValues> &keys) {
    std::vector<std::string> sections;
    for (const client::KeyValues &key : keys)
      sections.push_back(key.section);
    return sections;
  }

  // 1, 2, ... n.
  static std::vector<size_t> Counted(size_t n) {
    std::vector<size_t> counts;
    for (size_t i = 1; i <= n; ++i)
      counts.push_back(i);
    return counts;
  }
};

TEST_F(ClientTree, TellsOfEachKeyReadWithGrowingCounts) {
  const struct {
    std::string section;
    std::vector<std::string> keys;
  } cases[] = {
      {"", {"", "A", "A\\B", "A\\B\\C", "A\\D", "E"}},
      {"A", {"A", "A\\B", "A\\B\\C", "A\\D"}},
      {"E", {"E"}},
      {"Missing", {}},
  };
  for (const auto &c : cases) {
    std::vector<client::KeyValues> told, untold;
    std::vector<size_t> counts;
    std::string failed;
    ASSERT_EQ(0, client::ReadTree(c.section, &told, &failed, Recorder(&counts))) << c.section;
    ASSERT_EQ(0, client::ReadTree(c.section, &untold, &failed)) << c.section;
    EXPECT_EQ(c.keys, Sections(told)) << c.section;
    EXPECT_EQ(Sections(untold), Sections(told)) << c.section;
    // The count starts at 1 for each read, whatever its section: reading A reports 1, 2, 3, 4. A
    // missing section succeeds and reports nothing.
    EXPECT_EQ(Counted(c.keys.size()), counts) << c.section;
  }
}

// A read that fails part of the way has told of exactly the keys it read.
TEST_F(ClientTree, AFailedReadHasToldOfTheKeysRead) {
  faults::Reset();
  std::vector<client::KeyValues> keys;
  std::string failed;
  ASSERT_EQ(0, client::ReadTree("", &keys, &failed));
  // The number of operations in a clean read sets how many positions the loop has to fail in turn.
  const int calls = faults::Calls(faults::Op::Any);
  ASSERT_GT(calls, 0);
  int failures = 0;
  for (int nth = 1; nth <= calls; ++nth) {
    faults::Reset();
    faults::FailNth(faults::Op::Any, nth);
    keys.clear();
    std::vector<size_t> counts;
    // A read may succeed in spite of the fault; only failed ones are checked, and the final check
    // makes sure there were some.
    if (client::ReadTree("", &keys, &failed, Recorder(&counts)) == 0)
      continue;
    ++failures;
    EXPECT_EQ(Counted(keys.size()), counts) << nth;
    EXPECT_LT(keys.size(), 6u) << nth;
  }
  EXPECT_GT(failures, 0);
}

// A key whose values cannot be listed fails the read there, naming it.
TEST_F(ClientTree, AFailedListingOfValuesFailsTheReadAtItsKey) {
  std::vector<client::KeyValues> keys;
  std::string failed;
  // Values are listed key by key in reading order, "", A, A\B, so the third listing belongs to A\B
  // and the two keys before it stay in the result.
  faults::FailNth(faults::Op::KeyListValues, 3);
  EXPECT_NE(0, client::ReadTree("", &keys, &failed));
  EXPECT_EQ("A\\B", failed);
  EXPECT_EQ((std::vector<std::string>{"", "A"}), Sections(keys));
}

}  // namespace
