// The platform seam: every registry, memory and file call of the library
// passes here. The test build (VELKOR_FAULTS) lets planned faults through
// first, and may name another file as the library's own.
#include "impl.h"

#ifdef VELKOR_FAULTS
#include "faults.h"
#define FAULT_POINT(op)                             \
  do {                                              \
    if (long fault = faults::Check(faults::Op::op)) \
      return fault;                                 \
  } while (0)
#define PATH_FAULT_POINT(op, path)                        \
  do {                                                    \
    if (long fault = faults::Check(faults::Op::op, path)) \
      return fault;                                       \
  } while (0)
#define MEM_FAULT_POINT(op)            \
  do {                                 \
    if (faults::Check(faults::Op::op)) \
      return nullptr;                  \
  } while (0)
// The test build counts the keys left open.
#define KEY_OPENED(call) faults::CountKeyOpened(call)
#define KEY_CLOSED(call) faults::CountKeyClosed(call)
#else
#define KEY_OPENED(call) (call)
#define KEY_CLOSED(call) (call)
#define FAULT_POINT(op) \
  do {                  \
  } while (0)
#define PATH_FAULT_POINT(op, path) \
  do {                             \
  } while (0)
#define MEM_FAULT_POINT(op) \
  do {                      \
  } while (0)
#endif

namespace plat {

long KeyOpen(RegKey parent, const char *path, RegKey *key) {
  PATH_FAULT_POINT(KeyOpen, path);
  return KEY_OPENED(impl::KeyOpen(parent, path, key));
}

long KeyCreate(RegKey parent, const char *path, RegKey *key, bool *created) {
  PATH_FAULT_POINT(KeyCreate, path);
  return KEY_OPENED(impl::KeyCreate(parent, path, key, created));
}

long KeyQueryValue(RegKey key, const char *name, uint32_t *type, void *data, uint32_t *size) {
  FAULT_POINT(KeyQueryValue);
  return impl::KeyQueryValue(key, name, type, data, size);
}

long KeySetString(RegKey key, const char *name, const char *text) {
  FAULT_POINT(KeySetValue);
  return impl::KeySetString(key, name, text);
}

long KeySetDword(RegKey key, const char *name, uint32_t value) {
  FAULT_POINT(KeySetValue);
  return impl::KeySetDword(key, name, value);
}

long KeySetValue(RegKey key, const char *name, uint32_t type, const void *data, uint32_t size) {
  FAULT_POINT(KeySetValue);
  return impl::KeySetValue(key, name, type, data, size);
}

long KeyEnumSubkey(RegKey key, uint32_t index, char *name, uint32_t *size) {
  FAULT_POINT(KeyEnumSubkey);
  return impl::KeyEnumSubkey(key, index, name, size);
}

long KeyEnumValue(RegKey key, uint32_t index, char *name, uint32_t *size) {
  FAULT_POINT(KeyEnumValue);
  return impl::KeyEnumValue(key, index, name, size);
}

long KeyQueryInfo(RegKey key, uint32_t *subkeys, uint32_t *maxSubkeyLen, uint32_t *values,
                  uint32_t *maxValueNameLen) {
  FAULT_POINT(KeyQueryInfo);
  return impl::KeyQueryInfo(key, subkeys, maxSubkeyLen, values, maxValueNameLen);
}

long KeyDeleteValue(RegKey key, const char *name) {
  FAULT_POINT(KeyDeleteValue);
  return impl::KeyDeleteValue(key, name);
}

long KeyDeleteSubkey(RegKey key, const char *path) {
  PATH_FAULT_POINT(KeyDeleteSubkey, path);
  return impl::KeyDeleteSubkey(key, path);
}

long KeyClose(RegKey key) {
  return KEY_CLOSED(impl::KeyClose(key));
}

MemHandle MemAlloc(size_t size) {
  MEM_FAULT_POINT(MemAlloc);
  return impl::MemAlloc(size);
}

void *MemLock(MemHandle block) {
  MEM_FAULT_POINT(MemLock);
  return impl::MemLock(block);
}

void MemUnlock(MemHandle block) {
  impl::MemUnlock(block);
}

MemHandle MemReAlloc(MemHandle block, size_t size, bool zeroFill) {
  MEM_FAULT_POINT(MemReAlloc);
  return impl::MemReAlloc(block, size, zeroFill);
}

void MemFree(MemHandle block) {
  impl::MemFree(block);
}

size_t MemSize(MemHandle block) {
  return impl::MemSize(block);
}

void *ObjectAlloc(size_t size) {
  MEM_FAULT_POINT(ObjectAlloc);
  return impl::ObjectAlloc(size);
}

void ObjectFree(void *object) {
  impl::ObjectFree(object);
}

#ifdef VELKOR_FAULTS
namespace {
thread_local int unitDepth = 0;  // units begun and not ended on this thread
}  // namespace
#endif

long BeginCall(CallAccess access) {
  const long rc = impl::BeginCall(access);
#ifdef VELKOR_FAULTS
  if (rc == kOk)
    ++unitDepth;
#endif
  return rc;
}

long EndCall(bool keep) {
#ifdef VELKOR_FAULTS
  // A failed end of the outermost unit is a commit that failed: the unit
  // ends, and natively what it did is taken back. An inner unit's end only
  // joins the outer one.
  if (--unitDepth == 0) {
    if (long fault = faults::Check(faults::Op::CallEnd)) {
      impl::EndCall(false);
      return fault;
    }
  }
#endif
  return impl::EndCall(keep);
}

int32_t ModuleFileName(ModuleHandle module, char *buffer, int32_t size) {
#ifdef VELKOR_FAULTS
  if (const char *planted = faults::PlantedModuleFileName()) {
    int32_t length = 0;
    while (planted[length])
      ++length;
    if (!buffer || length >= size)
      return 0;
    for (int32_t i = 0; i <= length; ++i)
      buffer[i] = planted[i];
    return length;
  }
#endif
  return impl::ModuleFileName(module, buffer, size);
}

int32_t CurrentDirectory(char *buffer, int32_t size) {
  return impl::CurrentDirectory(buffer, size);
}

bool ObjectExists(const char *path) {
  return impl::ObjectExists(path);
}

bool FileExists(const char *path) {
  return impl::FileExists(path);
}

}  // namespace plat
