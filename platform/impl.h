// The platform's own implementations behind the seam (win32/ or posix/).
// Library code calls the plat:: functions, never these.
#pragma once
#include <cstddef>
#include <cstdint>

#include "call.h"
#include "files.h"
#include "memory.h"
#include "registry.h"

namespace plat::impl {

long KeyOpen(RegKey parent, const char *path, RegKey *key);
long KeyCreate(RegKey parent, const char *path, RegKey *key, bool *created);
long KeyQueryValue(RegKey key, const char *name, uint32_t *type, void *data, uint32_t *size);
long KeySetString(RegKey key, const char *name, const char *text);
long KeySetDword(RegKey key, const char *name, uint32_t value);
long KeySetValue(RegKey key, const char *name, uint32_t type, const void *data, uint32_t size);
long KeyEnumSubkey(RegKey key, uint32_t index, char *name, uint32_t *size);
long KeyEnumValue(RegKey key, uint32_t index, char *name, uint32_t *size);
long KeyQueryInfo(RegKey key, uint32_t *subkeys, uint32_t *maxSubkeyLen, uint32_t *values,
                  uint32_t *maxValueNameLen);
long KeyDeleteValue(RegKey key, const char *name);
long KeyDeleteSubkey(RegKey key, const char *path);
long KeyClose(RegKey key);

MemHandle MemAlloc(size_t size);
void *MemLock(MemHandle block);
void MemUnlock(MemHandle block);
MemHandle MemReAlloc(MemHandle block, size_t size, bool zeroFill);
void MemFree(MemHandle block);
size_t MemSize(MemHandle block);
void *ObjectAlloc(size_t size);
void ObjectFree(void *object);

long BeginCall(CallAccess access);
long EndCall(bool keep);

int32_t ModuleFileName(ModuleHandle module, char *buffer, int32_t size);
int32_t CurrentDirectory(char *buffer, int32_t size);
bool ObjectExists(const char *path);
bool FileExists(const char *path);

}  // namespace plat::impl
