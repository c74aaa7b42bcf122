// The factory restore: the desktop's factory configuration put in place in
// full, or only what is missing added, by the catalogues' own functions; a
// conduit or UI module it adds is written whole, its creator last.
#pragma once
#include <cstdint>

#include "base/step_hook.h"

namespace defaults {

// One call of a restore that failed for another reason than the expected
// ones (a creator already installed in a repair, a removal of what is not
// there, a notifier already registered).
struct Failure {
  const char *call;     // the function
  const char *subject;  // what it was called for: a creator, file or value name
  int32_t result;       // its public code
};

struct RestoreReport {
  static constexpr int32_t kCapacity = 64;
  Failure failures[kCapacity];
  int32_t count = 0;    // failures kept
  int32_t dropped = 0;  // failures past the capacity
  // The sync manager's path could not be read: which factory files are
  // present is unknown, so no application or notifier was touched.
  bool filesUnknown = false;

  bool Clean() const { return count == 0 && dropped == 0 && !filesUnknown; }
};

// Full restore for any non-zero mode, repair for 0; hook is told of each
// call the restore makes.
void Restore(int32_t mode, RestoreReport *report, base::StepHook hook = {});

}  // namespace defaults
