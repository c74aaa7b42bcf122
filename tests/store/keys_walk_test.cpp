// The single walk against the running index: on generated trees, with long
// names and with failures, ForEachKeyPath yields exactly the paths that
// KeyPathByIndex(0), KeyPathByIndex(1), ... give, and stops where they stop.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/call.h"
#include "platform/faults.h"
#include "platform/registry.h"
#include "store/registry_key.h"
#include "store/store.h"
#include "support/registry_fixture.h"

using namespace store;

namespace {

struct TreeShape {
  int depth;
  int fanout;
  bool longNames;
  unsigned seed;
};

class Walk : public testsupport::RegistryTest {
 protected:
  // Builds a random tree below the desktop root; returns the paths made.
  void Build(const TreeShape &shape) {
    std::mt19937 random(shape.seed);
    RegistryKey root;
    bool created = false;
    ASSERT_EQ(plat::kOk, CreateSection(nullptr, &root, &created));
    Grow(root.get(), "", 0, shape, random);
  }

  void Grow(plat::RegKey parent, const std::string &path, int level, const TreeShape &shape,
            std::mt19937 &random) {
    if (level == shape.depth)
      return;
    const int children = static_cast<int>(random() % (shape.fanout + 1));
    for (int i = 0; i < children; ++i) {
      std::string name = Name(i, shape, random);
      RegistryKey key;
      bool created = false;
      if (plat::KeyCreate(parent, name.c_str(), key.out(), &created) != plat::kOk)
        continue;  // a name the registry refuses is simply not part of the tree
      const std::string child = path.empty() ? name : path + "\\" + name;
      made_.push_back(child);
      Grow(key.get(), child, level + 1, shape, random);
    }
  }

  static std::string Name(int i, const TreeShape &shape, std::mt19937 &random) {
    static const char letters[] = "aBcD_eF0zY";
    std::string name(1, letters[random() % 10]);
    name += std::to_string(i);
    if (shape.longNames && random() % 3 == 0) {
      // Near the key-name and path limits.
      const size_t length = 240 + random() % 16;
      while (name.size() < length)
        name += letters[random() % 10];
    } else {
      const size_t extra = random() % 5;
      for (size_t k = 0; k < extra; ++k)
        name += letters[random() % 10];
    }
    return name;
  }

  static std::vector<std::string> ByIndex(int32_t capacity = kNameBufferSize) {
    std::vector<std::string> paths;
    for (int32_t i = 0;; ++i) {
      char buffer[600];
      int32_t size = capacity;
      if (KeyPathByIndex(i, buffer, &size) != STORE_OK)
        return paths;
      paths.emplace_back(buffer);
    }
  }

  static std::vector<std::string> BySingleWalk(int32_t *result, int32_t capacity = kNameBufferSize) {
    std::vector<std::string> paths;
    *result = ForEachKeyPath(capacity, [&](const char *path, int32_t length) {
      EXPECT_EQ(static_cast<int32_t>(std::string(path).size()), length);
      paths.emplace_back(path);
      return true;
    });
    return paths;
  }

