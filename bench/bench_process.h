// Other programs run from the benchmarks: the velkor command, the walker,
// Wine's regedit; and files beside them.
#pragma once
#include <string>
#include <vector>

namespace bench {

// The folder of this program, ending in a separator.
std::string ProgramDirectory();

// A path in the system's temporary folder for a file of this process.
std::string TempFile(const std::string &name);

// Runs program with arguments and waits for it: its exit code, or -1 when it
// did not start. Its standard output is discarded.
int RunProgram(const std::string &program, const std::vector<std::string> &arguments);

}  // namespace bench
