/*
 * Gives each fuzz input an empty registry and supplies the checks the targets share. The first
 * StartInput makes a scratch folder, points VELKOR_REGISTRY at a file in it and attaches the
 * library; later calls empty the desktop root or move on to a new file. The scratch paths and
 * counters are process-wide, so a target calls StartInput before it touches the library. A failed
 * check ends in Fail, which aborts so that the fuzzer keeps the input.
 */
#include "support/fuzz_hive.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/lifetime.h"
#include "include/velkor.h"
#include "include/velkor_global.h"
#include "platform/posix/registry/registry.h"
#include "platform/registry.h"

namespace fuzzsupport {
namespace {

std::string scratchDir;
std::string currentFile;
int fileNumber = 0;
int inputsInFile = 0;

// A folder in memory when the machine has one: the hive is written often.
std::string MakeScratchDir() {
  const char *tmp = std::getenv("TMPDIR");
  std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
  std::string pattern = base + "/velkor-fuzz-XXXXXX";
  // mkdtemp overwrites the X characters in place, so it needs a writable, terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  return buffer.data();
}

void RemoveFile(const std::string &path) {
  // SQLite may keep these side files next to the database. Errors are ignored because often some
  // don't exist.
  for (const char *suffix : {"", "-wal", "-shm", "-journal"})
    unlink((path + suffix).c_str());
}

void RemoveScratch() {
  // rmdir takes only an empty folder, so the file goes first.
  RemoveFile(currentFile);
  rmdir(scratchDir.c_str());
}

void NewRegistryFile() {
  RemoveFile(currentFile);
  currentFile = scratchDir + "/registry-" + std::to_string(++fileNumber) + ".db";
  // The variable must name the new file before the registry is reopened.
  setenv("VELKOR_REGISTRY", currentFile.c_str(), 1);
  plat::posix::ReopenRegistry();
  inputsInFile = 0;
}

plat::ModuleHandle OwnModule() {
  static int anchor;
  Dl_info info{};
  // Looks up the load base of whichever binary holds this static variable; null when the lookup
  // fails.
  return dladdr(&anchor, &info) ? static_cast<plat::ModuleHandle>(info.dli_fbase) : nullptr;
}

// Deletes parent\name with everything below it.
bool DeleteTree(plat::RegKey parent, const char *name) {
  plat::RegKey key = nullptr;
  const long rc = plat::KeyOpen(parent, name, &key);
  if (rc == plat::kNotFound)
    return true;
  if (rc != plat::kOk)
    return false;
  bool ok = true;
  for (;;) {
    char child[512];
    uint32_t size = sizeof child;
    // Index 0 each time, because deleting a child moves the next one into its place. A child that
    // can't be deleted must end the loop, or it would be found again forever.
    if (plat::KeyEnumSubkey(key, 0, child, &size) != plat::kOk)
      break;
    if (!DeleteTree(key, child)) {
      ok = false;
      break;
    }
  }
  plat::KeyClose(key);
  // Children go before their parent, and the key's own handle is closed before the key is deleted.
  return ok && plat::KeyDeleteSubkey(parent, name) == plat::kOk;
}

// Empties the desktop root; false when something is left.
bool EmptyHive() {
  plat::RegKey vendor = nullptr;
  const long rc = plat::KeyOpen(nullptr, "Software\\Norvale", &vendor);
  if (rc == plat::kNotFound)
    return true;
  if (rc != plat::kOk)
    return false;
  const bool ok = DeleteTree(vendor, "Orvik Desktop");
  plat::KeyClose(vendor);
  return ok;
}

}  // namespace

void StartInput() {
  if (scratchDir.empty()) {
    scratchDir = MakeScratchDir();
    std::atexit(RemoveScratch);
    // The scratch file is in place before the attach, so the library never starts on another
    // registry.
    NewRegistryFile();
    if (!frame::ProcessAttach(OwnModule())) {
      std::fprintf(stderr, "the library refused to load\n");
      std::abort();
    }
  }
  // Past the limit the old file is dropped without being emptied. A hive that can't be emptied is
  // replaced too, so leftovers don't reach the next input.
  if (++inputsInFile > kInputsPerFile || !EmptyHive())
    NewRegistryFile();
}

bool Tracing() {
  static const bool trace = std::getenv("VELKOR_FUZZ_TRACE") != nullptr;
  return trace;
}

void Fail(const char *call, const char *what, long long value) {
  std::fprintf(stderr, "\n%s: %s (%lld)\n", call, what, value);
  std::fflush(stderr);
  std::abort();
}

// Zero is no error here, so callers accept success themselves before asking.
bool IsPublicError(int32_t rc) {
  switch (rc) {
    case ERR_INDEX_OUT_OF_RANGE:
    case ERR_UNABLE_TO_DELETE:
    case ERR_NOT_FOUND:
    case ERR_OUT_OF_MEMORY:
    case ERR_CREATOR_ALREADY_INSTALLED:
    case ERR_REGISTRY_ACCESS:
    case ERR_UNABLE_TO_INSTALL:
    case ERR_BUFFER_TOO_SMALL:
    case ERR_INVALID_VALUE_NAME:
    case ERR_INVALID_CREATOR_ID:
    case ERR_INVALID_POINTER:
    case ERR_INVALID_PORT_TYPE:
    case ERR_NOT_SUPPORTED:
    case ERR_NAME_TOO_LONG:
    case ERR_NOTIFIER_ALREADY_REGISTERED:
    case ERR_UNABLE_TO_WRITE_ID:
    case ERR_NOTIFIER_NOT_FOUND:
    case ERR_INSTALL_ID_IN_USE:
    case ERR_INVALID_INSTALL_ID:
      return true;
    default:
      return false;
  }
}

void *CallerBlock(const void *data, size_t size) {
  void *block = GlobalAlloc(GMEM_MOVEABLE, size);
  Check(block != nullptr, "GlobalAlloc", "no block", static_cast<long long>(size));
  // An empty input may come with a null pointer, so nothing is copied, but the block is still
  // locked once to match the unlock below.
  if (size)
    std::memcpy(GlobalLock(block), data, size);
  else
    GlobalLock(block);
  GlobalUnlock(block);
  return block;
}

bool LeftLocked(void *block) {
  // GlobalUnlock returns nonzero while locks remain. A balanced block goes 0, 1, 0 and gives
  // false; one left locked goes 1, 2, 1 and gives true.
  GlobalLock(block);
  return GlobalUnlock(block) != 0;
}

}  // namespace fuzzsupport
