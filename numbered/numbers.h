// The numbers of a catalogue's keys and values: a new one takes the lowest
// number none of the others carries.
#pragma once
#include <cstdint>

namespace numbered {

// The lowest number from 0 to count - 1 that used does not mark, or
// ERR_UNABLE_TO_INSTALL when all are.
int32_t LowestFreeNumber(const bool *used, int32_t count);

}  // namespace numbered
