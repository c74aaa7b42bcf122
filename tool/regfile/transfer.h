// The desktop root's keys as a .reg file takes them, and a file's changes
// made in the registry: what export and import share with their fuzz
// harness.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "base/step_hook.h"
#include "frame/client.h"
#include "tool/regfile/regfile.h"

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
// The public code of a failed deletion: a registry failure is one that
// could not delete.
int32_t DeletionCode(int32_t storeResult);
// The key section in messages.
std::string KeyWords(const std::string &section);

}  // namespace tool
