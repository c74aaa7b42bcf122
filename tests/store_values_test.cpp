// Single values below the desktop root: reading with defaults, writing
// without replacing a value of another type, and the result codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/velkor.h"
#include "platform/faults.h"
#include "store/raw_values.h"
#include "store/store.h"
#include "support/registry_fixture.h"
#include "support/registry_keys.h"

using namespace store;

namespace {

// Each test starts with a clean registry from the base's SetUp, and CleanRegistry resets the fault
// seam first, so a fault armed in one test can't fire in the next. That is why the tests can share
// section names such as "Sec".
class StoreValues : public testsupport::RegistryTest {};

using testsupport::KeyExists;

TEST_F(StoreValues, SectionAndNameLimits) {
  // Key names have at most 255 characters: the longest section has two levels.
  const std::string longest = std::string(200, 's') + "\\" + std::string(59, 't');
  // The longest section has 200 + 1 + 59 = 260 characters, the backslash included; one more makes
  // 261, which is refused.
  const std::string tooLong = longest + "t";
  EXPECT_EQ(STORE_OK, WriteDword(longest.c_str(), "v", 1));
  uint32_t value = 0;
  EXPECT_EQ(STORE_OK, ReadDword(longest.c_str(), "v", &value, 0));
  EXPECT_EQ(1u, value);
  EXPECT_EQ(STORE_ERR_INVALID_SECTION, WriteDword(tooLong.c_str(), "v", 1));
  EXPECT_EQ(STORE_ERR_INVALID_SECTION, ReadDword("", "v", &value, 0));
  // With section and name both null, the section's error is the one reported: the section is
  // checked before the name.
  EXPECT_EQ(STORE_ERR_INVALID_SECTION, ReadDword(nullptr, nullptr, &value, 0));
  EXPECT_EQ(STORE_ERR_INVALID_NAME, ReadDword("s", nullptr, &value, 0));
  EXPECT_EQ(STORE_ERR_INVALID_NAME, WriteString("s", "", "x"));
  EXPECT_EQ(STORE_ERR_INVALID_NAME, WriteString("s", std::string(261, 'n').c_str(), "x"));
  const std::string longestName(260, 'n');
  EXPECT_EQ(STORE_OK, WriteString("s", longestName.c_str(), "x"));
}

TEST_F(StoreValues, ReadStringOfMissingValueFallsBackToDefault) {
  char buffer[8] = "zzzzzzz";
  int32_t size = 1;
  // The default is held to the same capacity as a stored text: "x" needs 2 bytes with its
  // terminator, so a capacity of 1 fails and size comes back as 2.
  EXPECT_EQ(STORE_ERR_BUFFER_TOO_SMALL, ReadString("Sec", "v", buffer, &size, "x"));
  EXPECT_EQ(2, size);
  size = 2;
  EXPECT_EQ(STORE_OK, ReadString("Sec", "v", buffer, &size, "x"));
  EXPECT_STREQ("x", buffer);
  EXPECT_EQ(2, size);
  size = 8;
  // With no default to fall back on, a missing value gives this code. StoredText passes a null
  // default and relies on it to tell a missing value from an empty text.
  EXPECT_EQ(STORE_ERR_NULL_ARGUMENT, ReadString("Sec", "v", buffer, &size, nullptr));
  EXPECT_EQ(ERR_INVALID_POINTER, MapStoreResult(STORE_ERR_NULL_ARGUMENT));
  // A missing value of an existing key behaves as a missing key.
  ASSERT_EQ(STORE_OK, WriteString("Sec", "other", "o"));
  size = 8;
  EXPECT_EQ(STORE_OK, ReadString("Sec", "v", buffer, &size, "dflt"));
  EXPECT_STREQ("dflt", buffer);
  EXPECT_EQ(5, size);
}

TEST_F(StoreValues, ReadStringSizes) {
  ASSERT_EQ(STORE_OK, WriteString("Sec", "v", "abcde"));
  int32_t size = 100;
  // A null buffer only asks for the size: the claimed capacity of 100 doesn't count, and size
  // comes back as 6, five characters and the terminator.
  EXPECT_EQ(STORE_ERR_BUFFER_TOO_SMALL, ReadString("Sec", "v", nullptr, &size, nullptr));
  EXPECT_EQ(6, size);
  char buffer[16] = {};
  size = 5;
  EXPECT_EQ(STORE_ERR_BUFFER_TOO_SMALL, ReadString("Sec", "v", buffer, &size, "d"));
  EXPECT_EQ(6, size);
  size = 6;
  EXPECT_EQ(STORE_OK, ReadString("Sec", "v", buffer, &size, nullptr));
  EXPECT_STREQ("abcde", buffer);
  EXPECT_EQ(6, size);
  EXPECT_EQ(STORE_ERR_NULL_ARGUMENT, ReadString("Sec", "v", buffer, nullptr, nullptr));
  // A negative capacity is no room at all.
  size = -5;
  EXPECT_EQ(STORE_ERR_BUFFER_TOO_SMALL, ReadString("Sec", "v", buffer, &size, nullptr));
  EXPECT_EQ(6, size);
}

// A text another program stored without its terminator reads back with one,
// in a buffer that holds the text and a terminator, and no more.
TEST_F(StoreValues, ATextStoredWithoutItsTerminatorReadsBackTerminated) {
  ASSERT_EQ(STORE_OK, WriteRawValue("Sec", RawValue{"v", 1 /* REG_SZ */, "abc"}));
  char buffer[8];
  // The filler shows how far the read writes: with a capacity of 4, the bytes from the fifth on
  // must still be 'X'.
  std::memset(buffer, 'X', sizeof buffer);
  int32_t size = 4;
  EXPECT_EQ(STORE_OK, ReadString("Sec", "v", buffer, &size, nullptr));
  // Both strings are built with an explicit length of 8, since a plain C string comparison would
  // stop at the terminator and miss the bytes behind it.
  EXPECT_EQ(std::string("abc\0XXXX", 8), std::string(buffer, 8));
  EXPECT_EQ(4, size);
}

TEST_F(StoreValues, ReadStringOfNumberIsWrongTypeOnceItFits) {
  ASSERT_EQ(STORE_OK, WriteDword("Sec", "n", 7));
  char buffer[8];
  // A number takes 4 bytes. With room for 4 the type is what fails; with room for 3 the size fails
  // first, and the 4 bytes needed are reported.
  int32_t size = 4;
  EXPECT_EQ(STORE_ERR_WRONG_TYPE, ReadString("Sec", "n", buffer, &size, nullptr));
  size = 3;
  EXPECT_EQ(STORE_ERR_BUFFER_TOO_SMALL, ReadString("Sec", "n", buffer, &size, nullptr));
  EXPECT_EQ(4, size);
}

// A text is read as a leading signed decimal: blanks and a sign are accepted, reading stops at the
// first other character, and no digits give 0. "-7x" gives -7, stored as 4294967289. A text of 15
// characters and its terminator fill 16 bytes; one more character fails instead of being cut.
TEST_F(StoreValues, ReadDwordOfTexts) {
  struct Case {
    const char *text;
    int32_t result;
    uint32_t value;
  } cases[] = {
      {"12", STORE_OK, 12},
      {"-7x", STORE_OK, static_cast<uint32_t>(-7)},
      {"", STORE_OK, 0},
      {"abc", STORE_OK, 0},
      {" +42", STORE_OK, 42},
      {"123456789012345", STORE_OK, 2147483647u},  // 15 characters: read, saturated
      {"   000000000042", STORE_OK, 42},
      {"1234567890123456", STORE_ERR_REGISTRY, 99},  // 16 characters do not fit
  };
  for (const Case &c : cases) {
    // On the first pass there is no "Sec" yet, so deleting a missing key must succeed too.
    ASSERT_EQ(STORE_OK, DeleteKeyOrValue("Sec", nullptr));
    ASSERT_EQ(STORE_OK, WriteString("Sec", "t", c.text));
    // 99 is neither the default 5 nor a parsed result, so the last case proves that a failed read
    // leaves the output alone and doesn't fall back to the default.
    uint32_t value = 99;
    EXPECT_EQ(c.result, ReadDword("Sec", "t", &value, 5)) << c.text;
    EXPECT_EQ(c.value, value) << c.text;
  }
}

TEST_F(StoreValues, ReadDwordDefaultsAndNullOut) {
  uint32_t value = 0;
  EXPECT_EQ(STORE_OK, ReadDword("Missing", "v", &value, 77));
  EXPECT_EQ(77u, value);
  EXPECT_EQ(STORE_ERR_NULL_ARGUMENT, ReadDword("Missing", "v", nullptr, 77));
  // This number is above the signed range, so it shows that stored numbers come back whole and
  // aren't limited to 2147483647 as texts are.
  ASSERT_EQ(STORE_OK, WriteDword("Sec", "n", 0xDEADBEEF));
  EXPECT_EQ(STORE_OK, ReadDword("Sec", "n", &value, 0));
  EXPECT_EQ(0xDEADBEEFu, value);
  EXPECT_EQ(STORE_ERR_NULL_ARGUMENT, ReadDword("Sec", "n", nullptr, 0));
  EXPECT_EQ(STORE_OK, ReadDword("Sec", "absent", &value, 3));
  EXPECT_EQ(3u, value);
}

TEST_F(StoreValues, WritersNeverReplaceAnotherType) {
  ASSERT_EQ(STORE_OK, WriteString("Sec", "t", "text"));
  ASSERT_EQ(STORE_OK, WriteDword("Sec", "n", 1));
  EXPECT_EQ(STORE_ERR_WRONG_TYPE, WriteDword("Sec", "t", 5));
  EXPECT_EQ(STORE_ERR_WRONG_TYPE, WriteString("Sec", "n", "x"));
  // The stored type is checked before the text: a null text for the number "n", found here as "N",
  // gives the type error and not STORE_ERR_NULL_ARGUMENT.
  EXPECT_EQ(STORE_ERR_WRONG_TYPE, WriteString("Sec", "N", nullptr));
  char buffer[8];
  int32_t size = 8;
  EXPECT_EQ(STORE_OK, ReadString("Sec", "T", buffer, &size, nullptr));
  EXPECT_STREQ("text", buffer);
  uint32_t value = 0;
  EXPECT_EQ(STORE_OK, ReadDword("Sec", "n", &value, 0));
  EXPECT_EQ(1u, value);
  // Overwriting with the same type works, names without regard to case.
  EXPECT_EQ(STORE_OK, WriteString("Sec", "T", "new"));
  size = 8;
  EXPECT_EQ(STORE_OK, ReadString("sec", "t", buffer, &size, nullptr));
  EXPECT_STREQ("new", buffer);
}

TEST_F(StoreValues, NullTextLeavesTheCreatedKeyEmpty) {
  // The key, with its parent, is made before the null text is refused, and this refusal doesn't
  // take it back, unlike a failed registry write.
  EXPECT_EQ(STORE_ERR_NULL_ARGUMENT, WriteString("Fresh\\Key", "v", nullptr));
  EXPECT_TRUE(KeyExists("Fresh\\Key"));
  int32_t count = -1;
  EXPECT_EQ(STORE_OK, CountValues("Fresh\\Key", &count));
  EXPECT_EQ(0, count);
}

// Results from -1 to -7 have codes of their own, several sharing ERR_REGISTRY_ACCESS. Other values
// keep just their low 16 bits: -8 is 0xFFFFFFF8 and becomes 0xFFF8, and 0x12345 becomes 0x2345.
TEST_F(StoreValues, MapStoreResult) {
  struct Case {
    int32_t result, code;
  } cases[] = {{0, 0},
               {-1, ERR_INVALID_POINTER},
               {-2, ERR_BUFFER_TOO_SMALL},
               {-3, ERR_REGISTRY_ACCESS},
               {-4, ERR_INDEX_OUT_OF_RANGE},
               {-5, ERR_REGISTRY_ACCESS},
               {-6, ERR_INVALID_VALUE_NAME},
               {-7, ERR_REGISTRY_ACCESS},
               {5, 5},
               {-8, 0xFFF8},
               {0x12345, 0x2345}};
  for (const Case &c : cases)
    EXPECT_EQ(c.code, MapStoreResult(c.result)) << c.result;
}

// Failures of the registry, reached through the fault seam.
TEST_F(StoreValues, FailedWriteTakesBackTheKeyItCreated) {
  faults::FailNth(faults::Op::KeySetValue, 1);
  EXPECT_EQ(STORE_ERR_REGISTRY, WriteDword("New\\Leaf", "v", 1));
  EXPECT_FALSE(KeyExists("New\\Leaf"));
  EXPECT_TRUE(KeyExists("New"));  // parents made on the way stay

  // The armed fault hit one call only, so this write succeeds without a reset. It makes "Old" an
  // existing key, which the next failed write must leave in place.
  ASSERT_EQ(STORE_OK, WriteDword("Old", "keep", 1));
  faults::FailNth(faults::Op::KeySetValue, 1);
  EXPECT_EQ(STORE_ERR_REGISTRY, WriteString("Old", "v", "x"));
  EXPECT_TRUE(KeyExists("Old"));
}

// A key the write made holds nothing: no type is asked for. On a key that
// was there, a failed type query fails the write, which sets nothing.
TEST_F(StoreValues, FailedTypeQueryFailsTheWriteOnAKeyThatWasThere) {
  faults::FailNth(faults::Op::KeyQueryValue, 1);
  EXPECT_EQ(STORE_OK, WriteString("Q", "v", "x"));
  EXPECT_EQ(0, faults::Calls(faults::Op::KeyQueryValue));
  // Armed afresh, the count starts at the next query: "Q" exists now, so the write asks for the
  // type of "w" and meets the fault.
  faults::FailNth(faults::Op::KeyQueryValue, 1);
  EXPECT_EQ(STORE_ERR_REGISTRY, WriteString("Q", "w", "x"));
  EXPECT_TRUE(KeyExists("Q"));
  char buffer[8];
  int32_t size = sizeof buffer;
  // The fault is used up, so this read's own query works; getting the default proves that "w" was
  // never set.
  EXPECT_EQ(STORE_OK, ReadString("Q", "w", buffer, &size, "none"));
  EXPECT_STREQ("none", buffer);
}

TEST_F(StoreValues, RegistryFailuresAreReportedAsRegistryErrors) {
  ASSERT_EQ(STORE_OK, WriteString("Sec", "v", "x"));
  char buffer[8];
  int32_t size = 8;
  uint32_t value = 0;
  faults::FailNth(faults::Op::KeyOpen, 1);
  // The reads here pass a default, so a failed open or query must be told apart from a missing
  // value, which would return STORE_OK with that default.
  EXPECT_EQ(STORE_ERR_REGISTRY, ReadString("Sec", "v", buffer, &size, "d"));
  faults::FailNth(faults::Op::KeyQueryValue, 1);
  EXPECT_EQ(STORE_ERR_REGISTRY, ReadString("Sec", "v", buffer, &size, "d"));
  faults::FailNth(faults::Op::KeyOpen, 2);  // the section below the root
  EXPECT_EQ(STORE_ERR_REGISTRY, ReadDword("Sec", "v", &value, 1));
  faults::FailNth(faults::Op::KeyCreate, 1);
  EXPECT_EQ(STORE_ERR_REGISTRY, WriteDword("Sec", "n", 1));
}

}  // namespace
