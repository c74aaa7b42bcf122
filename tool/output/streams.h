// Standard output and error. What a command prints is kept until it ends
// and written then; a write or close of standard output that fails is the
// run's failure. Texts are UTF-8 and reach the terminal in its encoding
// (on a Windows console in Unicode; into files and pipes as UTF-8); bytes
// (a .reg file) go out as they are.
#pragma once
#include <ostream>
#include <string>

namespace tool {

// The text output of the command.
std::ostream &Out();
// Bytes for standard output, after the text so far.
void OutBytes(const std::string &bytes);
// Writes what was kept and closes standard output; fails (exit 1) with the
// reason when a write or the close fails.
void FinishOutput();
// Writes what was kept, ignoring failure: the run is failing already.
void AbandonOutput();
// Writes what was kept so far, now, for a command that prints as it goes;
// fails (exit 1) with the reason.
void FlushOutput();
// Whether the command printed anything on standard output so far.
bool OutputEmpty();
// Drops what was kept: a failure in JSON takes the output's place.
void DiscardOutput();
// One line on standard error.
void ErrorLine(const std::string &text);

}  // namespace tool
