// The wait natively: the registry's own mark of the file at its path
// (MarkForWait), taken again a few times a second.
#include "platform/change_wait.h"

#include <chrono>
#include <thread>

#include "platform/posix/registry/registry.h"

namespace plat {

struct ChangeWait::State {
  posix::WaitMark armed;
};

ChangeWait::ChangeWait(const std::string &) : state_(std::make_unique<State>()) {}

ChangeWait::~ChangeWait() = default;

std::string ChangeWait::Arm() {
  return posix::MarkForWait(&state_->armed);
}

bool ChangeWait::Wait() {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  posix::WaitMark now;
  // A file the wait cannot follow ends it too: Arm says why.
  return !posix::MarkForWait(&now).empty() || now != state_->armed;
}

bool ChangeWait::Present() const {
  return state_->armed.present;
}

}  // namespace plat
