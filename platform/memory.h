// Movable memory blocks (HGLOBAL), allocated movable and zero-filled.
#pragma once
#include <cstddef>

namespace plat {

// A movable block; its own type, so that no other handle can be passed for it.
struct MemBlock;
using MemHandle = MemBlock *;

MemHandle MemAlloc(size_t size);  // movable, zero-filled; nullptr on failure
void *MemLock(MemHandle block);   // nullptr on failure
void MemUnlock(MemHandle block);
// Resizes an unlocked block; zeroFill clears the bytes it gains. nullptr on
// failure, the old block kept.
MemHandle MemReAlloc(MemHandle block, size_t size, bool zeroFill);
void MemFree(MemHandle block);
size_t MemSize(MemHandle block);

// Fixed memory for the library's own long-lived objects; nullptr on failure.
void *ObjectAlloc(size_t size);
void ObjectFree(void *object);

}  // namespace plat