  std::vector<std::string> made_;
};

const TreeShape kShapes[] = {
    {1, 12, false, 1}, {2, 6, false, 2}, {3, 4, false, 3}, {4, 3, false, 4},
    {5, 2, false, 5},  {3, 4, true, 6},  {4, 3, true, 7},  {2, 8, true, 8},
};

TEST_F(Walk, SameSequenceOnGeneratedTrees) {
  for (const TreeShape &shape : kShapes) {
    testsupport::CleanRegistry();
    made_.clear();
    Build(shape);
    const std::vector<std::string> expected = ByIndex();
    int32_t result = 0;
    EXPECT_EQ(expected, BySingleWalk(&result)) << "seed " << shape.seed;
    if (!shape.longNames) {
      // Without long names every key is reached.
      EXPECT_EQ(STORE_OK, result);
      EXPECT_EQ(made_.size(), expected.size());
    }
    // Another capacity moves the first refusal; the sequences still agree.
    EXPECT_EQ(ByIndex(300), BySingleWalk(&result, 300)) << "seed " << shape.seed;
    EXPECT_EQ(ByIndex(12), BySingleWalk(&result, 12)) << "seed " << shape.seed;
  }
}

// Inside a unit the registry may list each key's subkeys once and open them
// from that list: the walk still gives the running index's sequence, and a
// walk after the unit's own writes sees them.
TEST_F(Walk, SameSequenceInsideAUnit) {
  for (const TreeShape &shape : kShapes) {
    testsupport::CleanRegistry();
    made_.clear();
    Build(shape);
    const std::vector<std::string> expected = ByIndex();
    const std::vector<std::string> expected12 = ByIndex(12);
    ASSERT_EQ(plat::kOk, plat::BeginCall(plat::CallAccess::kWrite));
    int32_t result = 0;
    EXPECT_EQ(expected, BySingleWalk(&result)) << "seed " << shape.seed;
    EXPECT_EQ(expected12, BySingleWalk(&result, 12)) << "seed " << shape.seed;
    if (!made_.empty()) {
      // A key made and one removed by the unit between two walks.
      RegistryKey key;
      bool created = false;
      ASSERT_EQ(plat::kOk, CreateSection((made_.front() + "\\New").c_str(), &key, &created));
      key.Close();
      ASSERT_EQ(STORE_OK, DeleteKeyOrValue(made_.back().c_str(), nullptr));
      const std::vector<std::string> after = BySingleWalk(&result);
      EXPECT_EQ(ByIndex(), after) << "seed " << shape.seed;
      if (!shape.longNames) {  // else the walk may end before either
        EXPECT_NE(expected, after) << "seed " << shape.seed;
      }
    }
    plat::EndCall();
  }
}

TEST_F(Walk, MissingRootIsAnEmptyTree) {
  int32_t result = -1;
  EXPECT_TRUE(BySingleWalk(&result).empty());
  EXPECT_EQ(STORE_OK, result);
}

TEST_F(Walk, VisitorCanStopEarly) {
  Build({2, 5, false, 11});
  const std::vector<std::string> all = ByIndex();
  ASSERT_GT(all.size(), 3u);
  std::vector<std::string> seen;
  EXPECT_EQ(STORE_OK, ForEachKeyPath(kNameBufferSize, [&](const char *path, int32_t) {
              seen.emplace_back(path);
              return seen.size() < 3;
            }));
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 3), seen);
}

TEST_F(Walk, KeyThatCannotBeOpenedStopsBothAlike) {
  Build({3, 4, false, 21});
  const std::vector<std::string> all = ByIndex();
  ASSERT_GT(all.size(), 10u);
  for (size_t i = 0; i < all.size(); i += 3) {
    faults::Reset();
    faults::FailPath(faults::Op::KeyOpen, all[i].c_str());
    const std::vector<std::string> expected = ByIndex();
    int32_t result = 0;
    EXPECT_EQ(expected, BySingleWalk(&result)) << all[i];
  }
}

TEST_F(Walk, FailureAtEveryCallEndsTheWalkOnAPrefix) {
  Build({3, 4, false, 31});
  int32_t result = 0;
  const std::vector<std::string> all = BySingleWalk(&result);
  ASSERT_EQ(STORE_OK, result);
  faults::Reset();
  BySingleWalk(&result);
  const int calls = faults::Calls(faults::Op::Any);
  ASSERT_GT(calls, 0);
  for (int n = 1; n <= calls; ++n) {
    faults::Reset();
    faults::FailNth(faults::Op::Any, n);
    const std::vector<std::string> seen = BySingleWalk(&result);
    EXPECT_EQ(STORE_ERR_REGISTRY, result) << "call " << n;
    ASSERT_LE(seen.size(), all.size());
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + seen.size()), seen) << "call " << n;
  }
}

}  // namespace
