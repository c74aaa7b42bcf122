// The library's own file, the current directory and what exists, from
// kernel32.
#include <windows.h>

#include "../impl.h"

namespace plat::impl {

int32_t ModuleFileName(ModuleHandle module, char *buffer, int32_t size) {
  if (!buffer || size <= 0)
    return 0;
  const DWORD length =
      GetModuleFileNameA(reinterpret_cast<HMODULE>(module), buffer, static_cast<DWORD>(size));
  // A name cut to the buffer comes back with the buffer's size.
  return length == 0 || length >= static_cast<DWORD>(size) ? 0 : static_cast<int32_t>(length);
}

int32_t CurrentDirectory(char *buffer, int32_t size) {
  if (!buffer || size <= 0)
    return 0;
  const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(size), buffer);
  // Too long a directory gives the size it needs, terminator included.
  return length == 0 || length >= static_cast<DWORD>(size) ? 0 : static_cast<int32_t>(length);
}

bool ObjectExists(const char *path) {
  return path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool FileExists(const char *path) {
  if (!path)
    return false;
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace plat::impl
