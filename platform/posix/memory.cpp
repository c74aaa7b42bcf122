// Movable memory blocks with Windows' global-memory behaviour: a movable
// block is a handle with a lock count whose data may move when it is
// resized; a fixed block is its own address. Exported with the Windows names
// because conduit information records cross the interface as such handles.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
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

using BlockMap = std::unordered_map<void *, Block>;

// Live blocks by handle (for a fixed block the handle is its data); never
// destroyed, so that blocks freed during exit still find it. Null only when
// it could not be made.
BlockMap *Blocks() {
  static BlockMap *blocks = new (std::nothrow) BlockMap();
  return blocks;
}

Block *Find(void *handle) {
  BlockMap *blocks = Blocks();
  if (!blocks)
    return nullptr;
  auto it = blocks->find(handle);
  return it == blocks->end() ? nullptr : &it->second;
}

// Records a new block; false when there is no memory to record it.
bool Record(void *handle, const Block &block) {
  BlockMap *blocks = Blocks();
  if (!blocks)
    return false;
  try {
    blocks->emplace(handle, block);
    return true;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

// Distinct, never-dereferenced addresses for movable handles.
void *NewHandle() {
  return std::malloc(1);
}

}  // namespace

extern "C" {

void *GlobalAlloc(unsigned int flags, size_t bytes) noexcept {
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
  if (!Record(handle, Block{data, bytes, 0, movable})) {
    std::free(data);
    if (movable)
      std::free(handle);
    return nullptr;
  }
  return handle;
}

void *GlobalLock(void *handle) noexcept {
  std::lock_guard<std::mutex> lock(guard);
  Block *block = handle ? Find(handle) : nullptr;
  if (!block)
    return nullptr;
  if (block->movable && block->locks < 255)
    ++block->locks;
  return block->data;
}

int GlobalUnlock(void *handle) noexcept {
  std::lock_guard<std::mutex> lock(guard);
  Block *block = handle ? Find(handle) : nullptr;
  if (!block || !block->movable || block->locks == 0)
    return 0;
  --block->locks;
  return block->locks != 0;
}

void *GlobalReAlloc(void *handle, size_t bytes, unsigned int flags) noexcept {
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

void *GlobalFree(void *handle) noexcept {
  if (!handle)
    return nullptr;
  Block block;
  {
    std::lock_guard<std::mutex> lock(guard);
    BlockMap *blocks = Blocks();
    if (!blocks)
      return handle;
    auto it = blocks->find(handle);
    if (it == blocks->end())
      return handle;
    block = it->second;
    blocks->erase(it);
  }
  std::free(block.data);
  if (block.movable)
    std::free(handle);
  return nullptr;
}

size_t GlobalSize(void *handle) noexcept {
  std::lock_guard<std::mutex> lock(guard);
  Block *block = handle ? Find(handle) : nullptr;
  return block ? block->size : 0;
}

}  // extern "C"

namespace plat::impl {

void *ObjectAlloc(size_t size) {
  return std::malloc(size);
}

void ObjectFree(void *object) {
  std::free(object);
}

}  // namespace plat::impl
