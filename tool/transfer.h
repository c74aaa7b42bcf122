// The desktop root's keys as a .reg file takes them, and a file's changes
// made in the registry: what export and import share with their fuzz
// harness.
#pragma once
#include <string>
#include <vector>

#include "base/step_hook.h"
#include "tool/regfile.h"
#include "tool/unit.h"

namespace tool {

// The section's key and every key below it, each after its parent, subkeys
// and values in the registry's order; none when it does not exist. Fails
// (exit 1) when the registry cannot be read. hook is told of each key read.
std::vector<regfile::Key> KeysAt(const std::string &section, base::StepHook hook = {});
// Makes one change of a file; a store result.
int32_t Apply(const regfile::Change &change);
// Adds to undo the steps that take change back, read before it is made:
// the keys it would make are deleted, the values and keys it would change
// or delete written back. Fails (exit 1) when the registry cannot be read.
void RememberUndo(const regfile::Change &change, Undo *undo);
// Makes change inside an AllOrNothing body: first what takes it back goes to
// undo (nothing to remember where the unit itself takes it back, but a write
// has begun), then Apply; a store result.
int32_t ApplyUndoably(const regfile::Change &change, Undo *undo);
// The public code of a failed deletion: a registry failure is one that
// could not delete.
int32_t DeletionCode(int32_t storeResult);
// The key section in messages.
std::string KeyWords(const std::string &section);

}  // namespace tool
