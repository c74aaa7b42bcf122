// Keys by running index, values by index, and deletion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/faults.h"
#include "store/store.h"
#include "support/registry_fixture.h"
#include "support/registry_keys.h"

using namespace store;

namespace {

using testsupport::KeyExists;
using testsupport::MakeEmptyKey;
using testsupport::MakeKeyBelow;

class StoreKeys : public testsupport::RegistryTest {
 protected:
  // Makes a key (with a value, so that it exists) for each path.
  static void Make(const std::vector<std::string> &paths) {
    for (const std::string &path : paths)
      testsupport::MakeKey(path);
  }
  static std::string PathAt(int32_t index, int32_t *result, int32_t capacity = kNameBufferSize) {
    char buffer[512] = {};
    int32_t size = capacity;
    *result = KeyPathByIndex(index, buffer, &size);
    return buffer;
  }
};

TEST_F(StoreKeys, RunningIndexOfTheExampleTree) {
  Make({"A\\A1\\X", "A\\A2", "B\\B1"});
  int32_t count = -1;
  ASSERT_EQ(STORE_OK, CountKeys(&count));
  EXPECT_EQ(6, count);
  const char *expected[] = {"A", "B", "A\\A1", "A\\A2", "A\\A1\\X", "B\\B1"};
  for (int32_t i = 0; i < 6; ++i) {
    int32_t rc = 0;
    EXPECT_EQ(expected[i], PathAt(i, &rc)) << i;
    EXPECT_EQ(STORE_OK, rc);
  }
  int32_t rc = 0;
  PathAt(6, &rc);
  EXPECT_EQ(STORE_ERR_NO_SUCH_INDEX, rc);
  PathAt(-1, &rc);
  EXPECT_EQ(STORE_ERR_NO_SUCH_INDEX, rc);
}

TEST_F(StoreKeys, KeyPathByIndexArguments) {
  Make({"Top\\Sub"});
  char buffer[32];
  int32_t size = 32;
  EXPECT_EQ(STORE_ERR_NULL_ARGUMENT, KeyPathByIndex(0, nullptr, &size));
  EXPECT_EQ(STORE_ERR_NULL_ARGUMENT, KeyPathByIndex(0, buffer, nullptr));
  EXPECT_EQ(STORE_ERR_NO_SUCH_INDEX, KeyPathByIndex(-1, nullptr, nullptr));
  EXPECT_EQ(STORE_ERR_NULL_ARGUMENT, CountKeys(nullptr));
}

TEST_F(StoreKeys, KeyPathByIndexCapacity) {
  Make({"Top\\Sub"});  // "Top" (3) at index 0, "Top\Sub" (7) at index 1
  struct Case {
    int32_t index, capacity, result;
  } cases[] = {
      {1, 8, STORE_OK},                    // length + 1 fits below a prefix
      {1, 7, STORE_ERR_BUFFER_TOO_SMALL},  //
      {0, 5, STORE_OK},                    // a root subkey needs one more
      {0, 4, STORE_ERR_BUFFER_TOO_SMALL},
  };
  for (const Case &c : cases) {
    char buffer[16] = "untouched";
    int32_t size = c.capacity;
    EXPECT_EQ(c.result, KeyPathByIndex(c.index, buffer, &size)) << c.index << " " << c.capacity;
    if (c.result == STORE_OK) {
      EXPECT_EQ(static_cast<int32_t>(std::string(buffer).size()) + 1, size);
    } else {
      EXPECT_EQ(c.capacity, size);  // the size needed is not reported
      EXPECT_STREQ("untouched", buffer);
    }
  }
}

TEST_F(StoreKeys, EmptyRootAndMissingRoot) {
  int32_t count = -1;
  EXPECT_EQ(STORE_ERR_REGISTRY, CountKeys(&count));  // no root yet
  EXPECT_EQ(-1, count);
  int32_t rc = 0;
  PathAt(0, &rc);
  EXPECT_EQ(STORE_ERR_NO_SUCH_INDEX, rc);
  MakeEmptyKey(nullptr);
  EXPECT_EQ(STORE_OK, CountKeys(&count));
  EXPECT_EQ(0, count);
  PathAt(0, &rc);
  EXPECT_EQ(STORE_ERR_NO_SUCH_INDEX, rc);
}

TEST_F(StoreKeys, WalkRefusesPathsPastTheLimit) {
  // deep has 252 characters; its subkey's path would have 262.
  const std::string deep = "P\\" + std::string(250, 'n');
  const std::string leaf(9, 'm');
  MakeKeyBelow(deep, leaf);
  Make({"Q"});
  int32_t count = 0;
  EXPECT_EQ(STORE_ERR_INVALID_SECTION, CountKeys(&count));  // it cannot be entered
  int32_t rc = 0;
  EXPECT_EQ("P", PathAt(0, &rc));
  EXPECT_EQ("Q", PathAt(1, &rc));
  EXPECT_EQ(deep, PathAt(2, &rc));
  PathAt(3, &rc);
  EXPECT_EQ(STORE_ERR_BUFFER_TOO_SMALL, rc);
  // It can still be named when the buffer is large enough.
  EXPECT_EQ(deep + "\\" + leaf, PathAt(3, &rc, 300));
  EXPECT_EQ(STORE_OK, rc);
}

TEST_F(StoreKeys, WalkStopsAtAKeyThatCannotBeOpened) {
  Make({"A\\A1", "B\\B1"});
  faults::FailPath(faults::Op::KeyOpen, "A");
  int32_t rc = 0;
  EXPECT_EQ("A", PathAt(0, &rc));
  EXPECT_EQ("B", PathAt(1, &rc));
  PathAt(2, &rc);
  EXPECT_EQ(STORE_ERR_NO_SUCH_INDEX, rc);
  int32_t count = 0;
  EXPECT_EQ(STORE_ERR_REGISTRY, CountKeys(&count));
}

TEST_F(StoreKeys, Values) {
  ASSERT_EQ(STORE_OK, WriteString("K", "first", "1"));
  ASSERT_EQ(STORE_OK, WriteString("K", "second", "2"));
  int32_t count = 0;
  EXPECT_EQ(STORE_OK, CountValues("K", &count));
  EXPECT_EQ(2, count);
  EXPECT_EQ(STORE_ERR_REGISTRY, CountValues("Missing", &count));
  EXPECT_EQ(STORE_ERR_INVALID_SECTION, CountValues("", &count));
  EXPECT_EQ(STORE_ERR_NULL_ARGUMENT, CountValues("K", nullptr));

  std::vector<std::string> names;
  for (int32_t i = 0; i < 2; ++i) {
    char name[16];
    int32_t size = 16;
    ASSERT_EQ(STORE_OK, ValueNameByIndex("K", i, name, &size));
    EXPECT_EQ(static_cast<int32_t>(std::string(name).size()), size);
    names.push_back(name);
  }
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), names);

  char name[16];
  int32_t size = 16;
  EXPECT_EQ(STORE_ERR_NO_SUCH_INDEX, ValueNameByIndex("K", 2, name, &size));
  EXPECT_EQ(STORE_ERR_NO_SUCH_INDEX, ValueNameByIndex("K", -1, name, &size));
  EXPECT_EQ(STORE_ERR_REGISTRY, ValueNameByIndex("Missing", 0, name, &size));
  EXPECT_EQ(STORE_ERR_NULL_ARGUMENT, ValueNameByIndex("K", 0, nullptr, &size));
  EXPECT_EQ(STORE_ERR_NULL_ARGUMENT, ValueNameByIndex("K", 0, name, nullptr));
  size = 3;
  EXPECT_EQ(STORE_ERR_BUFFER_TOO_SMALL, ValueNameByIndex("K", 0, name, &size));
}

