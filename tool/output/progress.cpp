#include "tool/output/progress.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tool {
namespace {

constexpr std::chrono::milliseconds kFirst{500}, kEvery{100};

void Show(const std::string &line) {
#ifdef _WIN32
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
#else
  // Progress is a courtesy: a failed write of it changes nothing.
  if (write(2, line.data(), line.size()) < 0)
    return;
#endif
}

}  // namespace

bool ErrorIsTerminal() {
#ifdef _WIN32
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
#else
  return isatty(2) == 1;
#endif
}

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
  if ((!forced_ && now - start_ < kFirst) || (shown_ && now - last_ < kEvery))
    return;
  last_ = now;
  std::string line = "\r" + what_ + ": " + std::to_string(done_);
  if (total_ > 0)
    line += " of " + std::to_string(total_) + " (" + std::to_string(done_ * 100 / total_) + "%)";
  Show(line + "\x1b[K");
  shown_ = true;
}

void Progress::Done() {
  if (shown_)
    Show("\r\x1b[K");
  shown_ = false;
}

}  // namespace tool
