// velkor watch: the changes below a key as they happen.
#pragma once
#include "tool/commands/commands.h"

namespace tool {

void AddWatchCommand(CLI::App &app, const Context &context, Action *chosen);

}  // namespace tool
