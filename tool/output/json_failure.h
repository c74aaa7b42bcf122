// How a failed run ends: the line on standard error, and with --json the
// failure as a JSON object on standard output in place of what the command
// had printed.
#pragma once
#include "tool/output/failure.h"

namespace tool {

// Whether the command line asks for JSON (--json before any "--").
bool WantsJson(int argc, char **argv);
// Ends the run that failed: output, error line, JSON object.
void Fallen(int argc, char **argv, const Failure &failure);

}  // namespace tool
