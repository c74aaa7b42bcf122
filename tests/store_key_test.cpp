// The store's key handle: what a key it made, a closed handle and a
// deletion below a parent do.
#include <gtest/gtest.h>

#include <string>

#include "platform/faults.h"
#include "store/key.h"
#include "support/registry_fixture.h"
#include "support/registry_keys.h"

using namespace store;

namespace {

using testsupport::KeyExists;
using testsupport::StoredText;

class StoreKey : public testsupport::RegistryTest {};

TEST_F(StoreKey, AKeyItMadeTakesNoTypeQueryAndIsTakenBackWhenItsFirstWriteFails) {
  {
    Key root;
    Key key;
    bool created = false;
    ASSERT_EQ(plat::kOk, CreateSection("New", &root, &key, &created));
    EXPECT_TRUE(created);
    faults::Reset();
    EXPECT_EQ(STORE_OK, key.WriteNewString("a", "1"));
    EXPECT_EQ(STORE_OK, key.WriteNewDword("b", 2));
    EXPECT_EQ(0, faults::Calls(faults::Op::KeyQueryValue));
    // Any later write of a name asks for its type: "a" stays a text.
    EXPECT_EQ(STORE_ERR_WRONG_TYPE, key.WriteDword("a", 3));
  }
  EXPECT_EQ("1", StoredText("New", "a"));

  // The first write of a made key fails: the key goes, with nothing in it.
  {
    Key root;
    Key key;
    ASSERT_EQ(plat::kOk, CreateSection("Gone", &root, &key));
    faults::FailNth(faults::Op::KeySetValue, 1);
    EXPECT_EQ(STORE_ERR_REGISTRY, key.WriteString("a", "1"));
    faults::Reset();
    EXPECT_FALSE(key.IsOpen());
  }
  EXPECT_FALSE(KeyExists("Gone"));

  // Kept for a caller that writes several values and takes it back itself.
  {
    Key root;
    Key key;
    ASSERT_EQ(plat::kOk, CreateSection("Kept", &root, &key));
    key.KeepWhenWritesFail();
    faults::FailNth(faults::Op::KeySetValue, 1);
    EXPECT_EQ(STORE_ERR_REGISTRY, key.WriteNewString("a", "1"));
    faults::Reset();
    EXPECT_EQ(STORE_OK, key.WriteNewString("b", "2"));
  }
  EXPECT_EQ("<missing>", StoredText("Kept", "a"));
  EXPECT_EQ("2", StoredText("Kept", "b"));

  // A key that was there is no made key: its values' types are asked for.
  {
    Key root;
    Key key;
    bool created = true;
    ASSERT_EQ(plat::kOk, CreateSection("Kept", &root, &key, &created));
    EXPECT_FALSE(created);
    EXPECT_EQ(STORE_ERR_WRONG_TYPE, key.WriteNewDword("b", 1));
  }
}

// A closed handle, or one below a closed parent, never stands for the
// hive's own root: every access fails and nothing is written anywhere.
TEST_F(StoreKey, AClosedHandleFailsEveryAccess) {
  Key closed;
  Key key;
  EXPECT_NE(plat::kOk, key.Open(closed, "Software"));
  EXPECT_NE(plat::kOk, key.Create(closed, "Stray"));
  char buffer[8];
  int32_t size = sizeof buffer;
  uint32_t value = 0;
  int32_t count = 0;
  EXPECT_EQ(STORE_ERR_REGISTRY, key.ReadString("v", buffer, &size, "d"));
  EXPECT_EQ(STORE_ERR_REGISTRY, key.ReadDword("v", &value, 1));
  EXPECT_EQ(STORE_ERR_REGISTRY, key.WriteString("v", "x"));
  EXPECT_EQ(STORE_ERR_REGISTRY, key.WriteDword("v", 1));
  EXPECT_EQ(STORE_ERR_REGISTRY, key.CountValues(&count));
  EXPECT_EQ(STORE_ERR_REGISTRY, key.DeleteValue("v"));
  EXPECT_FALSE(KeyExists(nullptr));
  EXPECT_FALSE(KeyExists("Stray"));
}

// A tree is deleted below each parent: a subkey whose path from the root
// passes the store's limit is refused, as a deletion by path refuses it,
// and what went before it stays gone.
TEST_F(StoreKey, TreesAreDeletedBelowEachParentWithinThePathLimit) {
  const std::string deep(200, 'd');
  testsupport::MakeKey("T\\A");
  testsupport::MakeKeyBelow("T\\" + deep, std::string(100, 'e'));
  {
    Key root;
    Key key;
    ASSERT_EQ(plat::kOk, OpenSection("T", &root, &key));
    EXPECT_EQ(STORE_ERR_REGISTRY, key.DeleteTree());
  }
  EXPECT_FALSE(KeyExists("T\\A"));
  EXPECT_TRUE(KeyExists(("T\\" + deep).c_str()));

  testsupport::MakeKey("U\\B\\C");
  {
    Key root;
    Key key;
    ASSERT_EQ(plat::kOk, OpenSection("U", &root, &key));
    EXPECT_EQ(STORE_OK, key.DeleteTree());
    EXPECT_FALSE(key.IsOpen());
  }
  EXPECT_FALSE(KeyExists("U"));
  EXPECT_TRUE(KeyExists("T"));

  // The root opened again below itself has no name of its own: deleting it
  // would name its parent, and nothing is deleted.
  testsupport::CleanRegistry();
  testsupport::MakeEmptyKey(nullptr);
  {
    Key root;
    Key again;
    ASSERT_EQ(plat::kOk, OpenSection(nullptr, &root, &again));
    EXPECT_NE(plat::kOk, again.Remove());
  }
  EXPECT_TRUE(KeyExists(nullptr));
}

}  // namespace
