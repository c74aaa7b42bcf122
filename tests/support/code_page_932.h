// Code page 932 for the scope of a test of double-byte names: natively the
// library's page, chosen again; on Windows the registry reads names in the
// system's ANSI page, so the test can run only where that is 932 (Wine in a
// Japanese locale), and the library's page is chosen to match it.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>

#include "support/scoped_env.h"

namespace testsupport {

class CodePage932 {
 public:
  CodePage932();
  ~CodePage932();
  CodePage932(const CodePage932 &) = delete;
  CodePage932 &operator=(const CodePage932 &) = delete;

  // False where the system's page is another: the test is skipped.
  bool Available() const { return available_; }

 private:
  bool available_ = true;
  std::optional<ScopedEnv> page_;
};

}  // namespace testsupport

// Skips the test where 932 is not at hand; a run that asked for 932 in
// VELKOR_CODEPAGE and did not get it fails instead.
#define VELKOR_REQUIRE_CODE_PAGE_932(scope)                                                    \
  do {                                                                                         \
    if (!(scope).Available()) {                                                                \
      const char *asked = std::getenv("VELKOR_CODEPAGE");                                      \
      if (asked && std::string(asked) == "932")                                                \
        FAIL() << "VELKOR_CODEPAGE is 932 but the system's ANSI page is not";                  \
      GTEST_SKIP() << "needs the system's ANSI page to be 932 (Wine with LC_ALL=ja_JP.UTF-8)"; \
    }                                                                                          \
  } while (0)
