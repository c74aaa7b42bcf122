// The library's own objects on Windows: the process heap.
#include <windows.h>

#include "../impl.h"

namespace plat::impl {

void *ObjectAlloc(size_t size) {
  return HeapAlloc(GetProcessHeap(), 0, size);
}

void ObjectFree(void *object) {
  if (object)
    HeapFree(GetProcessHeap(), 0, object);
}

}  // namespace plat::impl
