// Single values below the desktop root by section path: each opens the
// root and the section once and reads or writes through the handle.
#include "include/velkor.h"
#include "store/key.h"
#include "store/store.h"

namespace store {
namespace {

// Both names checked before anything is opened: the section first.
int32_t CheckNames(const char *section, const char *valueName) {
  // A name of 260 characters passes and one of 261 does not. When both names are bad, the
  // section's code is the one returned.
  if (!IsValidName(section))
    return STORE_ERR_INVALID_SECTION;
  if (!IsValidName(valueName))
    return STORE_ERR_INVALID_NAME;
  return STORE_OK;
}

}  // namespace

int32_t ReadString(const char *section, const char *valueName, char *buffer, int32_t *size,
                   const char *defaultText) {
  if (int32_t rc = CheckNames(section, valueName))
    return rc;
  // Locals are destroyed in reverse order, so key goes before the root it was opened from. Keep
  // the two declarations in this order.
  Key root;
  Key key;
  const long rc = OpenSection(section, &root, &key);
  // A missing key is answered with the default text instead of an error. size may be null here, so
  // the capacity is read from it only when it is given.
  if (rc == plat::kNotFound)
    return ReadDefaultText(buffer, size, size ? *size : 0, defaultText);
  if (rc != plat::kOk)
    return STORE_ERR_REGISTRY;
  return key.ReadString(valueName, buffer, size, defaultText);
}

int32_t ReadDword(const char *section, const char *valueName, uint32_t *value, uint32_t defaultValue) {
  if (int32_t rc = CheckNames(section, valueName))
    return rc;
  Key root;
  Key key;
  const long rc = OpenSection(section, &root, &key);
  if (rc == plat::kOk)
    return key.ReadDword(valueName, value, defaultValue);
  if (rc != plat::kNotFound)
    return STORE_ERR_REGISTRY;
  // Checked only on this path and after the registry's result: with a null value, a missing
  // section gives this code, while a failed open gives STORE_ERR_REGISTRY.
  if (!value)
    return STORE_ERR_NULL_ARGUMENT;
  *value = defaultValue;
  return STORE_OK;
}

namespace {

// One write through the key of section, made with its missing parents.
template <typename Write>
int32_t WriteIn(const char *section, const char *valueName, Write write) {
  // Refusing names before CreateSection means a rejected write leaves no new key behind. A write
  // that fails later does, as nothing here removes the key.
  if (int32_t rc = CheckNames(section, valueName))
    return rc;
  Key root;
  Key key;
  if (CreateSection(section, &root, &key) != plat::kOk)
    return STORE_ERR_REGISTRY;
  return write(key);
}

}  // namespace

int32_t WriteString(const char *section, const char *valueName, const char *text) {
  return WriteIn(section, valueName, [&](Key &key) { return key.WriteString(valueName, text); });
}

int32_t WriteDword(const char *section, const char *valueName, uint32_t value) {
  return WriteIn(section, valueName, [&](Key &key) { return key.WriteDword(valueName, value); });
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
      // STORE_OK stays 0. A result without a case keeps its low 16 bits: -8 would become 0xFFF8,
      // or 65528.
      return static_cast<int32_t>(static_cast<uint32_t>(result) & 0xFFFFu);
  }
}

}  // namespace store
