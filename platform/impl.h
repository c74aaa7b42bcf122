// The platform's own implementations behind the seam (win32/ or posix/).
// Library code calls the plat:: functions, never these.
#pragma once
#include <cstddef>
#include <cstdint>

#include "memory.h"
#include "registry.h"

namespace plat::impl {

long RegOpen(RegKey parent, const char *path, RegKey *key);
long RegCreate(RegKey parent, const char *path, RegKey *key, bool *created);
long RegQueryValue(RegKey key, const char *name, uint32_t *type, void *data, uint32_t *size);
long RegSetString(RegKey key, const char *name, const char *text);
long RegSetDword(RegKey key, const char *name, uint32_t value);
long RegEnumKey(RegKey key, uint32_t index, char *name, uint32_t *size);
long RegEnumValue(RegKey key, uint32_t index, char *name, uint32_t *size);
long RegQueryInfo(RegKey key, uint32_t *subkeys, uint32_t *maxSubkeyLen, uint32_t *values,
                  uint32_t *maxValueNameLen);
long RegDeleteValue(RegKey key, const char *name);
long RegDeleteKey(RegKey key, const char *path);
long RegClose(RegKey key);

MemHandle MemAlloc(size_t size);
void *MemLock(MemHandle block);
void MemUnlock(MemHandle block);
MemHandle MemReAlloc(MemHandle block, size_t size, bool zeroFill);
void MemFree(MemHandle block);
size_t MemSize(MemHandle block);
void *ObjectAlloc(size_t size);
void ObjectFree(void *object);

}  // namespace plat::impl
