// Values of a conduit's key by creator and by position: the named
// properties, the caller's own values, the kind, the registry path and the
// creator at a position.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "conduits/conduits.h"
#include "include/velkor.h"
#include "store/store.h"
#include "support/creator_texts.h"
#include "support/registry_fixture.h"
#include "support/registry_keys.h"

namespace {

using testsupport::kTextPairs;
using testsupport::MakeConduit;
using testsupport::StoredText;
using testsupport::TextPair;

// Exercises a conduit's registry values through the exported functions, then through the table
// functions beneath them. The tests start from two conduits, "abcd" in Component3 at position 0
// and "efgh" in Application0 at position 1. Setters are checked by reading the store directly, so
// a value written under the wrong key or name shows up. Some values are planted in the store
// first, to see how the getters treat a type they did not write. Size arguments go in as room and
// may come back changed, so the tests set them again before a call that depends on them.
class ConduitValuesTest : public testsupport::RegistryTest {
 protected:
  // The base class runs first, so both conduits are made in the registry it has set up. Tests
  // below rely on these exact keys and on their order, component first.
  void SetUp() override {
    RegistryTest::SetUp();
    MakeConduit("Component3", "abcd");
    MakeConduit("Application0", "efgh");
  }
};

using SetNumber = int32_t(VELKOR_API *)(const char *, uint32_t);
using GetNumber = int32_t(VELKOR_API *)(const char *, uint32_t *);

// The missing field is what the getter must give, with result 0, when the key has no such value: 2
// for a priority, 0 for integrate. Unlike the named texts, these numbers have a default of their
// own.
const struct NumberPair {
  const char *name;
  SetNumber set;
  GetNumber get;
  const char *valueName;
  uint32_t missing;
} kNumberPairs[] = {
    {"Priority", VkSetCreatorPriority, VkGetCreatorPriority, "Priority", 2},
    {"Integrate", VkSetCreatorIntegrate, VkGetCreatorIntegrate, "Integrate", 0},
};

TEST_F(ConduitValuesTest, NamedTexts) {
  for (const TextPair &pair : kTextPairs) {
    SCOPED_TRACE(pair.name);
    char buffer[32] = "untouched";
    int32_t size = sizeof buffer;
    // The same code comes back when ReadEntryString meets a missing value with a null default, as
    // ByPosition shows. An absent text is therefore an error here, not an empty string.
    EXPECT_EQ(ERR_INVALID_POINTER, pair.get("efgh", buffer, &size)) << "missing, and no default";

    // The text contains the value's name, so it differs from pair to pair and a setter that wrote
    // to another pair's value would not match.
    const std::string text = std::string("for ") + pair.valueName;
    ASSERT_EQ(0, pair.set("efgh", text.c_str()));
    EXPECT_EQ(text, StoredText("Application0", pair.valueName));
    // The other conduit must stay as it was, which shows that the creator picked the key.
    EXPECT_EQ("<missing>", StoredText("Component3", pair.valueName));
    size = sizeof buffer;
    ASSERT_EQ(0, pair.get("efgh", buffer, &size));
    EXPECT_EQ(text, buffer);
    // The size returned for a named text counts the terminator. With a value name of four letters
    // the text has 4 + 4 = 8 characters and the size becomes 9.
    EXPECT_EQ(static_cast<int32_t>(text.size()) + 1, size);
  }
}

TEST_F(ConduitValuesTest, NamedNumbers) {
  for (const NumberPair &pair : kNumberPairs) {
    SCOPED_TRACE(pair.name);
    // 77 is neither default, so a getter that returned 0 without storing anything would be
    // noticed.
    uint32_t value = 77;
    ASSERT_EQ(0, pair.get("abcd", &value));
    EXPECT_EQ(pair.missing, value);
    // A number with the top bit set would be negative as an int32_t. It has to survive both ways
    // unchanged and must not be taken for an error code.
    ASSERT_EQ(0, pair.set("abcd", 0xFFFFFFF0u));
    uint32_t stored = 0;
    ASSERT_EQ(store::STORE_OK, store::ReadDword("Component3", pair.valueName, &stored, 5));
    EXPECT_EQ(0xFFFFFFF0u, stored);
    ASSERT_EQ(0, pair.get("abcd", &value));
    EXPECT_EQ(0xFFFFFFF0u, value);
  }
}

TEST_F(ConduitValuesTest, ValuesOfOtherTypes) {
  // A number getter accepts a value stored as decimal text: "12" is read as 12.
  ASSERT_EQ(store::STORE_OK, store::WriteString("Component3", "Priority", "12"));
  uint32_t value = 0;
  EXPECT_EQ(0, VkGetCreatorPriority("abcd", &value));
  EXPECT_EQ(12u, value);
  // Reading converts but writing does not: a setter refuses to replace a value of another type,
  // and the old text stays in place.
  EXPECT_EQ(ERR_REGISTRY_ACCESS, VkSetCreatorPriority("abcd", 3));
  EXPECT_EQ("12", StoredText("Component3", "Priority"));

  ASSERT_EQ(0, VkSetCreatorValueDword("abcd", "Number", 5));
  // The refusal works in the other direction too, so a stored number is not overwritten by a text.
  EXPECT_EQ(ERR_REGISTRY_ACCESS, VkSetCreatorValueString("abcd", "Number", "x"));
  char buffer[16];
  int32_t size = sizeof buffer;
  // A number is not turned into text, and the default "" does not help, since a default stands in
  // for a missing value and not for one of the wrong type.
  EXPECT_EQ(ERR_REGISTRY_ACCESS, VkGetCreatorValueString("abcd", "Number", buffer, &size, ""));
}

TEST_F(ConduitValuesTest, CallersOwnValues) {
  ASSERT_EQ(0, VkSetCreatorValueString("abcd", "Mine", "12"));
  uint32_t value = 0;
  // The value exists, as text, so it is converted and the default 9 is ignored. The next call asks
  // for a name that is not there and does get 9.
  EXPECT_EQ(0, VkGetCreatorValueDword("abcd", "Mine", &value, 9));
  EXPECT_EQ(12u, value);
  EXPECT_EQ(0, VkGetCreatorValueDword("abcd", "Missing", &value, 9));
  EXPECT_EQ(9u, value);
  ASSERT_EQ(0, VkSetCreatorValueDword("abcd", "Count", 4));
  // Written as "Count" and read as "count": value names match in any letter case.
  EXPECT_EQ(0, VkGetCreatorValueDword("abcd", "count", &value, 9));
  EXPECT_EQ(4u, value);

  char buffer[8] = "zzzzzzz";
  // Three bytes are exactly "12" and its terminator, the smallest size that can succeed.
  int32_t size = 3;
  EXPECT_EQ(0, VkGetCreatorValueString("abcd", "Mine", buffer, &size, "x"));
  EXPECT_STREQ("12", buffer);
  EXPECT_EQ(3, size);
  // A missing value gives the default as if it were the value.
  size = 1;
  // The default passes through the same size check as a stored text: "x" needs 2 bytes, so a size
  // of 1 fails and comes back as 2. VkGetCreatorRegPath and VkGetConduitCreatorID leave the size
  // alone when it is too small.
  EXPECT_EQ(ERR_BUFFER_TOO_SMALL, VkGetCreatorValueString("abcd", "Missing", buffer, &size, "x"));
  EXPECT_EQ(2, size);
  size = 2;
  EXPECT_EQ(0, VkGetCreatorValueString("abcd", "Missing", buffer, &size, "x"));
  EXPECT_STREQ("x", buffer);
  EXPECT_EQ(2, size);

  // The string is declared outside the loop because the list below holds only a pointer into it.
  const std::string tooLong(261, 'v');
  for (const char *name : {"", tooLong.c_str()}) {
    EXPECT_EQ(ERR_INVALID_VALUE_NAME, VkSetCreatorValueDword("abcd", name, 1));
    EXPECT_EQ(ERR_INVALID_VALUE_NAME, VkSetCreatorValueString("abcd", name, "x"));
    EXPECT_EQ(ERR_INVALID_VALUE_NAME, VkGetCreatorValueDword("abcd", name, &value, 0));
    // Full room is given again, so that only the name can be the cause of the error.
    size = sizeof buffer;
    EXPECT_EQ(ERR_INVALID_VALUE_NAME, VkGetCreatorValueString("abcd", name, buffer, &size, "x"));
  }
}

// Every function on creators that cannot be resolved, and on every null
// argument: the first failing check decides, before any lookup.
TEST_F(ConduitValuesTest, ArgumentsAndCreators) {
  char buffer[64];
  int32_t size = sizeof buffer;
  uint32_t value = 0;
  // The lambdas capture buffer, size and value by reference, so a size set later in the test is
  // the one the calls see.
  const struct {
    const char *what;
    std::function<int32_t(const char *creator)> call;
  } byCreator[] = {
      {"SetValueDword", [&](const char *c) { return VkSetCreatorValueDword(c, "v", 1); }},
      {"GetValueDword", [&](const char *c) { return VkGetCreatorValueDword(c, "v", &value, 0); }},
      {"SetValueString", [&](const char *c) { return VkSetCreatorValueString(c, "v", "t"); }},
      {"GetValueString", [&](const char *c) { return VkGetCreatorValueString(c, "v", buffer, &size, ""); }},
      {"RegPath", [&](const char *c) { return VkGetCreatorRegPath(c, buffer, &size); }},
      {"SetPriority", [&](const char *c) { return VkSetCreatorPriority(c, 1); }},
      {"GetPriority", [&](const char *c) { return VkGetCreatorPriority(c, &value); }},
      {"SetIntegrate", [&](const char *c) { return VkSetCreatorIntegrate(c, 1); }},
      {"GetIntegrate", [&](const char *c) { return VkGetCreatorIntegrate(c, &value); }},
  };
  // "zzzz" is well formed but belongs to no conduit, "abc" and "abcde" have the wrong length, and
  // the last is null. These functions give one code for the four cases; VkGetCreatorType tells
  // them apart.
  for (const char *creator : {"zzzz", "abc", "abcde", static_cast<const char *>(nullptr)}) {
    SCOPED_TRACE(creator ? creator : "null");
    for (const auto &c : byCreator)
      EXPECT_EQ(ERR_INVALID_CREATOR_ID, c.call(creator)) << c.what;
    for (const TextPair &pair : kTextPairs) {
      EXPECT_EQ(ERR_INVALID_CREATOR_ID, pair.set(creator, "t")) << pair.name;
      size = sizeof buffer;
      EXPECT_EQ(ERR_INVALID_CREATOR_ID, pair.get(creator, buffer, &size)) << pair.name;
    }
  }
  // The setters in the table above used the name "v", and none of those failed calls may have left
  // it in the first conduit's key.
  EXPECT_EQ("<missing>", StoredText("Component3", "v"));

  // Most rows use "zzzz", which no conduit has: if the lookup came first, the result would be
  // ERR_INVALID_CREATOR_ID instead of the pointer or size error. The row for a null default needs
  // the real "abcd", since that default matters only once the value is found to be missing. In
  // "CreatorID both" the null buffer decides ahead of both the null size and the bad position.
  const struct {
    const char *what;
    std::function<int32_t()> call;
    int32_t result;
  } nulls[] = {
      {"SetValueDword name", [&] { return VkSetCreatorValueDword("zzzz", nullptr, 1); }, ERR_INVALID_POINTER},
      {"GetValueDword name", [&] { return VkGetCreatorValueDword("zzzz", nullptr, &value, 0); },
       ERR_INVALID_POINTER},
      {"GetValueDword out", [&] { return VkGetCreatorValueDword("zzzz", "v", nullptr, 0); },
       ERR_INVALID_POINTER},
      {"SetValueString name", [&] { return VkSetCreatorValueString("zzzz", nullptr, "t"); },
       ERR_INVALID_POINTER},
      {"SetValueString text", [&] { return VkSetCreatorValueString("zzzz", "v", nullptr); },
       ERR_INVALID_POINTER},
      {"GetValueString name", [&] { return VkGetCreatorValueString("zzzz", nullptr, buffer, &size, ""); },
       ERR_INVALID_POINTER},
      {"GetValueString buffer", [&] { return VkGetCreatorValueString("zzzz", "v", nullptr, &size, ""); },
       ERR_INVALID_POINTER},
      {"GetValueString size", [&] { return VkGetCreatorValueString("zzzz", "v", buffer, nullptr, ""); },
       ERR_BUFFER_TOO_SMALL},
      {"GetValueString size first",
       [&] { return VkGetCreatorValueString("zzzz", "v", buffer, nullptr, nullptr); }, ERR_BUFFER_TOO_SMALL},
      {"GetValueString default", [&] { return VkGetCreatorValueString("abcd", "v", buffer, &size, nullptr); },
       ERR_INVALID_POINTER},
      {"GetPriority out", [&] { return VkGetCreatorPriority("zzzz", nullptr); }, ERR_INVALID_POINTER},
      {"GetIntegrate out", [&] { return VkGetCreatorIntegrate("zzzz", nullptr); }, ERR_INVALID_POINTER},
      {"RegPath buffer", [&] { return VkGetCreatorRegPath("zzzz", nullptr, &size); }, ERR_INVALID_POINTER},
      {"RegPath size", [&] { return VkGetCreatorRegPath("zzzz", buffer, nullptr); }, ERR_BUFFER_TOO_SMALL},
      {"Type", [&] { return VkGetCreatorType(nullptr); }, ERR_INVALID_POINTER},
      {"CreatorID buffer", [&] { return VkGetConduitCreatorID(0, nullptr, &size); }, ERR_INVALID_CREATOR_ID},
      {"CreatorID size", [&] { return VkGetConduitCreatorID(0, buffer, nullptr); }, ERR_BUFFER_TOO_SMALL},
      {"CreatorID both", [&] { return VkGetConduitCreatorID(-5, nullptr, nullptr); }, ERR_INVALID_CREATOR_ID},
  };
  for (const auto &c : nulls) {
    size = sizeof buffer;
    EXPECT_EQ(c.result, c.call()) << c.what;
  }
  for (const TextPair &pair : kTextPairs) {
    EXPECT_EQ(ERR_INVALID_POINTER, pair.set("zzzz", nullptr)) << pair.name;
    EXPECT_EQ(ERR_INVALID_POINTER, pair.get("zzzz", nullptr, &size)) << pair.name;
    // With both pointers null the buffer decides. Only a null size beside a good buffer gives the
    // size error, as the next line shows.
    EXPECT_EQ(ERR_INVALID_POINTER, pair.get("zzzz", nullptr, nullptr)) << pair.name;
    EXPECT_EQ(ERR_BUFFER_TOO_SMALL, pair.get("zzzz", buffer, nullptr)) << pair.name;
  }
}

TEST_F(ConduitValuesTest, Kind) {
  EXPECT_EQ(0, VkGetCreatorType("abcd"));
  EXPECT_EQ(1, VkGetCreatorType("efgh"));
  // A well-formed creator that no conduit has is reported as not found here, whereas a wrong
  // length is an invalid creator.
  EXPECT_EQ(ERR_NOT_FOUND, VkGetCreatorType("zzzz"));
  EXPECT_EQ(ERR_INVALID_CREATOR_ID, VkGetCreatorType("abc"));
  EXPECT_EQ(ERR_INVALID_CREATOR_ID, VkGetCreatorType("abcde"));
  // The creator now belongs to a component and an application, and the kind reported is the
  // application's.
  MakeConduit("Application9", "abcd");
  EXPECT_EQ(1, VkGetCreatorType("abcd"));
}

TEST_F(ConduitValuesTest, WritesGoToTheKeyTheTableShows) {
  MakeConduit("Component7", "abcd");  // same creator, met later
  // With two keys for one creator, the write goes to the one met last, Component7, and Component3
  // is left alone. The title is kept under the value name "Name".
  ASSERT_EQ(0, VkSetCreatorTitle("abcd", "title"));
  EXPECT_EQ("title", StoredText("Component7", "Name"));
  EXPECT_EQ("<missing>", StoredText("Component3", "Name"));
}

TEST_F(ConduitValuesTest, RegistryPath) {
  const std::string path = std::string(store::kDesktopRoot) + "Component3";
  EXPECT_EQ(std::string("Software\\Norvale\\Orvik Desktop\\Component3"), path);
  // The length leaves out the terminator: 41 characters for this path, so a buffer needs 42 bytes.
  const int32_t length = static_cast<int32_t>(path.size());

  ASSERT_NE(nullptr, conduits::table);
  // The count is called before the snapshot and its result is not used. Component8 is added only
  // afterwards, so the path lookup must find it without changing the global table.
  VkGetConduitCount();
  MakeConduit("Component8", "ijkl");  // not yet in the global table
  // The snapshot covers the bytes of the table object itself, which are compared again at the end.
  std::vector<char> before(sizeof *conduits::table);
  std::memcpy(before.data(), conduits::table, before.size());

  // 41 lacks the terminator's byte, -1 must not pass for a huge unsigned size, 42 fits exactly,
  // and 300 has room to spare.
  const struct {
    int32_t size, result;
  } cases[] = {{length, ERR_BUFFER_TOO_SMALL}, {-1, ERR_BUFFER_TOO_SMALL}, {length + 1, 0}, {300, 0}};
  for (const auto &c : cases) {
    char buffer[300];
    std::memset(buffer, 'Z', sizeof buffer);
    int32_t size = c.size;
    EXPECT_EQ(c.result, VkGetCreatorRegPath("abcd", buffer, &size)) << c.size;
    if (c.result == 0) {
      EXPECT_EQ(path, buffer);
      // On success the size becomes the length without the terminator, 41, while the named text
      // getters count it.
      EXPECT_EQ(length, size);
      // Index 41 holds the terminator, so index 42 is the first byte that must not be written.
      EXPECT_EQ('Z', buffer[length + 1]);
    } else {
      EXPECT_EQ(c.size, size) << "the size needed is not reported";
      EXPECT_EQ('Z', buffer[0]);
    }
  }
  char buffer[300];
  int32_t size = sizeof buffer;
  ASSERT_EQ(0, VkGetCreatorRegPath("ijkl", buffer, &size));
  EXPECT_EQ(std::string(store::kDesktopRoot) + "Component8", buffer);
  EXPECT_EQ(0, std::memcmp(before.data(), conduits::table, before.size())) << "global table untouched";
}

TEST_F(ConduitValuesTest, CreatorAtPosition) {
  char buffer[8] = "ZZZZZZZ";
  // Four letters and a terminator need exactly 5 bytes, and the size stays 5 on success.
  int32_t size = 5;
  ASSERT_EQ(0, VkGetConduitCreatorID(0, buffer, &size));
  EXPECT_STREQ("abcd", buffer);
  EXPECT_EQ(5, size);
  ASSERT_EQ(0, VkGetConduitCreatorID(1, buffer, &size));
  EXPECT_STREQ("efgh", buffer);

  // With two conduits the last position is 1, so 2 is the first one past the end.
  for (int32_t position : {2, -1, INT32_MIN}) {
    size = 8;
    EXPECT_EQ(ERR_INDEX_OUT_OF_RANGE, VkGetConduitCreatorID(position, buffer, &size)) << position;
  }
  size = 4;
  EXPECT_EQ(ERR_BUFFER_TOO_SMALL, VkGetConduitCreatorID(0, buffer, &size));
  EXPECT_EQ(4, size);

  // The new key takes position 1, ahead of Application0. Its creator has a zero byte after the
  // first letter, so as a text it would end there and it is refused.
  ASSERT_EQ(store::STORE_OK, store::WriteDword("Component5", "Creator", 0x61006263));  // a zero byte
  size = 8;
  EXPECT_EQ(ERR_INVALID_CREATOR_ID, VkGetConduitCreatorID(1, buffer, &size));

  // Once the registry is emptied even position 0 is out of range: the call goes by what the
  // registry holds now.
  testsupport::CleanRegistry();
  EXPECT_EQ(ERR_INDEX_OUT_OF_RANGE, VkGetConduitCreatorID(0, buffer, &size));
}

TEST_F(ConduitValuesTest, ByPosition) {
  numbered::Table &table = *conduits::table;
  ASSERT_EQ(0, conduits::WriteEntryString(table, 1, "Text", "t"));
  ASSERT_EQ(0, conduits::WriteEntryDword(table, 0, "Number", 6));
  EXPECT_EQ("t", StoredText("Application0", "Text"));
  char buffer[8];
  int32_t size = sizeof buffer;
  // A null default is accepted as long as the value exists. The same call for "Missing" further
  // down gives ERR_INVALID_POINTER.
  EXPECT_EQ(0, conduits::ReadEntryString(table, 1, "Text", buffer, &size, nullptr));
  EXPECT_STREQ("t", buffer);
  uint32_t value = 0;
  EXPECT_EQ(0, conduits::ReadEntryDword(table, 0, "Number", &value, 0));
  EXPECT_EQ(6u, value);
  EXPECT_EQ(ERR_INVALID_POINTER, conduits::ReadEntryString(table, 0, "Missing", buffer, &size, nullptr));

  for (int32_t position : {2, -1}) {
    EXPECT_EQ(ERR_INDEX_OUT_OF_RANGE, conduits::WriteEntryString(table, position, "Text", "t"));
    EXPECT_EQ(ERR_INDEX_OUT_OF_RANGE, conduits::WriteEntryDword(table, position, "Number", 1));
    EXPECT_EQ(ERR_INDEX_OUT_OF_RANGE, conduits::ReadEntryString(table, position, "Text", buffer, &size, ""));
    EXPECT_EQ(ERR_INDEX_OUT_OF_RANGE, conduits::ReadEntryDword(table, position, "Number", &value, 0));
  }
  // The writes to positions 2 and -1 must not have landed on the first conduit instead.
  EXPECT_EQ("<missing>", StoredText("Component3", "Text"));
}

}  // namespace
