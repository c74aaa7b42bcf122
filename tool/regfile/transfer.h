// The desktop root's keys as a .reg file takes them, and a file's changes
// made in the registry: what export and import share with their fuzz
// harness.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "base/step_hook.h"
#include "store/raw_values.h"
#include "tool/regfile/regfile.h"
#include "tool/system/unit.h"

namespace tool {

// The section's key and every key below it, each after its parent, subkeys
// and values in the registry's order; none when it does not exist. Fails
// (exit 1) when the registry cannot be read. hook is told of each key read.
std::vector<regfile::Key> KeysAt(const std::string &section, base::StepHook hook = {});
// The same keys, each handed to visit as it is read, none kept; false when
// the section does not exist. Fails (exit 1) when the registry cannot be
// read or a key lies more than kMaxKeyDepth levels below the section.
bool ForEachKey(const std::string &section, const std::function<void(const regfile::Key &)> &visit,
                base::StepHook hook = {});
// Makes a file's changes one after another. The keys the last change
// reached stay open, so a change at or below them opens no path from the
// root again. When it remembers, what takes each change back goes to undo
// before or as the change is made: a key it made is deleted (nothing more
// for what lies below a key it made), a value or a tree it changes or
// deletes is written back as it was read.
class ChangeRun {
 public:
  // Nothing remembered.
  ChangeRun() = default;
  // Inside an AllOrNothing body: undo holds a step once a write has begun,
  // and the steps themselves where the unit does not take writes back.
  explicit ChangeRun(Undo &undo) : ChangeRun(undo, !UnitTakesBack()) {}
  ChangeRun(Undo &undo, bool remember) : undo_(&undo), remember_(remember) {}
  // A store result; fails (exit 1) when what it must remember cannot be
  // read.
  int32_t Make(const regfile::Change &change);

 private:
  // The step that deletes the key the path made first, if it made one.
  void RememberMade(const store::OpenPath::Reached &reached);
  // The step that puts back the change's value as the open key holds it.
  void RememberValue(plat::RegKey key, const regfile::Change &change);

  store::OpenPath path_;
  Undo *undo_ = nullptr;
  bool remember_ = false;
};
// The public code of a failed deletion: a registry failure is one that
// could not delete.
int32_t DeletionCode(int32_t storeResult);
// The key section in messages.
std::string KeyWords(const std::string &section);

}  // namespace tool
