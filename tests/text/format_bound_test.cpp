// The room FormatV reserves: each conversion's bound, and each taking its
// own argument.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>

#include "text/format_bound.h"

namespace {

int32_t Bound(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t bound = text::FormatBound(format, args);
  va_end(args);
  return bound;
}

TEST(FormatBound, EachConversion) {
  EXPECT_EQ(Bound("abc"), 3);
  EXPECT_EQ(Bound("100%%"), 4);
  EXPECT_EQ(Bound("ab%"), 2);  // a lone '%' ends the walk
  EXPECT_EQ(Bound("%c", 'x'), 2);
  EXPECT_EQ(Bound("%lc", 'x'), 2);
  EXPECT_EQ(Bound("%s", "hello"), 5);
  EXPECT_EQ(Bound("%s", ""), 1);
  EXPECT_EQ(Bound("%hs", "abc"), 3);
  EXPECT_EQ(Bound("%ls", L"wide"), 4);
  EXPECT_EQ(Bound("%.2s", "hello"), 2);
  EXPECT_EQ(Bound("%10s", "hi"), 10);
  EXPECT_EQ(Bound("%-*s", 8, "hi"), 8);
  EXPECT_EQ(Bound("%*.*s", 1, 3, "hello"), 3);
  EXPECT_EQ(Bound("%d", 5), 32);
  EXPECT_EQ(Bound("%40u", 5u), 40);
  EXPECT_EQ(Bound("%20.30x", 5), 50);
  EXPECT_EQ(Bound("%*d", 50, 5), 50);
  EXPECT_EQ(Bound("%#x", 5), 34);
  EXPECT_EQ(Bound("%+05ld", 5L), 32);
  EXPECT_EQ(Bound("%p", static_cast<void *>(nullptr)), 32);
  EXPECT_EQ(Bound("%f", 1.5), 128);
  EXPECT_EQ(Bound("%100.50e", 1.5), 150);
  EXPECT_EQ(Bound("%G", 1.5), 128);
  int written = 0;
  EXPECT_EQ(Bound("%n", &written), 0);
  // Each conversion takes its own argument, so the ones after it count right.
  EXPECT_EQ(Bound("%d%s", 7, "abcd"), 36);
  EXPECT_EQ(Bound("%f%s", 1.5, "ab"), 130);
  EXPECT_EQ(Bound("%c%s", 'x', "abc"), 5);
  EXPECT_EQ(Bound("%p%s", static_cast<void *>(nullptr), "abc"), 35);
  EXPECT_EQ(Bound("%y%s", "abc"), 3);  // an unknown conversion takes nothing
  EXPECT_EQ(Bound("x%-5d|", 1), 34);
}

}  // namespace
