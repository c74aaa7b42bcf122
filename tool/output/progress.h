// Progress of long work on standard error, shown only when standard error
// is a terminal, and then only while the work lasts more than a moment.
// VELKOR_PROGRESS=1 shows it wherever standard error goes, from the first
// step; VELKOR_PROGRESS=0 never.
#pragma once
#include <chrono>
#include <cstddef>
#include <string>

#include "base/step_hook.h"

namespace tool {

class Progress {
 public:
  // total 0: the number of steps is not known.
  Progress(std::string what, size_t total);
  ~Progress();
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;
  void Step();
  // For work the library does in one call: steps this progress, which must
  // outlive the call.
  base::StepHook Hook();
  // Clears the line.
  void Done();

 private:
  void StepTo(size_t done);
  static void Stepped(void *progress, size_t done) noexcept;

  std::string what_;
  size_t total_, done_ = 0;
  bool shown_ = false, showing_, forced_ = false;
  std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace tool
