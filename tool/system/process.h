// The tool's process: the library attached as a program that loaded it
// would have it, and standard streams that keep their bytes as written.
#pragma once

namespace tool {

// Attaches the library for the rest of the run; false when it refuses.
bool AttachLibrary();
void DetachLibrary();
// Standard output and error without line-end translation (Windows' text
// mode): the same bytes in both builds.
void BinaryStandardStreams();

}  // namespace tool
