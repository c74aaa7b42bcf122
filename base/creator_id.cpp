/*
 * Converts creator identifiers between a 32-bit number and four characters of text. The exported
 * functions check only pointers, in an order that decides which error a caller sees, then pass on
 * to the base functions, which check the content and write the output once all checks have passed.
 * A zero byte is refused in both directions, so whatever converts one way also converts back.
 */
#include "base/creator_id.h"

#include <cstring>

#include "include/velkor.h"

namespace base {

int32_t CreatorIdToText(uint32_t creator, char *buffer, const int32_t *size) {
  if (*size < 5)
    return ERR_BUFFER_TOO_SMALL;
  char text[5];
  for (int i = 0; i < 4; ++i) {
    // The shifts are 24, 16, 8 and 0, so 0x41424344 becomes "ABCD".
    text[i] = static_cast<char>((creator >> (24 - 8 * i)) & 0xFFu);
    if (text[i] == '\0')
      return ERR_INVALID_CREATOR_ID;
  }
  text[4] = '\0';
  std::memcpy(buffer, text, sizeof text);
  return 0;
}

int32_t TextToCreatorId(const char *text, uint32_t *creator) {
  if (!text)
    return ERR_INVALID_CREATOR_ID;
  // Stopping at the first terminator keeps a shorter text from being read past its end; text[4] is
  // looked at only after this.
  for (int i = 0; i < 4; ++i)
    if (text[i] == '\0')
      return ERR_INVALID_CREATOR_ID;
  if (text[4] != '\0')
    return ERR_INVALID_CREATOR_ID;
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
  *creator = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
  return 0;
}

}  // namespace base

extern "C" VELKOR_DECL int32_t VELKOR_API VkConvertCreatorIDToString(uint32_t creator, char *buffer,
                                                                     int32_t *size) noexcept {
  if (!buffer)
    return ERR_INVALID_POINTER;
  if (!size)
    return ERR_BUFFER_TOO_SMALL;
  return base::CreatorIdToText(creator, buffer, size);
}

extern "C" VELKOR_DECL int32_t VELKOR_API VkConvertStringToCreatorID(const char *text,
                                                                     uint32_t *creator) noexcept {
  if (!text)
    return ERR_INVALID_CREATOR_ID;
  if (!creator)
    return ERR_INVALID_POINTER;
  return base::TextToCreatorId(text, creator);
}
