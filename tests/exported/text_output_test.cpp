// What every getter of a stored text promises its caller: the checks of the
// buffer and size pointers, a text that does not fit refused whole with the
// size it needs, the terminator inside the size given, and nothing written
// past that size. The path and creator getters have contracts of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "include/velkor.h"
#include "support/creator_texts.h"
#include "support/registry_fixture.h"
#include "support/registry_keys.h"

namespace {

struct TextGetter {
  std::string name;
  std::function<int32_t(const char *text)> store;  // makes text what the getter reads
  std::function<int32_t(char *buffer, int32_t *size)> get;
  int32_t nullBuffer;  // the result for a null buffer and a size
  int32_t nullSize;    // the result for a buffer and a null size
  bool sizeQuery;      // a null buffer asks for the size needed
};

std::vector<TextGetter> TextGetters() {
  std::vector<TextGetter> getters;
  for (const testsupport::TextPair &pair : testsupport::kTextPairs)
    getters.push_back({std::string("VkGetCreator") + pair.name,
                       [set = pair.set](const char *text) { return set("abcd", text); },
                       [get = pair.get](char *buffer, int32_t *size) { return get("abcd", buffer, size); },
                       ERR_INVALID_POINTER, ERR_BUFFER_TOO_SMALL, false});
  const TextGetter others[] = {
      {"VkGetCreatorValueString",
       [](const char *text) { return VkSetCreatorValueString("abcd", "Mine", text); },
       [](char *buffer, int32_t *size) { return VkGetCreatorValueString("abcd", "Mine", buffer, size, "d"); },
       ERR_INVALID_POINTER, ERR_BUFFER_TOO_SMALL, false},
      {"VkGetComPort 0", [](const char *text) { return VkSetComPort(0, text); },
       [](char *buffer, int32_t *size) { return VkGetComPort(0, buffer, size); }, ERR_INVALID_POINTER,
       ERR_BUFFER_TOO_SMALL, false},
      {"VkGetComPort 1", [](const char *text) { return VkSetComPort(1, text); },
       [](char *buffer, int32_t *size) { return VkGetComPort(1, buffer, size); }, ERR_INVALID_POINTER,
       ERR_BUFFER_TOO_SMALL, false},
      {"VkGetBackupConduit", VkSetBackupConduit, VkGetBackupConduit, ERR_INVALID_POINTER,
       ERR_BUFFER_TOO_SMALL, false},
      {"VkGetNotifierDll", [](const char *text) { return VkSetNotifierDll(3, text); },
       [](char *buffer, int32_t *size) { return VkGetNotifierDll(3, buffer, size); }, ERR_INVALID_POINTER,
       ERR_BUFFER_TOO_SMALL, false},
      {"VkGetCorePath", VkSetCorePath, VkGetCorePath, ERR_INVALID_POINTER, ERR_BUFFER_TOO_SMALL, false},
      {"VkGetZentrelExecPath", VkSetZentrelExecPath, VkGetZentrelExecPath, ERR_INVALID_POINTER,
       ERR_BUFFER_TOO_SMALL, false},
      {"OvGetValueString", [](const char *text) { return OvSetValueString("Prefs", "t", text); },
       [](char *buffer, int32_t *size) { return OvGetValueString("Prefs", "t", buffer, size, "d"); },
       ERR_BUFFER_TOO_SMALL, ERR_INVALID_POINTER, true},
      {"OvGetZentrelValueString", [](const char *text) { return OvSetZentrelValueString("Sub", "t", text); },
       [](char *buffer, int32_t *size) { return OvGetZentrelValueString("Sub", "t", buffer, size, "d"); },
       ERR_BUFFER_TOO_SMALL, ERR_INVALID_POINTER, true},
  };
  getters.insert(getters.end(), std::begin(others), std::end(others));
  return getters;
}

class TextOutput : public testsupport::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    testsupport::MakeConduit("Component0", "abcd");
  }

  static constexpr int32_t kRoom = 16;
  char buffer_[kRoom];

  void Fill() { std::memset(buffer_, 'Z', sizeof buffer_); }
  // The first index from which the buffer is untouched.
  int32_t UntouchedFrom() const {
    int32_t i = kRoom;
    while (i > 0 && buffer_[i - 1] == 'Z')
      --i;
    return i;
  }
};

constexpr char kText[] = "abcdef";
constexpr int32_t kNeeded = 7;  // with its terminator

TEST_F(TextOutput, EveryTextGetterKeepsTheContract) {
  for (const TextGetter &getter : TextGetters()) {
    SCOPED_TRACE(getter.name);
    ASSERT_EQ(0, getter.store(kText));

    int32_t size = kRoom;
    EXPECT_EQ(getter.nullBuffer, getter.get(nullptr, &size));
    EXPECT_EQ(getter.sizeQuery ? kNeeded : kRoom, size);
    Fill();
    EXPECT_EQ(getter.nullSize, getter.get(buffer_, nullptr));
    EXPECT_EQ(0, UntouchedFrom());
    EXPECT_EQ(ERR_INVALID_POINTER, getter.get(nullptr, nullptr));

    // Too small: refused, with the size it needs and nothing past the size given.
    for (int32_t given : {-1, 0, 1, kNeeded - 1}) {
      Fill();
      size = given;
      EXPECT_EQ(ERR_BUFFER_TOO_SMALL, getter.get(buffer_, &size)) << given;
      EXPECT_EQ(kNeeded, size) << given;
      EXPECT_LE(UntouchedFrom(), std::max(given, 0)) << given;
    }
    // Enough: the text and its terminator, the size they take, nothing after.
    for (int32_t given : {kNeeded, kRoom}) {
      Fill();
      size = given;
      EXPECT_EQ(0, getter.get(buffer_, &size)) << given;
      EXPECT_STREQ(kText, buffer_) << given;
      EXPECT_EQ(kNeeded, size) << given;
      EXPECT_EQ(kNeeded, UntouchedFrom()) << given;
    }
  }
}

}  // namespace
