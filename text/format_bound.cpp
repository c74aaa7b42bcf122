// The room a formatted text may take, worked out from the format and its
// arguments before anything is written.
#include "text/format_bound.h"

#include <cstring>
#include <cwchar>

#include "platform/codepage.h"
#include "text/text_buffer.h"

namespace text {

namespace {

// Walks a printf format once, alongside its va_list, and adds up a byte estimate for the literal
// characters and the conversions. Each directive is read in order: flags, width, precision, size
// letters, conversion. Its arguments are taken off args on the way, so the va_arg calls must keep
// the order of the format. TextBuffer::FormatV passes a copy of its va_list and reserves the
// returned amount before it writes.
int32_t Digits(const char **p) {
  int64_t value = 0;
  while (**p >= '0' && **p <= '9') {
    // From 2^30 on, further digits are stepped over but not added, so value stays below 1.1e10 and
    // cannot overflow however long the number in the format is.
    if (value < (1 << 30))
      value = value * 10 + (**p - '0');
    ++*p;
  }
  return static_cast<int32_t>(value > (1 << 30) ? (1 << 30) : value);
}

int64_t AtLeast(int64_t floor, int64_t v) {
  return v > floor ? v : floor;
}

}  // namespace

int32_t FormatBound(const char *format, va_list args) {
  int64_t total = 0;
  const char *p = format;
  while (*p) {
    if (*p != '%') {
      const char *next = plat::MbsInc(p);
      total += next - p;
      p = next;
      continue;
    }
    ++p;
    if (!*p)
      break;  // a lone '%' at the end
    if (*p == '%') {
      ++total;
      ++p;
      continue;
    }
    for (;; ++p) {
      if (*p == '#')
        total += 2;
      else if (*p != '-' && *p != '+' && *p != '0' && *p != ' ')
        break;
    }
    int64_t width = 0, precision = -1;
    if (*p == '*') {
      width = va_arg(args, int);
      ++p;
    } else {
      width = Digits(&p);
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        precision = va_arg(args, int);
        ++p;
      } else {
        precision = Digits(&p);
      }
    }
    bool narrow = false;
    int longs = 0;
    for (;; ++p) {
      if (*p == 'h')
        narrow = true;
      else if (*p == 'l')
        ++longs;
      else if (*p != 'F' && *p != 'L' && *p != 'N')
        break;
    }
    const char conversion = *p;
    if (!conversion)
      break;
    ++p;
    // A missing precision is -1 and adds nothing. %150.20f gives 150 + 20 = 170, more than the 128
    // taken for a floating conversion; %5d gives 5, so the 32 stands.
    const int64_t sized = width + (precision > 0 ? precision : 0);
    switch (conversion) {
      case 'c':
      case 'C':
        (void)va_arg(args, int);
        total += 2;
        break;
      case 's':
      case 'S': {
        int64_t count;
        if (longs && !narrow) {
          const wchar_t *wide = va_arg(args, const wchar_t *);
          count = wide ? static_cast<int64_t>(std::wcslen(wide)) : 6;
        } else {
          const char *plain = va_arg(args, const char *);
          count = plain ? static_cast<int64_t>(std::strlen(plain)) : 6;  // "(null)"
        }
        count = AtLeast(1, count);
        // Precision caps the text, then width pads it: with abcdef, %.3s takes 3 and %8.3s takes
        // 8.
        if (precision >= 0 && count > precision)
          count = precision;
        total += AtLeast(width, count);
        break;
      }
      case 'd':
      case 'i':
      case 'o':
      case 'u':
      case 'x':
      case 'X':
      case 'p':
        if (conversion == 'p')
          (void)va_arg(args, void *);
        else if (longs >= 2)
          (void)va_arg(args, long long);
        else
          (void)va_arg(args, int);
        total += AtLeast(32, sized);
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        (void)va_arg(args, double);
        total += AtLeast(128, sized);
        break;
      case 'n':
        (void)va_arg(args, void *);
        break;
      default:
        break;
    }
  }
  // The sum is kept in 64 bits so that the cap applies before the value is narrowed.
  return static_cast<int32_t>(total > TextBuffer::kLargest ? TextBuffer::kLargest : total);
}

}  // namespace text
