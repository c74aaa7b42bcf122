// Waiting for the next change of the hive, beside the proof that nothing
// changed: for a program that shows changes as they come, between its
// units. Natively the change counter of the file at the hive's path, on the
// registry's own connection with the checks of its opening, following the
// file when it is deleted, made again or replaced; on Windows a change
// notification on a key and its subtree.
#pragma once
#include <memory>
#include <string>

namespace plat {

class ChangeWait {
 public:
  // keyPath: the key watched, relative to the hive; while it is missing,
  // the nearest key above it that exists.
  explicit ChangeWait(const std::string &keyPath);
  ChangeWait(const ChangeWait &) = delete;
  ChangeWait &operator=(const ChangeWait &) = delete;
  ~ChangeWait();
  // Arms the wait before the read it guards: a change after this call ends
  // the next Wait. "" or why it cannot be armed.
  std::string Arm();
  // Waits a fraction of a second: true when something may have changed
  // since Arm, false when the time passed without a sign.
  bool Wait();
  // Whether the hive is there to be read (natively its file; under Windows
  // always): without it the tree is empty, and reading would make one.
  bool Present() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace plat
