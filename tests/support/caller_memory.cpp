/*
 * Passes the tests' block calls straight to the Global functions and keeps no state.
 */
#include "support/conduit_records.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "include/velkor_global.h"
#endif

namespace testsupport {

void *CallerAlloc(size_t size) {
  // Zeroed, so bytes behind a shorter record image read as zero.
  return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
}

void *CallerLock(void *block) {
  return GlobalLock(block);
}

bool CallerUnlock(void *block) {
  return GlobalUnlock(block) != 0;
}

void CallerFree(void *block) {
  GlobalFree(block);
}

size_t CallerSize(void *block) {
  return GlobalSize(block);
}

}  // namespace testsupport
