/*
 * Shows a counter on one line of standard error that each update overwrites. Step and the
 * library's hook both lead to StepTo, which records the count and then decides by time whether to
 * draw; Done or the destructor wipes the line.
 */
#include "tool/output/progress.h"

#include <cstdlib>

#include "tool/system/os.h"

namespace tool {
namespace {

constexpr std::chrono::milliseconds kFirst{500}, kEvery{100};

}  // namespace

Progress::Progress(std::string what, size_t total)
    : what_(std::move(what)), total_(total), start_(std::chrono::steady_clock::now()), last_(start_) {
  const char *setting = std::getenv("VELKOR_PROGRESS");
  const std::string chosen = setting ? setting : "";
  forced_ = chosen == "1";
  showing_ = forced_ || (chosen != "0" && ErrorIsTerminal());
}

Progress::~Progress() {
  Done();
}

void Progress::Step() {
  StepTo(done_ + 1);
}

void Progress::Stepped(void *progress, size_t done) noexcept {
  // The function is noexcept, so an exception leaving it would end the process.
  try {
    static_cast<Progress *>(progress)->StepTo(done);
  } catch (...) {
    // A line it could not make is not shown.
  }
}

base::StepHook Progress::Hook() {
  return {Stepped, this};
}

void Progress::StepTo(size_t done) {
  done_ = done;
  if (!showing_)
    return;
  const auto now = std::chrono::steady_clock::now();
  // Unforced, nothing shows in the first 500 ms; after a first line, redraws come at least 100 ms
  // apart.
  if ((!forced_ && now - start_ < kFirst) || (shown_ && now - last_ < kEvery))
    return;
  last_ = now;
  std::string line = "\r" + what_ + ": " + std::to_string(done_);
  if (total_ > 0)
    line += " of " + std::to_string(total_) + " (" + std::to_string(done_ * 100 / total_) + "%)";
  // The return goes back to the line's start, and the escape clears what a longer earlier line
  // left.
  ShowOnError(line + "\x1b[K");
  shown_ = true;
}

void Progress::Done() {
  if (shown_)
    ShowOnError("\r\x1b[K");
  shown_ = false;
}

}  // namespace tool
