// The pointer checks of a text getter's output, in the order the getters
// make them: the buffer, then its size.
#pragma once
#include <cstdint>

#include "include/velkor.h"

namespace base {

inline int32_t CheckTextOutput(const char *buffer, const int32_t *size) {
  if (!buffer)
    return ERR_INVALID_POINTER;
  if (!size)
    return ERR_BUFFER_TOO_SMALL;
  return 0;
}

}  // namespace base
