// The exported factory restore.
#include "defaults/restore.h"
#include "exported/call_unit.h"
#include "include/velkor.h"

// Runs the whole restore in one write unit; failures recorded in its report do not change the
// lambda's 0.
extern "C" VELKOR_DECL int32_t VELKOR_API VkRestoreZentrelSettings(int32_t mode) noexcept {
  return base::InUnit(base::kWrite, [&] {
    defaults::RestoreReport report;
    defaults::Restore(mode, &report);
    return 0;
  });
}
