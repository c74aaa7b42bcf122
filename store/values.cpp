// Single values below the desktop root: texts and 32-bit numbers, read with
// a fallback to a default and written without ever replacing a value of
// another type.
#include <climits>
#include <cstring>

#include "base/decimal.h"
#include "include/velkor.h"
#include "store/registry_key.h"
#include "store/store.h"

namespace store {
namespace {

// Both names checked before anything is opened: the section first.
int32_t CheckNames(const char *section, const char *valueName) {
  if (!IsValidName(section))
    return STORE_ERR_INVALID_SECTION;
  if (!IsValidName(valueName))
    return STORE_ERR_INVALID_NAME;
  return STORE_OK;
}

int32_t ReadDefaultText(char *buffer, int32_t *size, int32_t capacity, const char *defaultText) {
  if (!size || !buffer || !defaultText)
    return STORE_ERR_NULL_ARGUMENT;
  const size_t length = std::strlen(defaultText);
  if (length >= static_cast<size_t>(INT32_MAX))
    return STORE_ERR_BUFFER_TOO_SMALL;
  *size = static_cast<int32_t>(length + 1);
  if (capacity < *size)
    return STORE_ERR_BUFFER_TOO_SMALL;
  std::memcpy(buffer, defaultText, length + 1);
  return STORE_OK;
}

// Makes sure the text read ends with a terminator inside the caller's
// buffer: a value stored without one is read as if it had it.
int32_t TerminateText(char *buffer, uint32_t bytes, int32_t *size, int32_t capacity) {
  if (bytes > 0 && buffer[bytes - 1] == '\0') {
    *size = static_cast<int32_t>(bytes);
    return STORE_OK;
  }
  if (static_cast<int64_t>(bytes) + 1 > capacity) {
    *size = static_cast<int32_t>(bytes + 1);
    return STORE_ERR_BUFFER_TOO_SMALL;
  }
  buffer[bytes] = '\0';
  *size = static_cast<int32_t>(bytes + 1);
  return STORE_OK;
}

}  // namespace

int32_t ReadString(const char *section, const char *valueName, char *buffer, int32_t *size,
                   const char *defaultText) {
  if (int32_t rc = CheckNames(section, valueName))
    return rc;
  const int32_t capacity = size ? *size : 0;
  RegistryKey key;
  long rc = OpenSection(section, &key);
  if (rc == plat::kNotFound)
    return ReadDefaultText(buffer, size, capacity, defaultText);
  if (rc != plat::kOk)
    return STORE_ERR_REGISTRY;
  if (!size)
    return STORE_ERR_NULL_ARGUMENT;

  uint32_t type = 0;
  uint32_t bytes = capacity > 0 ? static_cast<uint32_t>(capacity) : 0;
  rc = plat::KeyQueryValue(key.get(), valueName, &type, buffer, &bytes);
  key.Close();

  if (rc == plat::kOk && type != plat::kRegSz)
    return STORE_ERR_WRONG_TYPE;
  if (!buffer || rc == plat::kMoreData) {
    if (rc == plat::kOk || rc == plat::kMoreData)
      *size = static_cast<int32_t>(bytes);
    return STORE_ERR_BUFFER_TOO_SMALL;
  }
  if (rc == plat::kOk)
    return TerminateText(buffer, bytes, size, capacity);
  if (rc == plat::kNotFound)
    return ReadDefaultText(buffer, size, capacity, defaultText);
  return STORE_ERR_REGISTRY;
}

int32_t ReadDword(const char *section, const char *valueName, uint32_t *value, uint32_t defaultValue) {
  if (int32_t rc = CheckNames(section, valueName))
    return rc;
  RegistryKey key;
  long rc = OpenSection(section, &key);
  if (rc == plat::kOk) {
    // Room for a 32-bit value, or a text of up to 3 characters.
    char data[5] = {};
    uint32_t type = 0;
    uint32_t bytes = 4;
    rc = plat::KeyQueryValue(key.get(), valueName, &type, data, &bytes);
    if (rc == plat::kMoreData && type == plat::kRegSz) {
      // A longer text: up to 15 characters are read as a number.
      char text[17] = {};
      bytes = 16;
      rc = plat::KeyQueryValue(key.get(), valueName, &type, text, &bytes);
      key.Close();
      if (rc != plat::kOk || type != plat::kRegSz)
        return STORE_ERR_REGISTRY;
      if (!value)
        return STORE_ERR_NULL_ARGUMENT;
      *value = static_cast<uint32_t>(base::ParseDecimal(text));
      return STORE_OK;
    }
    key.Close();
    if (rc == plat::kOk) {
      if (type != plat::kRegDword && type != plat::kRegSz)
        return STORE_ERR_WRONG_TYPE;
      if (!value)
        return STORE_ERR_NULL_ARGUMENT;
      if (type == plat::kRegDword)
        std::memcpy(value, data, 4);
      else
        *value = static_cast<uint32_t>(base::ParseDecimal(data));
      return STORE_OK;
    }
  }
  if (rc != plat::kNotFound)
    return STORE_ERR_REGISTRY;
  if (!value)
    return STORE_ERR_NULL_ARGUMENT;
  *value = defaultValue;
  return STORE_OK;
}

namespace {

// The shared steps of both writers: create the key, refuse a value of
// another type, set the value, and take back a key this call made when the
// write fails. setValue performs the write on the open key.
template <class SetValue>
int32_t WriteValue(const char *section, const char *valueName, uint32_t wantedType, bool textMissing,
                   SetValue setValue) {
  if (int32_t rc = CheckNames(section, valueName))
    return rc;
  RegistryKey key;
  bool created = false;
  if (CreateSection(section, &key, &created) != plat::kOk)
    return STORE_ERR_REGISTRY;

  uint32_t type = 0;
  uint32_t bytes = 0;
  long rc = plat::KeyQueryValue(key.get(), valueName, &type, nullptr, &bytes);
  if ((rc == plat::kOk || rc == plat::kMoreData) && type != wantedType)
    return STORE_ERR_WRONG_TYPE;
  if (rc != plat::kOk && rc != plat::kMoreData && rc != plat::kNotFound) {
    key.Close();
    if (created)
      DeleteSectionKey(section);
    return STORE_ERR_REGISTRY;
  }
  if (textMissing)
    return STORE_ERR_NULL_ARGUMENT;

  rc = setValue(key.get());
  key.Close();
  if (rc != plat::kOk) {
    if (created)
      DeleteSectionKey(section);
    return STORE_ERR_REGISTRY;
  }
  return STORE_OK;
}

}  // namespace

int32_t WriteString(const char *section, const char *valueName, const char *text) {
  return WriteValue(section, valueName, plat::kRegSz, text == nullptr,
                    [text, valueName](plat::RegKey key) { return plat::KeySetString(key, valueName, text); });
}

int32_t WriteDword(const char *section, const char *valueName, uint32_t value) {
  return WriteValue(section, valueName, plat::kRegDword, false, [value, valueName](plat::RegKey key) {
    return plat::KeySetDword(key, valueName, value);
  });
}

int32_t MapStoreResult(int32_t result) {
  switch (result) {
    case STORE_ERR_NULL_ARGUMENT:
      return ERR_INVALID_POINTER;
    case STORE_ERR_BUFFER_TOO_SMALL:
      return ERR_BUFFER_TOO_SMALL;
    case STORE_ERR_WRONG_TYPE:
    case STORE_ERR_REGISTRY:
    case STORE_ERR_INVALID_SECTION:
      return ERR_REGISTRY_ACCESS;
    case STORE_ERR_NO_SUCH_INDEX:
      return ERR_INDEX_OUT_OF_RANGE;
    case STORE_ERR_INVALID_NAME:
      return ERR_INVALID_VALUE_NAME;
    default:
      return static_cast<int32_t>(static_cast<uint32_t>(result) & 0xFFFFu);
  }
}

}  // namespace store
