// Files the tool reads and writes, by UTF-8 paths; every failure says why
// in words.
#pragma once
#include <string>

namespace tool {

// The whole file; fails (exit 1) naming the path and the reason.
std::string ReadWholeFile(const std::string &path);
// Puts bytes at path whole or not at all: written to a temporary file
// beside it, then renamed over it. A path that is no regular file (a
// device) is written directly. Fails (exit 1) with the reason, the old
// file as it was.
void WriteWholeFile(const std::string &path, const std::string &bytes);

// What is at a path, natively.
enum class PathKind { kMissing, kFile, kDirectory, kOther, kUnreachable };
PathKind KindOf(const std::string &path, std::string *reason);

}  // namespace tool
