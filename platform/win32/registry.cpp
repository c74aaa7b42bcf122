// Registry service on Windows: advapi32 on HKEY_CURRENT_USER.
#include <windows.h>

// The seam's names, not windows.h's A/W macros of the same names.
#undef RegQueryValue
#undef RegEnumKey
#undef RegEnumValue
#undef RegDeleteValue
#undef RegDeleteKey

#include "../impl.h"

namespace plat::impl {
namespace {

HKEY Parent(RegKey parent) {
  return parent ? static_cast<HKEY>(parent) : HKEY_CURRENT_USER;
}

}  // namespace

long RegOpen(RegKey parent, const char *path, RegKey *key) {
  HKEY opened = nullptr;
  long rc = RegOpenKeyExA(Parent(parent), path, 0, KEY_ALL_ACCESS, &opened);
  *key = rc == ERROR_SUCCESS ? opened : nullptr;
  return rc;
}

long RegCreate(RegKey parent, const char *path, RegKey *key, bool *created) {
  HKEY opened = nullptr;
  DWORD disposition = 0;
  long rc = RegCreateKeyExA(Parent(parent), path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &opened, &disposition);
  *key = rc == ERROR_SUCCESS ? opened : nullptr;
  if (created)
    *created = rc == ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY;
  return rc;
}

long RegQueryValue(RegKey key, const char *name, uint32_t *type, void *data, uint32_t *size) {
  DWORD valueType = 0;
  DWORD bytes = size ? *size : 0;
  long rc = RegQueryValueExA(static_cast<HKEY>(key), name, nullptr, &valueType, static_cast<BYTE *>(data),
                             size ? &bytes : nullptr);
  if (type)
    *type = valueType;
  if (size)
    *size = bytes;
  return rc;
}

long RegSetString(RegKey key, const char *name, const char *text) {
  return RegSetValueExA(static_cast<HKEY>(key), name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                        static_cast<DWORD>(lstrlenA(text) + 1));
}

long RegSetDword(RegKey key, const char *name, uint32_t value) {
  DWORD data = value;
  return RegSetValueExA(static_cast<HKEY>(key), name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&data),
                        sizeof data);
}

long RegEnumKey(RegKey key, uint32_t index, char *name, uint32_t *size) {
  DWORD chars = *size;
  long rc = RegEnumKeyExA(static_cast<HKEY>(key), index, name, &chars, nullptr, nullptr, nullptr, nullptr);
  *size = chars;
  return rc;
}

long RegEnumValue(RegKey key, uint32_t index, char *name, uint32_t *size) {
  DWORD chars = *size;
  long rc = RegEnumValueA(static_cast<HKEY>(key), index, name, &chars, nullptr, nullptr, nullptr, nullptr);
  *size = chars;
  return rc;
}

long RegQueryInfo(RegKey key, uint32_t *subkeys, uint32_t *maxSubkeyLen, uint32_t *values,
                  uint32_t *maxValueNameLen) {
  DWORD nKeys = 0, maxKey = 0, nValues = 0, maxValue = 0;
  long rc = RegQueryInfoKeyA(static_cast<HKEY>(key), nullptr, nullptr, nullptr, &nKeys, &maxKey, nullptr,
                             &nValues, &maxValue, nullptr, nullptr, nullptr);
  if (rc == ERROR_SUCCESS) {
    if (subkeys)
      *subkeys = nKeys;
    if (maxSubkeyLen)
      *maxSubkeyLen = maxKey;
    if (values)
      *values = nValues;
    if (maxValueNameLen)
      *maxValueNameLen = maxValue;
  }
  return rc;
}

long RegDeleteValue(RegKey key, const char *name) {
  return RegDeleteValueA(static_cast<HKEY>(key), name);
}

long RegDeleteKey(RegKey key, const char *path) {
  return RegDeleteKeyA(Parent(key), path);
}

long RegClose(RegKey key) {
  return RegCloseKey(static_cast<HKEY>(key));
}

}  // namespace plat::impl
