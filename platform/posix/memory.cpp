// Movable memory blocks with Windows' global-memory behaviour: a movable
// block is a handle with a lock count whose data may move when it is
// resized; a fixed block is its own address. Exported with the Windows names
// because conduit information records cross the interface as such handles.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "../../include/velkor_global.h"
#include "../impl.h"

namespace {

struct Block {
  unsigned char *data = nullptr;
  size_t size = 0;
  unsigned locks = 0;
  bool movable = false;
};

std::mutex guard;

// Live blocks by handle (for a fixed block the handle is its data).
std::unordered_map<void *, Block> &Blocks() {
  static auto *blocks = new std::unordered_map<void *, Block>();
  return *blocks;
}

Block *Find(void *handle) {
  auto it = Blocks().find(handle);
  return it == Blocks().end() ? nullptr : &it->second;
}

// Distinct, never-dereferenced addresses for movable handles.
void *NewHandle() {
  return std::malloc(1);
}

}  // namespace

extern "C" {

void *GlobalAlloc(unsigned int flags, size_t bytes) {
  unsigned char *data = static_cast<unsigned char *>(std::malloc(bytes ? bytes : 1));
  if (!data)
    return nullptr;
  if (flags & GMEM_ZEROINIT)
    std::memset(data, 0, bytes ? bytes : 1);
  bool movable = (flags & GMEM_MOVEABLE) != 0;
  void *handle = movable ? NewHandle() : data;
  if (!handle) {
    std::free(data);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(guard);
  Blocks()[handle] = Block{data, bytes, 0, movable};
  return handle;
}

void *GlobalLock(void *handle) {
  std::lock_guard<std::mutex> lock(guard);
  Block *block = handle ? Find(handle) : nullptr;
  if (!block)
    return nullptr;
  if (block->movable && block->locks < 255)
    ++block->locks;
  return block->data;
}

int GlobalUnlock(void *handle) {
  std::lock_guard<std::mutex> lock(guard);
  Block *block = handle ? Find(handle) : nullptr;
  if (!block || !block->movable || block->locks == 0)
    return 0;
  --block->locks;
  return block->locks != 0;
}

void *GlobalReAlloc(void *handle, size_t bytes, unsigned int flags) {
  std::lock_guard<std::mutex> lock(guard);
  Block *block = handle ? Find(handle) : nullptr;
  if (!block)
    return nullptr;
  if (flags & GMEM_MODIFY)
    return handle;
  // A fixed block, or a locked one asked not to move, cannot change address.
  if (!block->movable || (block->locks != 0 && !(flags & GMEM_MOVEABLE))) {
    if (bytes > block->size)
      return nullptr;
    block->size = bytes;
    return handle;
  }
  unsigned char *data = static_cast<unsigned char *>(std::realloc(block->data, bytes ? bytes : 1));
  if (!data)
    return nullptr;
  if ((flags & GMEM_ZEROINIT) && bytes > block->size)
    std::memset(data + block->size, 0, bytes - block->size);
  block->data = data;
  block->size = bytes;
  return handle;
}

void *GlobalFree(void *handle) {
  if (!handle)
    return nullptr;
  Block block;
  {
    std::lock_guard<std::mutex> lock(guard);
    auto it = Blocks().find(handle);
    if (it == Blocks().end())
      return handle;
    block = it->second;
    Blocks().erase(it);
  }
  std::free(block.data);
  if (block.movable)
    std::free(handle);
  return nullptr;
}

size_t GlobalSize(void *handle) {
  std::lock_guard<std::mutex> lock(guard);
  Block *block = handle ? Find(handle) : nullptr;
  return block ? block->size : 0;
}

}  // extern "C"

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

void *ObjectAlloc(size_t size) {
  return std::malloc(size);
}

void ObjectFree(void *object) {
  std::free(object);
}

}  // namespace plat::impl
