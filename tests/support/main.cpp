// Test entry: the library is attached once for the whole run, as a process
// that loaded it would be.
#include <gtest/gtest.h>

#include "frame/lifetime.h"
#include "support/registry_fixture.h"

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::PrepareRegistry();
  frame::ProcessAttach(testsupport::TestModule());
  int rc = RUN_ALL_TESTS();
  frame::ProcessDetach();
  return rc;
}
