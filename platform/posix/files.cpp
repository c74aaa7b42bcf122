// The library's own file, the current directory and what exists, from the
// C library. The library sees paths in Windows form: each '/' is shown as
// '\' and turned back here.
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../codepage.h"
#include "../impl.h"

namespace plat::impl {
namespace {

// Copies a native path into buffer in Windows form: its length, or 0 when
// it does not fit.
int32_t ShowPath(const char *path, char *buffer, int32_t size) {
  const size_t length = std::strlen(path);
  if (!buffer || size <= 0 || length == 0 || length >= static_cast<size_t>(size))
    return 0;
  for (size_t i = 0; i <= length; ++i)
    buffer[i] = path[i] == '/' ? '\\' : path[i];
  return static_cast<int32_t>(length);
}

// Each backslash that is a character of its own becomes "/"; a double-byte
// character whose second byte is 0x5C stays whole.
std::string NativePath(const char *path) {
  std::string native = path;
  for (size_t i = 0; i < native.size();
       i = static_cast<size_t>(plat::MbsInc(native.c_str() + i) - native.c_str()))
    if (native[i] == '\\')
      native[i] = '/';
  return native;
}

// The file mapped at address, as the kernel names it: the library's own
// file however it was loaded (a relative path included), the program's when
// the code is in the program itself. Empty when none is.
std::string MappedFile(uintptr_t address) {
  if (!address)
    return "";
  FILE *maps = std::fopen("/proc/self/maps", "re");
  if (!maps)
    return "";
  std::string file;
  char line[PATH_MAX + 256];
  while (file.empty() && std::fgets(line, sizeof line, maps)) {
    unsigned long start = 0, end = 0;
    int path = 0;
    if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &path) < 2 || address < start ||
        address >= end || line[path] != '/')
      continue;
    file = line + path;
    while (!file.empty() && (file.back() == '\n' || file.back() == ' '))
      file.pop_back();
  }
  std::fclose(maps);
  return file;
}

bool Stat(const char *path, struct stat *info) {
  return path && *path && stat(NativePath(path).c_str(), info) == 0;
}

}  // namespace

int32_t ModuleFileName(ModuleHandle module, char *buffer, int32_t size) {
  // A module is known by an address inside it; its load address is the
  // start of its file's first mapping (an address of its data may lie in
  // no file's).
  Dl_info info{};
  if (!module || !dladdr(reinterpret_cast<void *>(module), &info) || !info.dli_fbase)
    return 0;
  const std::string file = MappedFile(reinterpret_cast<uintptr_t>(info.dli_fbase));
  char resolved[PATH_MAX];
  if (file.empty() || !realpath(file.c_str(), resolved))
    return 0;
  return ShowPath(resolved, buffer, size);
}

int32_t CurrentDirectory(char *buffer, int32_t size) {
  char directory[PATH_MAX];
  if (!getcwd(directory, sizeof directory))
    return 0;
  return ShowPath(directory, buffer, size);
}

bool ObjectExists(const char *path) {
  struct stat info {};
  return Stat(path, &info);
}

bool FileExists(const char *path) {
  struct stat info {};
  return Stat(path, &info) && !S_ISDIR(info.st_mode);
}

}  // namespace plat::impl
