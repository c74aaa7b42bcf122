// The tool's process: the library attached as a program that loaded it
// would have it, and standard output that keeps its bytes as written.
#pragma once

namespace tool {

// Attaches the library for the rest of the run; false when it refuses.
bool AttachLibrary();
void DetachLibrary();
// Standard output without line-end translation (Windows' text mode).
void BinaryStandardOutput();

}  // namespace tool
