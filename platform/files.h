// The library's own file, the current directory and what exists on disk.
// Paths are in Windows form on every platform: a backslash between names.
#pragma once
#include <cstdint>

#include "module.h"

namespace plat {

// The full file name of module into buffer (size bytes with the
// terminator): its length, or 0 when it cannot be had or does not fit.
int32_t ModuleFileName(ModuleHandle module, char *buffer, int32_t size);
// The process's current directory, likewise.
int32_t CurrentDirectory(char *buffer, int32_t size);
// Whether anything (a file or a directory) exists at path.
bool ObjectExists(const char *path);
// Whether a file that is no directory exists at path. A name without a
// directory is looked for in the current directory.
bool FileExists(const char *path);

}  // namespace plat
