/*
 * Watches a path of the current user's registry by tying a registry notification to an event. The
 * constructor makes the event, Arm opens a key and requests the notification on it, and Wait polls
 * the event. A notification reports once, so Arm must be called again before a later change can be
 * seen.
 */
#include "platform/change_wait.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace plat {

struct ChangeWait::State {
  std::string path;
  HANDLE event = nullptr;
  HKEY key = nullptr;
  void Close() {
    if (key)
      RegCloseKey(key);
    key = nullptr;
  }
};

ChangeWait::ChangeWait(const std::string &keyPath) : state_(std::make_unique<State>()) {
  state_->path = keyPath;
  // Auto-reset and unsignalled at first: a successful wait consumes the signal, so Wait reports it
  // once.
  state_->event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

ChangeWait::~ChangeWait() {
  state_->Close();
  if (state_->event)
    CloseHandle(state_->event);
}

std::string ChangeWait::Arm() {
  if (!state_->event)
    return "cannot wait for changes: no event (error " + std::to_string(GetLastError()) + ")";
  // The notification on the deepest existing key of the path.
  state_->Close();
  std::string path = state_->path;
  // For "A\B\C" with only A present this tries "A\B\C", "A\B" and then "A". If no part opens,
  // HKEY_CURRENT_USER itself is watched; the watch covers the subtree, so the creation of a
  // missing key is noticed too.
  for (;;) {
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_NOTIFY, &state_->key) == ERROR_SUCCESS)
      break;
    state_->key = nullptr;
    const size_t cut = path.rfind('\\');
    if (cut == std::string::npos)
      break;
    path.resize(cut);
  }
  HKEY on = state_->key ? state_->key : HKEY_CURRENT_USER;
  if (RegNotifyChangeKeyValue(on, TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, state_->event,
                              TRUE) != ERROR_SUCCESS)
    return "cannot wait for changes of the registry";
  return "";
}

bool ChangeWait::Wait() {
  // Gives up after 250 ms; a timeout and a failed wait both return false.
  return WaitForSingleObject(state_->event, 250) == WAIT_OBJECT_0;
}

bool ChangeWait::Present() const {
  return true;
}

}  // namespace plat
