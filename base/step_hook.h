// A caller told of each step of long work.
#pragma once
#include <cstddef>

namespace base {

// Told of each step (a key read, a call made) with the number of steps done
// so far, from inside the work's unit: it must not call the library. Empty
// by default: no one is told.
struct StepHook {
  void (*step)(void *context, size_t done) noexcept = nullptr;
  void *context = nullptr;

  void operator()(size_t done) const noexcept {
    if (step)
      step(context, done);
  }
};

}  // namespace base
