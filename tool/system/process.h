// The tool's process: the library attached as a program that loaded it
// would have it.
#pragma once

namespace tool {

// Attaches the library for the rest of the run; false when it refuses.
bool AttachLibrary();
void DetachLibrary();
}  // namespace tool
