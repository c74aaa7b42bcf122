// Natively, the test module's strings are registered at start-up; on
// Windows they are the program's own resources (test_strings.rc).
#include "support/test_strings.h"

#ifndef _WIN32
#include "platform/posix/strings_table.h"
#include "support/registry_fixture.h"

namespace testsupport {
namespace {

bool RegisterTestStrings() {
  bool ok = true;
  for (const TestString &entry : kTestStrings)
    ok = plat::posix::RegisterString(TestModule(), entry.id, entry.text) && ok;
  return ok;
}

const bool registered = RegisterTestStrings();

}  // namespace
}  // namespace testsupport
#endif
