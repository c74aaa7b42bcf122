// Names as texts: a prefix matched without regard to case, the number
// after it, numbered names and the directory of a path.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/faults.h"
#include "text/key_names.h"
#include "text/text_buffer.h"

namespace {

// Clears the fault settings before and after each test, so a failure armed by FailedNumberedName
// cannot strike an allocation of another test.
class KeyNames : public ::testing::Test {
 protected:
  void SetUp() override { faults::Reset(); }
  void TearDown() override { faults::Reset(); }
};

TEST_F(KeyNames, PrefixTest) {
  struct Case {
    const char *name, *prefix;
    bool matches;
  };
  const Case cases[] = {
      {"Component12", "Component", true},
      {"component3", "Component", true},
      {"COMPONENT", "Component", true},
      {"Comp", "Component", false},
      {"MyComponent", "Component", false},
      {"Zentrel Manager\\InstallConduit2", "zentrel manager\\installconduit", true},
      {"UiModule", "", true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(text::HasPrefixNoCase(TextBuffer(c.name), c.prefix), c.matches) << c.name << " / " << c.prefix;
    EXPECT_EQ(text::HasPrefixNoCase(TextBuffer(c.name), TextBuffer(c.prefix)), c.matches);
  }
}

TEST_F(KeyNames, TrailingNumber) {
  struct Case {
    const char *name;
    int32_t number;
  };
  // The 9 passed to TrailingNumber is the length of "Component", so reading starts just past the
  // prefix. A blank or a sign may come first, and the first character that is no digit ends the
  // number: "7b" gives 7. A name shorter than 9 gives 0, and digits beyond 32 bits stop at
  // INT32_MAX.
  const Case cases[] = {
      {"Component12", 12}, {"Component", 0},
      {"Componentx", 0},   {"Component7b", 7},
      {"Component 4", 4},  {"Component-3", -3},
      {"Component+8", 8},  {"Component007", 7},
      {"Comp", 0},         {"Component99999999999", INT32_MAX},
  };
  for (const Case &c : cases)
    EXPECT_EQ(text::TrailingNumber(TextBuffer(c.name), 9), c.number) << c.name;
}

TEST_F(KeyNames, NumberedNameAndDirectory) {
  TextBuffer name("old");
  EXPECT_TRUE(text::NumberedName(&name, "Component", 12));
  EXPECT_STREQ(name.text, "Component12");
  EXPECT_TRUE(text::NumberedName(&name, "notifier", 0));
  EXPECT_STREQ(name.text, "notifier0");
  // Into a fixed buffer: the same names, cut to fit.
  char fixed[20];
  EXPECT_TRUE(text::NumberedName(fixed, sizeof fixed, "Notifier", INT32_MIN));
  EXPECT_STREQ(fixed, "Notifier-2147483648");
  // Eleven bytes hold ten characters and the terminator, so "Notifier123" loses its last digit and
  // the call returns false. The call before fits exactly: 8 letters, 11 characters of number and
  // the terminator fill the 20 bytes.
  EXPECT_FALSE(text::NumberedName(fixed, 11, "Notifier", 123));
  EXPECT_STREQ(fixed, "Notifier12");

  const TextBuffer path("C:\\dir\\sub\\Zentrel.exe");
  EXPECT_STREQ(text::Directory(path).text, "C:\\dir\\sub");
  EXPECT_STREQ(text::DirectoryWithSeparator(path).text, "C:\\dir\\sub\\");
  EXPECT_STREQ(text::Directory(TextBuffer("file")).text, "");
  EXPECT_STREQ(text::DirectoryWithSeparator(TextBuffer("file")).text, "");
}

TEST_F(KeyNames, FailedNumberedName) {
  TextBuffer name(static_cast<const char *>(nullptr));
  // A buffer made from a null pointer has no block, so the first call must allocate and meets the
  // armed failure. The failure strikes once: the same call then succeeds.
  faults::FailNth(faults::Op::MemAlloc, 1);
  EXPECT_FALSE(text::NumberedName(&name, "Component", 12));
  EXPECT_TRUE(text::NumberedName(&name, "Component", 12));
  EXPECT_STREQ(name.text, "Component12");
}

}  // namespace
