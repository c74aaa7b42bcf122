#include "base/decimal.h"

namespace base {

int32_t ParseDecimal(const char *text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
    ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+')
    ++text;
  // The magnitude stops growing just past the largest one that can matter.
  constexpr int64_t kCap = static_cast<int64_t>(INT32_MAX) + 1;
  int64_t magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    magnitude = magnitude * 10 + (*text - '0');
    if (magnitude > kCap)
      magnitude = kCap;
  }
  if (negative)
    return magnitude >= kCap ? INT32_MIN : static_cast<int32_t>(-magnitude);
  return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

}  // namespace base
