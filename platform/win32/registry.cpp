// Registry service on Windows: advapi32 on HKEY_CURRENT_USER.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "../impl.h"

namespace plat::impl {
namespace {

HKEY Native(RegKey key) {
  return reinterpret_cast<HKEY>(key);
}

RegKey Ours(HKEY key) {
  return reinterpret_cast<RegKey>(key);
}

HKEY Parent(RegKey parent) {
  // A null parent stands for the user's hive, which is how the root key is opened, created and
  // deleted.
  return parent ? Native(parent) : HKEY_CURRENT_USER;
}

// A key below one of the library's own is opened as it is, a link too: the
// catalogues are the desktop root's own subtree, which its notification
// watches and which the native registry, without links, holds alike.
DWORD LinkOption(RegKey parent) {
  return parent ? REG_OPTION_OPEN_LINK : 0;
}

}  // namespace

// The output handle is null after a failure, so the caller never keeps an undefined one.
long KeyOpen(RegKey parent, const char *path, RegKey *key) {
  HKEY opened = nullptr;
  long rc = RegOpenKeyExA(Parent(parent), path, LinkOption(parent), KEY_ALL_ACCESS, &opened);
  *key = rc == ERROR_SUCCESS ? Ours(opened) : nullptr;
  return rc;
}

// Opens the key if it exists and makes it otherwise; only the disposition tells the two apart, and
// created is true just for a new key.
long KeyCreate(RegKey parent, const char *path, RegKey *key, bool *created) {
  HKEY opened = nullptr;
  DWORD disposition = 0;
  long rc = RegCreateKeyExA(Parent(parent), path, 0, nullptr, REG_OPTION_NON_VOLATILE | LinkOption(parent),
                            KEY_ALL_ACCESS, nullptr, &opened, &disposition);
  *key = rc == ERROR_SUCCESS ? Ours(opened) : nullptr;
  if (created)
    *created = rc == ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY;
  return rc;
}

// Type and size are handed back even when the call fails: a caller whose buffer was too small
// needs both to decide on a second read.
long KeyQueryValue(RegKey key, const char *name, uint32_t *type, void *data, uint32_t *size) {
  DWORD valueType = 0;
  DWORD bytes = size ? *size : 0;
  long rc = RegQueryValueExA(Native(key), name, nullptr, &valueType, static_cast<BYTE *>(data),
                             size ? &bytes : nullptr);
  if (type)
    *type = valueType;
  if (size)
    *size = bytes;
  return rc;
}

// The stored size includes the terminator: "abc" is written as 4 bytes.
long KeySetString(RegKey key, const char *name, const char *text) {
  return RegSetValueExA(Native(key), name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                        static_cast<DWORD>(lstrlenA(text) + 1));
}

long KeySetDword(RegKey key, const char *name, uint32_t value) {
  DWORD data = value;
  return RegSetValueExA(Native(key), name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&data), sizeof data);
}

long KeySetValue(RegKey key, const char *name, uint32_t type, const void *data, uint32_t size) {
  return RegSetValueExA(Native(key), name, 0, type, static_cast<const BYTE *>(data), size);
}

// On entry size is the room in characters, terminator included; after a success it is the length
// without it. Deleting a subkey shifts the later indexes, so a caller that deletes as it goes
// keeps asking for index 0.
long KeyEnumSubkey(RegKey key, uint32_t index, char *name, uint32_t *size) {
  DWORD chars = *size;
  long rc = RegEnumKeyExA(Native(key), index, name, &chars, nullptr, nullptr, nullptr, nullptr);
  *size = chars;
  return rc;
}

long KeyEnumValue(RegKey key, uint32_t index, char *name, uint32_t *size) {
  DWORD chars = *size;
  long rc = RegEnumValueA(Native(key), index, name, &chars, nullptr, nullptr, nullptr, nullptr);
  *size = chars;
  return rc;
}

// Calls visit for the values in index order. The first result other than ERROR_SUCCESS ends the
// walk and is returned unchanged, so a visitor can stop early with a code of its own.
long KeyListValues(RegKey key, ValueVisit visit, void *context) {
  if (!visit)
    return ERROR_INVALID_PARAMETER;
  DWORD longestName = 0, longestData = 0;
  long rc = RegQueryInfoKeyA(Native(key), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             &longestName, &longestData, nullptr, nullptr);
  if (rc != ERROR_SUCCESS)
    return rc;
  // A name or data that grew since is read again with room for it.
  std::vector<char> name(longestName + 1);
  // The extra byte keeps the buffer from being empty when no value holds data.
  std::vector<BYTE> data(longestData + 1);
  // The index moves on only after a visit, so a retry with larger buffers reads the same value
  // again.
  for (DWORD index = 0;;) {
    DWORD chars = static_cast<DWORD>(name.size()), bytes = static_cast<DWORD>(data.size()), type = 0;
    rc = RegEnumValueA(Native(key), index, name.data(), &chars, nullptr, &type, data.data(), &bytes);
    if (rc == ERROR_NO_MORE_ITEMS)
      return ERROR_SUCCESS;
    if (rc == ERROR_MORE_DATA) {
      // Ends the retries once more room cannot help. If the data needs 100 bytes, the first retry
      // has 32768 characters for the name and at least 101 bytes for the data; a second refusal
      // that still asks for 100 is returned instead of looping.
      if (name.size() > 32767 && data.size() > bytes)
        return rc;
      name.resize(name.size() <= 32767 ? 32768 : name.size());
      data.resize(std::max<size_t>(data.size(), bytes + 1));
      continue;
    }
    if (rc != ERROR_SUCCESS)
      return rc;
    // chars is the name's length without its terminator.
    if ((rc = visit(context, name.data(), chars, type, data.data(), bytes)) != ERROR_SUCCESS)
      return rc;
    ++index;
  }
}

long KeyQueryInfo(RegKey key, uint32_t *subkeys, uint32_t *maxSubkeyLen, uint32_t *values,
                  uint32_t *maxValueNameLen) {
  DWORD nKeys = 0, maxKey = 0, nValues = 0, maxValue = 0;
  long rc = RegQueryInfoKeyA(Native(key), nullptr, nullptr, nullptr, &nKeys, &maxKey, nullptr, &nValues,
                             &maxValue, nullptr, nullptr, nullptr);
  // Outputs are written only on success, and null ones are skipped. The lengths exclude the
  // terminator, so a name buffer needs one character more.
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

long KeyDeleteValue(RegKey key, const char *name) {
  return RegDeleteValueA(Native(key), name);
}

long KeyDeleteSubkey(RegKey key, const char *path) {
  // RegDeleteKeyA refuses a key that still has subkeys; DeleteBelow in the store therefore works
  // from the leaves up.
  return RegDeleteKeyA(Parent(key), path);
}

long KeyClose(RegKey key) {
  return RegCloseKey(Native(key));
}

}  // namespace plat::impl