TEST_F(StoreKeys, DeleteArguments) {
  const std::string tooLong(261, 'x');
  EXPECT_EQ(STORE_ERR_INVALID_SECTION, DeleteKeyOrValue("", nullptr));
  EXPECT_EQ(STORE_ERR_INVALID_SECTION, DeleteKeyOrValue(tooLong.c_str(), "v"));
  EXPECT_EQ(STORE_ERR_INVALID_NAME, DeleteKeyOrValue("K", ""));
  EXPECT_EQ(STORE_ERR_NULL_ARGUMENT, DeleteKeyOrValue(nullptr, "v"));
  EXPECT_EQ(STORE_OK, DeleteKeyOrValue("Missing", nullptr));
  EXPECT_EQ(STORE_OK, DeleteKeyOrValue("Missing", "v"));
}

TEST_F(StoreKeys, DeletingTheLastValueDeletesTheKey) {
  ASSERT_EQ(STORE_OK, WriteDword("One", "a", 1));
  ASSERT_EQ(STORE_OK, WriteDword("Two", "a", 1));
  ASSERT_EQ(STORE_OK, WriteDword("Two", "b", 1));
  Make({"Parent\\Child"});
  ASSERT_EQ(STORE_OK, WriteDword("Parent", "p", 1));
  MakeEmptyKey("Empty");

  EXPECT_EQ(STORE_OK, DeleteKeyOrValue("One", "A"));
  EXPECT_FALSE(KeyExists("One"));
  EXPECT_EQ(STORE_OK, DeleteKeyOrValue("Two", "a"));
  EXPECT_TRUE(KeyExists("Two"));
  EXPECT_EQ(STORE_OK, DeleteKeyOrValue("Parent", "p"));
  EXPECT_TRUE(KeyExists("Parent"));  // it still has a subkey
  EXPECT_EQ(STORE_OK, DeleteKeyOrValue("Empty", "nothing"));
  EXPECT_FALSE(KeyExists("Empty"));
}

