// Registry service: the current user's hive, in Windows' own terms.
// Results are Windows error numbers: kOk, kNotFound, kMoreData, kNoMoreItems,
// any other value a failure.
#pragma once
#include <cstdint>

namespace plat {

// An open key; nullptr as a parent names the hive itself. Its own type, so
// that no other handle can be passed for it.
struct RegKeyHandle;
using RegKey = RegKeyHandle *;

enum : long {
  kOk = 0,
  kNotFound = 2,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kOutOfMemory = 14,
  kInvalidParameter = 87,
  kBadPathName = 161,
  kMoreData = 234,
  kNoMoreItems = 259,
  kKeyDeleted = 1018,
};

// Value types as Windows numbers them.
enum : uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegDwordBigEndian = 5,
  kRegLink = 6,
  kRegMultiSz = 7,
  kRegResourceList = 8,
  kRegFullResourceDescriptor = 9,
  kRegResourceRequirementsList = 10,
  kRegQword = 11,
};

// Opens parent\path with full access (parent nullptr: the hive).
long KeyOpen(RegKey parent, const char *path, RegKey *key);
// Opens or creates parent\path with its missing parents; *created tells
// whether this call made the key.
long KeyCreate(RegKey parent, const char *path, RegKey *key, bool *created);
// Type and data of a value. data may be null to ask for type and size only.
// *size is the capacity in; the bytes stored or needed out (kMoreData when
// the data does not fit).
long KeyQueryValue(RegKey key, const char *name, uint32_t *type, void *data, uint32_t *size);
// Stores text with its terminator as a plain string.
long KeySetString(RegKey key, const char *name, const char *text);
long KeySetDword(RegKey key, const char *name, uint32_t value);
// Stores size bytes of data, as they are, as a value of any type.
long KeySetValue(RegKey key, const char *name, uint32_t type, const void *data, uint32_t size);
// Name of the subkey or value at index in the registry's order. *size is the
// capacity in characters (terminator included) in, the name's length out.
long KeyEnumSubkey(RegKey key, uint32_t index, char *name, uint32_t *size);
long KeyEnumValue(RegKey key, uint32_t index, char *name, uint32_t *size);
// Numbers of subkeys and values and the longest names; any pointer may be null.
long KeyQueryInfo(RegKey key, uint32_t *subkeys, uint32_t *maxSubkeyLen, uint32_t *values,
                  uint32_t *maxValueNameLen);
long KeyDeleteValue(RegKey key, const char *name);
// Deletes the subkey path of key (which must have no subkeys of its own).
long KeyDeleteSubkey(RegKey key, const char *path);
long KeyClose(RegKey key);

}  // namespace plat
