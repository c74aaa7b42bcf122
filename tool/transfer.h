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
// The key section in messages.
std::string KeyWords(const std::string &section);

}  // namespace tool
