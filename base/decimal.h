// The one reading of a decimal number in a text that the library uses, for
// numbers stored as text and for the numbers at the end of key names.
#pragma once
#include <cstdint>

namespace base {

// Leading white space, an optional sign, then digits up to the first other
// character; no digits gives 0. A number outside the 32-bit signed range
// saturates at its limit, as the C run-time's atoi does.
int32_t ParseDecimal(const char *text);

}  // namespace base
