/*
 * Runs the restore when its header is in the build; otherwise it empties failures and returns
 * false.
 */
#include "tool/restore.h"

#if __has_include("defaults/restore.h")
#include "defaults/restore.h"
#define VELKOR_HAS_RESTORE 1
#endif

namespace tool {

bool RunRestore(int32_t mode, std::vector<std::string> *failures) {
#ifdef VELKOR_HAS_RESTORE
  *failures = defaults::Restore(mode).failures;
  return true;
#else
  (void)mode;
  failures->clear();
  return false;
#endif
}

}  // namespace tool
