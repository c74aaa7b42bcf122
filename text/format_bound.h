// The room FormatV reserves for a format and its arguments.
#pragma once
#include <cstdarg>
#include <cstdint>

namespace text {

// The room FormatV reserves for format and its arguments.
int32_t FormatBound(const char *format, va_list args);

}  // namespace text
