// Progress of long work on standard error, shown only when standard error
// is a terminal, and then only while the work lasts more than a moment.
#pragma once
#include <chrono>
#include <cstddef>
#include <string>

namespace tool {

class Progress {
 public:
  // total 0: the number of steps is not known.
  Progress(std::string what, size_t total);
  ~Progress();
  void Step();
  // Clears the line.
  void Done();

 private:
  std::string what_;
  size_t total_, done_ = 0;
  bool shown_ = false, terminal_;
  std::chrono::steady_clock::time_point start_, last_;
};

// Whether standard error is a terminal.
bool ErrorIsTerminal();

}  // namespace tool