TEST_F(StoreKeys, DeletingAKeyTakesEverythingBelowIt) {
  Make({"T\\L1a\\L2a\\L3", "T\\L1a\\L2b", "T\\L1b", "Other"});
  ASSERT_EQ(STORE_OK, WriteString("T", "top", "x"));
  ASSERT_EQ(STORE_OK, WriteString("T\\L1a", "mid", "y"));
  EXPECT_EQ(STORE_OK, DeleteKeyOrValue("T", nullptr));
  EXPECT_FALSE(KeyExists("T"));
  EXPECT_TRUE(KeyExists("Other"));
  EXPECT_EQ(STORE_OK, DeleteKeyOrValue(nullptr, nullptr));
  EXPECT_FALSE(KeyExists(nullptr));
}

TEST_F(StoreKeys, DeletionIsNotTransactional) {
  Make({"T\\A", "T\\B"});
  ASSERT_EQ(STORE_OK, WriteDword("T", "v1", 1));
  ASSERT_EQ(STORE_OK, WriteDword("T", "v2", 2));
  // The values go, then the first subkey; deleting the second fails.
  faults::FailPath(faults::Op::KeyDeleteSubkey, "T\\B");
  EXPECT_EQ(STORE_ERR_REGISTRY, DeleteKeyOrValue("T", nullptr));
  int32_t values = -1;
  EXPECT_EQ(STORE_OK, CountValues("T", &values));
  EXPECT_EQ(0, values);
  EXPECT_FALSE(KeyExists("T\\A"));
  EXPECT_TRUE(KeyExists("T\\B"));

  faults::Reset();
  faults::FailNth(faults::Op::KeyQueryInfo, 1);
  EXPECT_EQ(STORE_ERR_REGISTRY, DeleteKeyOrValue("T", nullptr));
  EXPECT_TRUE(KeyExists("T\\B"));
  faults::FailNth(faults::Op::KeyEnumSubkey, 1);
  EXPECT_EQ(STORE_ERR_REGISTRY, DeleteKeyOrValue("T", nullptr));
  EXPECT_EQ(STORE_OK, DeleteKeyOrValue("T", nullptr));
  EXPECT_FALSE(KeyExists("T"));
}

TEST_F(StoreKeys, ChildPastTheLimitFailsItsParent) {
  const std::string parent(250, 'p');
  MakeKeyBelow(parent, std::string(20, 'c'));
  EXPECT_EQ(STORE_ERR_REGISTRY, DeleteKeyOrValue(parent.c_str(), nullptr));
  EXPECT_TRUE(KeyExists(parent.c_str()));
}

}  // namespace
