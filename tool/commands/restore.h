// The library's factory restore, where this build has it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tool {

// Runs the restore (mode 0: repair; otherwise a full restore) and gives the
// calls that failed, one line each; true once it has run.
bool RunRestore(int32_t mode, std::vector<std::string> *failures);

}  // namespace tool
