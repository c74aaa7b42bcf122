// A clean registry for each test: natively a fresh database file, under Wine
// the desktop root deleted.
#pragma once
#include <gtest/gtest.h>

#include "platform/module.h"

namespace testsupport {

// Once per process, before the library is attached.
void PrepareRegistry();
// Empties the desktop root (and, natively, starts a new database file).
void CleanRegistry();
// The module whose string resources the tests use.
plat::ModuleHandle TestModule();

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { CleanRegistry(); }
};

}  // namespace testsupport
