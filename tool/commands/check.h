// velkor check: the catalogues' blind spots and faults, and their repairs.
#pragma once
#include "tool/commands/commands.h"

namespace tool {

void AddCheckCommand(CLI::App &app, const Context &context, Action *chosen);
// Whether command is a check that repairs (it then writes).
bool CheckWrites(const CLI::App &command);
// velkor recover: what BeginUnit takes back, as a command of its own.
void AddRecoverCommand(CLI::App &app, const Context &context, Action *chosen);

}  // namespace tool
