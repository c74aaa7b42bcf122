// The platform seam: every registry and memory call of the library passes
// here. The test build (VELKOR_FAULTS) lets planned faults through first.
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
#else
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

long RegOpen(RegKey parent, const char *path, RegKey *key) {
  PATH_FAULT_POINT(RegOpen, path);
  return impl::RegOpen(parent, path, key);
}

long RegCreate(RegKey parent, const char *path, RegKey *key, bool *created) {
  PATH_FAULT_POINT(RegCreate, path);
  return impl::RegCreate(parent, path, key, created);
}

long RegQueryValue(RegKey key, const char *name, uint32_t *type, void *data, uint32_t *size) {
  FAULT_POINT(RegQueryValue);
  return impl::RegQueryValue(key, name, type, data, size);
}

long RegSetString(RegKey key, const char *name, const char *text) {
  FAULT_POINT(RegSetValue);
  return impl::RegSetString(key, name, text);
}

long RegSetDword(RegKey key, const char *name, uint32_t value) {
  FAULT_POINT(RegSetValue);
  return impl::RegSetDword(key, name, value);
}

long RegEnumKey(RegKey key, uint32_t index, char *name, uint32_t *size) {
  FAULT_POINT(RegEnumKey);
  return impl::RegEnumKey(key, index, name, size);
}

long RegEnumValue(RegKey key, uint32_t index, char *name, uint32_t *size) {
  FAULT_POINT(RegEnumValue);
  return impl::RegEnumValue(key, index, name, size);
}

long RegQueryInfo(RegKey key, uint32_t *subkeys, uint32_t *maxSubkeyLen, uint32_t *values,
                  uint32_t *maxValueNameLen) {
  FAULT_POINT(RegQueryInfo);
  return impl::RegQueryInfo(key, subkeys, maxSubkeyLen, values, maxValueNameLen);
}

long RegDeleteValue(RegKey key, const char *name) {
  FAULT_POINT(RegDeleteValue);
  return impl::RegDeleteValue(key, name);
}

long RegDeleteKey(RegKey key, const char *path) {
  PATH_FAULT_POINT(RegDeleteKey, path);
  return impl::RegDeleteKey(key, path);
}

long RegClose(RegKey key) {
  return impl::RegClose(key);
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

}  // namespace plat
