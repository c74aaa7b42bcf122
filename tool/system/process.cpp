#include "tool/system/process.h"

#include "frame/client.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#endif

namespace tool {

bool AttachLibrary() {
#ifdef _WIN32
  // The library is part of the program: the program's module is its own.
  void *module = GetModuleHandleA(nullptr);
#else
  static int anchor;
  void *module = &anchor;
#endif
  return client::Attach(module);
}

void DetachLibrary() {
  client::Detach();
}

void BinaryStandardStreams() {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

}  // namespace tool
