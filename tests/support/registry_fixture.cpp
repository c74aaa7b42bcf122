/*
 * Gives each test an empty registry and supplies the module handle for string resources. On
 * Windows the desktop root is deleted; natively, each CleanRegistry points VELKOR_REGISTRY at the
 * next numbered database in a scratch folder and reopens the registry. PrepareRegistry must run
 * first, since it makes that folder.
 */
#include "support/registry_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/faults.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include "platform/posix/registry/registry.h"
#endif

namespace testsupport {

#ifdef _WIN32

void PrepareRegistry() {}

void CleanRegistry() {
  faults::Reset();
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Norvale\\Orvik Desktop");
}

plat::ModuleHandle TestModule() {
  return reinterpret_cast<plat::ModuleHandle>(GetModuleHandleA(nullptr));
}

#else

namespace {
std::string scratchDir;
int fileCounter = 0;
pid_t owner = 0;
}  // namespace

void PrepareRegistry() {
  char pattern[] = "/tmp/velkor-test-XXXXXX";
  const char *dir = mkdtemp(pattern);
  if (!dir) {
    std::perror("mkdtemp");
    std::abort();
  }
  scratchDir = dir;
  owner = getpid();
  // Only the process that made the folder removes it, not a forked child.
  std::atexit([] {
    if (getpid() != owner)
      return;
    std::error_code ignored;
    std::filesystem::remove_all(scratchDir, ignored);
  });
  CleanRegistry();
}

void CleanRegistry() {
  faults::Reset();
  // On the first call this names registry-0.db, which was never made; the removal below then fails
  // and its result is ignored.
  const std::string before = scratchDir + "/registry-" + std::to_string(fileCounter) + ".db";
  std::string path = scratchDir + "/registry-" + std::to_string(++fileCounter) + ".db";
  setenv("VELKOR_REGISTRY", path.c_str(), 1);
  plat::posix::ReopenRegistry();
  // The file before is done with: tests that clean often leave no heap.
  for (const char *suffix : {"", "-wal", "-shm"})
    std::remove((before + suffix).c_str());
}

plat::ModuleHandle TestModule() {
  // Only the address matters: it is non-null, the same on every call, and usable by string
  // registrations that run before main.
  static int anchor;
  return reinterpret_cast<plat::ModuleHandle>(&anchor);
}

#endif

}  // namespace testsupport
