/* Strings of the tests' own module: compiled into its resources by
   test_strings.rc (win32) and registered for it natively (test_strings.cpp).
   Lengths on both sides of the 255 characters a first load can hold. */
#ifndef VELKOR_TESTS_TEST_STRINGS_H
#define VELKOR_TESTS_TEST_STRINGS_H

#define TEST_ID_10 101
#define TEST_ID_254 102
#define TEST_ID_255 103
#define TEST_ID_300 104
#define TEST_ID_700 105
#define TEST_ID_ABSENT 199

/* 50 characters each. */
#define TEST_CHUNK_A "Conduit module directory and data file, prio 2 ok."
#define TEST_CHUNK_B "Zentrel Manager\\InstallConduit12 extension mask: x"
#define TEST_CHUNK_5 TEST_CHUNK_A TEST_CHUNK_B TEST_CHUNK_A TEST_CHUNK_B TEST_CHUNK_A

#define TEST_TEXT_10 "Sync 10 ch"
#define TEST_TEXT_254 TEST_CHUNK_5 "2540"
#define TEST_TEXT_255 TEST_CHUNK_5 "25500"
#define TEST_TEXT_300 TEST_CHUNK_5 TEST_CHUNK_B
#define TEST_TEXT_700 TEST_CHUNK_5 TEST_CHUNK_5 TEST_CHUNK_B TEST_CHUNK_A TEST_CHUNK_B TEST_CHUNK_A

#ifndef RC_INVOKED
#include <cstdint>

namespace testsupport {

struct TestString {
  uint32_t id;
  const char *text;
};

constexpr TestString kTestStrings[] = {
    {TEST_ID_10, TEST_TEXT_10},   {TEST_ID_254, TEST_TEXT_254}, {TEST_ID_255, TEST_TEXT_255},
    {TEST_ID_300, TEST_TEXT_300}, {TEST_ID_700, TEST_TEXT_700},
};

}  // namespace testsupport
#endif

#endif
