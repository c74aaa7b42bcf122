/*
 * Makes, reads and deletes registry keys for the tests. Sections are paths below the desktop root
 * and go through the store, while DeleteTree uses the registry service under whatever parent
 * handle it gets. A failed ASSERT_EQ in a maker returns from that maker only, so the calling test
 * is marked failed but runs on.
 */
#include "support/registry_keys.h"

#include <gtest/gtest.h>

#include "include/velkor.h"
#include "platform/registry.h"
#include "store/registry_key.h"
#include "store/store.h"

namespace testsupport {

uint32_t CreatorOf(const char *text) {
  uint32_t id = 0;
  EXPECT_EQ(0, VkConvertStringToCreatorID(text, &id)) << text;
  return id;
}

void MakeConduit(const std::string &section, const char *creator) {
  ASSERT_EQ(store::STORE_OK, store::WriteDword(section.c_str(), "Creator", CreatorOf(creator))) << section;
}

void MakeKey(const std::string &section) {
  ASSERT_EQ(store::STORE_OK, store::WriteDword(section.c_str(), "v", 1)) << section;
}

void MakeEmptyKey(const char *section) {
  store::RegistryKey key;
  bool created = false;
  ASSERT_EQ(plat::kOk, store::CreateSection(section, &key, &created)) << (section ? section : "<root>");
}

void MakeKeyBelow(const std::string &section, const std::string &leaf) {
  store::RegistryKey key;
  bool created = false;
  ASSERT_EQ(plat::kOk, store::CreateSection(section.c_str(), &key, &created)) << section;
  store::RegistryKey sub;
  // Created through the open handle by leaf name alone, so the store doesn't check the joined
  // path: 202 characters, a backslash and 100 more make 303, above its limit of 260.
  ASSERT_EQ(plat::kOk, plat::KeyCreate(key.get(), leaf.c_str(), sub.out(), &created)) << leaf;
}

bool KeyExists(const char *section) {
  store::RegistryKey key;
  return store::OpenSection(section, &key) == plat::kOk;
}

uint32_t CreatorAt(const std::string &section) {
  uint32_t value = 0;
  // The result is ignored: a missing value gives the default 0, which can't be told from a stored
  // 0.
  store::ReadDword(section.c_str(), "Creator", &value, 0);
  return value;
}

std::string StoredText(const std::string &section, const char *name) {
  char buffer[1024] = {};
  int32_t size = sizeof buffer;
  switch (const int32_t rc = store::ReadString(section.c_str(), name, buffer, &size, nullptr)) {
    case store::STORE_OK:
      return buffer;
    case store::STORE_ERR_NULL_ARGUMENT:
      return "<missing>";
    case store::STORE_ERR_WRONG_TYPE:
      return "<not a text>";
    default:
      return "<error " + std::to_string(rc) + ">";
  }
}

std::vector<std::string> RegistryListing() {
  std::vector<std::string> listing;
  store::ForEachKeyPath(store::kNameBufferSize, [&](const char *path, int32_t) {
    listing.push_back(path);
    return true;
  });
  for (std::string &entry : listing) {
    int32_t values = -1;
    store::CountValues(entry.c_str(), &values);
    entry += " (" + std::to_string(values) + ")";
  }
  return listing;
}

void DeleteTree(plat::RegKey parent, const char *path) {
  plat::RegKey key = nullptr;
  if (plat::KeyOpen(parent, path, &key) != plat::kOk)
    return;
  // Index 0 is asked for each time, because deleting the first subkey moves the next into its
  // place; a rising index would skip keys. Children go before their parent, as a key with subkeys
  // can't be deleted by a plain delete.
  for (;;) {
    char name[300];
    uint32_t size = sizeof name;
    if (plat::KeyEnumSubkey(key, 0, name, &size) != plat::kOk)
      break;
    DeleteTree(key, name);
  }
  plat::KeyClose(key);
  plat::KeyDeleteSubkey(parent, path);
}

}  // namespace testsupport
