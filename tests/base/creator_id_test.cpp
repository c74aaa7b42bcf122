// Creator identifiers: the two exported conversions and the internal forms.
#include <gtest/gtest.h>

#include <cstring>

#include "base/creator_id.h"
#include "include/velkor.h"

namespace {

// The first character is the most significant byte: 'a' is 0x61, then 'b', 'c' and 'd' down to
// 0x64.
constexpr uint32_t kAbcd = 0x61626364;

TEST(CreatorId, NumberToText) {
  char buffer[8] = "zzzzzzz";
  // Five is the smallest size accepted: four characters and the terminator. buffer[5] is therefore
  // the first byte that must keep its 'z'.
  int32_t size = 5;
  EXPECT_EQ(0, VkConvertCreatorIDToString(kAbcd, buffer, &size));
  EXPECT_STREQ("abcd", buffer);
  EXPECT_EQ(5, size);  // the size is only read
  EXPECT_EQ('z', buffer[5]);
}

TEST(CreatorId, NumberToTextChecksInOrder) {
  // The rows fix the precedence: a null buffer first, then a null or too small size, then the
  // creator. 0x61006364 has a zero byte, yet with size 4 it reports the size, and only with size 5
  // the creator.
  struct Case {
    uint32_t creator;
    bool buffer;
    bool sizePointer;
    int32_t size;
    int32_t result;
  } cases[] = {
      {kAbcd, false, false, 5, ERR_INVALID_POINTER},       {kAbcd, true, false, 5, ERR_BUFFER_TOO_SMALL},
      {kAbcd, true, true, 4, ERR_BUFFER_TOO_SMALL},        {0x61006364, true, true, 4, ERR_BUFFER_TOO_SMALL},
      {0x61006364, true, true, 5, ERR_INVALID_CREATOR_ID}, {0, true, true, 5, ERR_INVALID_CREATOR_ID},
      {kAbcd, true, true, -1, ERR_BUFFER_TOO_SMALL},
  };
  for (const Case &c : cases) {
    char buffer[8] = "zzzzzzz";
    int32_t size = c.size;
    EXPECT_EQ(c.result, VkConvertCreatorIDToString(c.creator, c.buffer ? buffer : nullptr,
                                                   c.sizePointer ? &size : nullptr))
        << std::hex << c.creator << " " << c.size;
    EXPECT_STREQ("zzzzzzz", buffer);  // nothing written on failure
    EXPECT_EQ(c.size, size);
  }
}

TEST(CreatorId, TextToNumber) {
  uint32_t creator = 7;
  EXPECT_EQ(0, VkConvertStringToCreatorID("abcd", &creator));
  EXPECT_EQ(kAbcd, creator);
  for (const char *bad : {"abc", "abcde", "", "a"}) {
    // Set again for each text, so that the 7 checked below shows this call left the output alone.
    creator = 7;
    EXPECT_EQ(ERR_INVALID_CREATOR_ID, VkConvertStringToCreatorID(bad, &creator)) << bad;
    EXPECT_EQ(7u, creator);
  }
  // A null text is refused before the output pointer is looked at, but the pointer is checked
  // before the length: "abc" with a null output gives ERR_INVALID_POINTER.
  EXPECT_EQ(ERR_INVALID_CREATOR_ID, VkConvertStringToCreatorID(nullptr, nullptr));
  EXPECT_EQ(ERR_INVALID_POINTER, VkConvertStringToCreatorID("abcd", nullptr));
  EXPECT_EQ(ERR_INVALID_POINTER, VkConvertStringToCreatorID("abc", nullptr));
  EXPECT_EQ(ERR_INVALID_CREATOR_ID, base::TextToCreatorId(nullptr, &creator));
}

// Bytes from 0x80 up are negative where char is signed. Widened without a cast to unsigned, 0xE9
// would set every bit above its own byte and spoil the characters before it.
TEST(CreatorId, HighBytesRoundTrip) {
  const struct {
    const char *text;
    uint32_t creator;
  } cases[] = {
      {"\x80\xff\xe9z", 0x80FFE97A},
      {"\xff\xff\xff\xff", 0xFFFFFFFF},
      {"A\x81\x40Z", 0x4181405A},
      {"    ", 0x20202020},
  };
  for (const auto &c : cases) {
    const char *text = c.text;
    uint32_t creator = 0;
    ASSERT_EQ(0, VkConvertStringToCreatorID(text, &creator));
    EXPECT_EQ(c.creator, creator) << std::hex << c.creator;
    char back[8] = {};
    int32_t size = 8;
    ASSERT_EQ(0, VkConvertCreatorIDToString(creator, back, &size));
    // Five bytes, so the terminator is compared too.
    EXPECT_EQ(0, std::memcmp(text, back, 5));
  }
}

TEST(CreatorId, EveryTextRoundTripsThroughTheNumber) {
  // A sweep of first and last characters over all non-zero byte values.
  for (int first = 1; first < 256; first += 3) {
    // Both loops start at 1, since a zero byte would end the text early. 85 first bytes (1 to 253)
    // by 51 last bytes (1 to 251) make 4335 texts.
    for (int last = 1; last < 256; last += 5) {
      const char text[5] = {static_cast<char>(first), 'q', '\x90', static_cast<char>(last), '\0'};
      uint32_t creator = 0;
      ASSERT_EQ(0, VkConvertStringToCreatorID(text, &creator));
      char back[5];
      int32_t size = 5;
      ASSERT_EQ(0, base::CreatorIdToText(creator, back, &size));
      ASSERT_EQ(0, std::memcmp(text, back, 5));
    }
  }
}

}  // namespace
