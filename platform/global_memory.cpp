// Movable memory blocks through the global-memory functions: kernel32's on
// Windows, the library's own (posix/memory.cpp) elsewhere.
#ifdef _WIN32
#include <windows.h>
#else
#include "include/velkor_global.h"
#endif

#include "platform/impl.h"

namespace plat::impl {

MemHandle MemAlloc(size_t size) {
  return static_cast<MemHandle>(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size));
}

void *MemLock(MemHandle block) {
  return GlobalLock(block);
}

void MemUnlock(MemHandle block) {
  GlobalUnlock(block);
}

MemHandle MemReAlloc(MemHandle block, size_t size, bool zeroFill) {
  return static_cast<MemHandle>(GlobalReAlloc(block, size, GMEM_MOVEABLE | (zeroFill ? GMEM_ZEROINIT : 0u)));
}

void MemFree(MemHandle block) {
  GlobalFree(block);
}

size_t MemSize(MemHandle block) {
  return GlobalSize(block);
}

}  // namespace plat::impl
