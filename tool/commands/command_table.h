// The hidden command "command-table", from which the build makes the man
// page's list of commands and the bash completion, so that both follow the
// commands as they are.
#pragma once
#include <CLI/CLI.hpp>

namespace tool {

// Adds the command to app; it prints app's whole tree and ends the parse
// before the library is attached. Added after every other command or not,
// it sees them all: it prints once the command line is parsed.
void AddCommandTable(CLI::App &app);

}  // namespace tool
