// The lowest free number of a catalogue's keys or values.
#include "numbered/numbers.h"

#include "include/velkor.h"

namespace numbered {

int32_t LowestFreeNumber(const bool *used, int32_t count) {
  for (int32_t number = 0; number < count; ++number)
    if (!used[number])
      return number;
  return ERR_UNABLE_TO_INSTALL;
}

}  // namespace numbered
