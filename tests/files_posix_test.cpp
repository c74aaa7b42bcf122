// The native file service: paths are shown in Windows form and turned back
// at each backslash character of the code page.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "support/code_page_932.h"
#include "support/scratch_dir.h"

namespace {

// Under 932 a double-byte character whose second byte is 0x5C (the kanji
// 0x955C) is part of a name, not a separator.
TEST(FilesPosix, DoubleByteNamesEndingInByte5CStayWhole) {
  testsupport::CodePage932 page;
  VELKOR_REQUIRE_CODE_PAGE_932(page);
  testsupport::ScratchDir scratch;
  const std::string dir = scratch.path() + "/\x95\x5c";
  ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
  std::ofstream(dir + "/f") << "x";
  std::string shown = scratch.path();
  std::replace(shown.begin(), shown.end(), '/', '\\');
  const struct {
    std::string path;
    bool object, file;
  } cases[] = {
      {shown + "\\\x95\x5c", true, false},
      {shown + "\\\x95\x5c\\f", true, true},
      {shown + "\\\x95\\f", false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.object, plat::ObjectExists(c.path.c_str()));
    EXPECT_EQ(c.file, plat::FileExists(c.path.c_str()));
  }
}

}  // namespace
#endif
