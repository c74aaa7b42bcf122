#include "tool/system/process.h"

#include "frame/lifetime.h"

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
  auto module = reinterpret_cast<plat::ModuleHandle>(GetModuleHandleA(nullptr));
#else
  static int anchor;
  auto module = reinterpret_cast<plat::ModuleHandle>(&anchor);
#endif
  return frame::ProcessAttach(module) == 1;
}

void DetachLibrary() {
  frame::ProcessDetach();
}

void BinaryStandardStreams() {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

}  // namespace tool
