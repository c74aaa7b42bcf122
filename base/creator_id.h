// Creator identifiers: four 8-bit characters packed into 32 bits, the first
// in the most significant byte.
#pragma once
#include <cstdint>

namespace base {

// Writes the four characters and a terminator (5 bytes) into buffer when
// *size is at least 5 and no byte of creator is zero; *size is only read.
int32_t CreatorIdToText(uint32_t creator, char *buffer, const int32_t *size);
// Packs a text of exactly four characters; *creator is untouched on failure.
int32_t TextToCreatorId(const char *text, uint32_t *creator);

}  // namespace base
