// Movable memory on Windows: kernel32's global memory functions.
#include <windows.h>

#include "../impl.h"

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
  return static_cast<MemHandle>(GlobalReAlloc(block, size, GMEM_MOVEABLE | (zeroFill ? GMEM_ZEROINIT : 0)));
}

void MemFree(MemHandle block) {
  GlobalFree(block);
}

size_t MemSize(MemHandle block) {
  return GlobalSize(block);
}

void *ObjectAlloc(size_t size) {
  return HeapAlloc(GetProcessHeap(), 0, size);
}

void ObjectFree(void *object) {
  if (object)
    HeapFree(GetProcessHeap(), 0, object);
}

}  // namespace plat::impl
