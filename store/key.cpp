// The store's key handle: opens below a parent, the values of one key, and
// the deletion of a key with everything below it.
#include "store/key.h"

#include <climits>
#include <cstring>

#include "base/decimal.h"

namespace store {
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

namespace {

// What an open below a closed key gives: the registry's "invalid handle".
constexpr long kClosedParent = 6;
// What a deletion of a key whose name is not known gives: "invalid parameter".
constexpr long kNoName = 87;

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

void Key::Place(const Key &parent, const char *path) {
  parent_ = parent.get();
  name_[0] = '\0';
  made_ = false;
  written_ = false;
  keep_ = false;
  if (path && std::memchr(path, '\0', sizeof name_))
    std::memcpy(name_, path, std::strlen(path) + 1);
}

long Key::OpenRoot() {
  keep_ = false;
  parent_ = nullptr;
  made_ = false;
  written_ = false;
  name_[0] = '\0';
  return plat::KeyOpen(nullptr, kRootKeyPath, key_.out());
}

long Key::CreateRoot(bool *created) {
  keep_ = false;
  parent_ = nullptr;
  written_ = false;
  name_[0] = '\0';
  bool made = false;
  const long rc = plat::KeyCreate(nullptr, kRootKeyPath, key_.out(), &made);
  made_ = rc == plat::kOk && made;
  if (created)
    *created = made;
  return rc;
}

long Key::Open(const Key &parent, const char *path) {
  Place(parent, path);
  if (!parent.IsOpen())
    return kClosedParent;
  return plat::KeyOpen(parent.get(), path ? path : "", key_.out());
}

long Key::Create(const Key &parent, const char *path, bool *created) {
  Place(parent, path);
  if (created)
    *created = false;
  if (!parent.IsOpen())
    return kClosedParent;
  bool made = false;
  const long rc = plat::KeyCreate(parent.get(), path, key_.out(), &made);
  made_ = rc == plat::kOk && made;
  if (created)
    *created = made;
  return rc;
}

int32_t Key::ReadString(const char *valueName, char *buffer, int32_t *size, const char *defaultText) const {
  if (!IsValidName(valueName))
    return STORE_ERR_INVALID_NAME;
  const int32_t capacity = size ? *size : 0;
  if (!size)
    return STORE_ERR_NULL_ARGUMENT;
  if (!IsOpen())
    return STORE_ERR_REGISTRY;
  uint32_t type = 0;
  uint32_t bytes = capacity > 0 ? static_cast<uint32_t>(capacity) : 0;
  const long rc = plat::KeyQueryValue(get(), valueName, &type, buffer, &bytes);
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

int32_t Key::ReadDword(const char *valueName, uint32_t *value, uint32_t defaultValue) const {
  if (!IsValidName(valueName))
    return STORE_ERR_INVALID_NAME;
  if (!IsOpen())
    return STORE_ERR_REGISTRY;
  // Room for a 32-bit value, or a text of up to 3 characters.
  char data[5] = {};
  uint32_t type = 0;
  uint32_t bytes = 4;
  long rc = plat::KeyQueryValue(get(), valueName, &type, data, &bytes);
  if (rc == plat::kMoreData && type == plat::kRegSz) {
    // A longer text: up to 15 characters are read as a number.
    char text[17] = {};
    bytes = 16;
    rc = plat::KeyQueryValue(get(), valueName, &type, text, &bytes);
    if (rc != plat::kOk || type != plat::kRegSz)
      return STORE_ERR_REGISTRY;
    if (!value)
      return STORE_ERR_NULL_ARGUMENT;
    *value = static_cast<uint32_t>(base::ParseDecimal(text));
    return STORE_OK;
  }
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
  if (rc != plat::kNotFound)
    return STORE_ERR_REGISTRY;
  if (!value)
    return STORE_ERR_NULL_ARGUMENT;
  *value = defaultValue;
  return STORE_OK;
}

// The shared steps of the writers: refuse a value of another type, set the
// value, and take back a key this handle made when its first write fails.
// A key the handle made holds nothing before its first write: there is no
// type to ask for. A missing text is refused once the type is known.
template <class SetValue>
int32_t Key::Write(const char *valueName, uint32_t wantedType, bool checkType, bool textMissing,
                   SetValue setValue) {
  if (!IsValidName(valueName))
    return STORE_ERR_INVALID_NAME;
  if (!IsOpen())
    return STORE_ERR_REGISTRY;
  const bool fresh = made_ && !written_;
  const bool takeBack = fresh && !keep_;
  if (checkType && !fresh) {
    uint32_t type = 0;
    uint32_t bytes = 0;
    const long rc = plat::KeyQueryValue(get(), valueName, &type, nullptr, &bytes);
    if ((rc == plat::kOk || rc == plat::kMoreData) && type != wantedType)
      return STORE_ERR_WRONG_TYPE;
    if (rc != plat::kOk && rc != plat::kMoreData && rc != plat::kNotFound)
      return STORE_ERR_REGISTRY;
  }
  if (textMissing)
    return STORE_ERR_NULL_ARGUMENT;
  if (setValue(get()) != plat::kOk) {
    if (takeBack)
      Remove();
    return STORE_ERR_REGISTRY;
  }
  written_ = true;
  return STORE_OK;
}

int32_t Key::WriteString(const char *valueName, const char *text) {
  return Write(valueName, plat::kRegSz, true, text == nullptr,
               [text, valueName](plat::RegKey key) { return plat::KeySetString(key, valueName, text); });
}

int32_t Key::WriteDword(const char *valueName, uint32_t value) {
  return Write(valueName, plat::kRegDword, true, false,
               [value, valueName](plat::RegKey key) { return plat::KeySetDword(key, valueName, value); });
}

int32_t Key::WriteNewString(const char *valueName, const char *text) {
  return Write(valueName, plat::kRegSz, !made_, text == nullptr,
               [text, valueName](plat::RegKey key) { return plat::KeySetString(key, valueName, text); });
}

int32_t Key::WriteNewDword(const char *valueName, uint32_t value) {
  return Write(valueName, plat::kRegDword, !made_, false,
               [value, valueName](plat::RegKey key) { return plat::KeySetDword(key, valueName, value); });
}

int32_t Key::CountValues(int32_t *count) const {
  if (!count)
    return STORE_ERR_NULL_ARGUMENT;
  uint32_t values = 0;
  if (!IsOpen() || plat::KeyQueryInfo(get(), nullptr, nullptr, &values, nullptr) != plat::kOk)
    return STORE_ERR_REGISTRY;
  *count = static_cast<int32_t>(values);
  return STORE_OK;
}

int32_t Key::ValueName(int32_t index, char *name, int32_t *size) const {
  if (!name || !size)
    return STORE_ERR_NULL_ARGUMENT;
  if (index < 0)
    return STORE_ERR_NO_SUCH_INDEX;
  if (!IsOpen())
    return STORE_ERR_REGISTRY;
  uint32_t chars = *size > 0 ? static_cast<uint32_t>(*size) : 0;
  const long rc = plat::KeyEnumValue(get(), static_cast<uint32_t>(index), name, &chars);
  *size = static_cast<int32_t>(chars);
  switch (rc) {
    case plat::kOk:
      return STORE_OK;
    case plat::kMoreData:
      return STORE_ERR_BUFFER_TOO_SMALL;
    case plat::kNoMoreItems:
      return STORE_ERR_NO_SUCH_INDEX;
    default:
      return STORE_ERR_REGISTRY;
  }
}

int32_t Key::DeleteValue(const char *valueName) {
  if (!IsOpen())
    return STORE_ERR_REGISTRY;
  const long rc = plat::KeyDeleteValue(get(), valueName);
  return rc == plat::kOk || rc == plat::kNotFound ? STORE_OK : STORE_ERR_REGISTRY;
}

long Key::Remove() {
  Close();
  // Without its name the parent itself would be named: nothing is deleted.
  if (parent_ && !name_[0])
    return kNoName;
  if (parent_)
    return plat::KeyDeleteSubkey(parent_, name_);
  return plat::KeyDeleteSubkey(nullptr, kRootKeyPath);
}

namespace {

// Deletes every subkey of key and all below them, then key itself; depth is
// the length of key's path below the root, whose subkeys' paths must stay
// within the store's limit.
int32_t DeleteBelow(Key *key, int32_t depth) {
  uint32_t subkeys = 0;
  uint32_t longestSubkey = 0;
  uint32_t values = 0;
  uint32_t longestValue = 0;
  if (plat::KeyQueryInfo(key->get(), &subkeys, &longestSubkey, &values, &longestValue) != plat::kOk ||
      longestSubkey > static_cast<uint32_t>(kMaxPath) || longestValue > static_cast<uint32_t>(kMaxPath))
    return STORE_ERR_REGISTRY;
  // The values go first, one by one: what went before a failure stays gone.
  char name[kNameBufferSize];
  for (uint32_t i = 0; i < values; ++i) {
    uint32_t chars = kNameBufferSize;
    if (plat::KeyEnumValue(key->get(), 0, name, &chars) != plat::kOk ||
        plat::KeyDeleteValue(key->get(), name) != plat::kOk)
      return STORE_ERR_REGISTRY;
  }
  for (uint32_t i = 0; i < subkeys; ++i) {
    uint32_t chars = kNameBufferSize;
    if (plat::KeyEnumSubkey(key->get(), 0, name, &chars) != plat::kOk)
      return STORE_ERR_REGISTRY;
    const int32_t childDepth = depth + (depth > 0 ? 1 : 0) + static_cast<int32_t>(chars);
    if (childDepth > kMaxPath)
      return STORE_ERR_REGISTRY;
    Key child;
    const long rc = child.Open(*key, name);
    if (rc == plat::kNotFound)
      continue;
    if (rc != plat::kOk || DeleteBelow(&child, childDepth) != STORE_OK)
      return STORE_ERR_REGISTRY;
  }
  return key->Remove() == plat::kOk ? STORE_OK : STORE_ERR_REGISTRY;
}

}  // namespace

int32_t Key::DeleteTree() {
  return DeleteBelow(this, parent_ ? static_cast<int32_t>(std::strlen(name_)) : 0);
}

long OpenSection(const char *section, Key *root, Key *key) {
  const long rc = root->OpenRoot();
  if (rc != plat::kOk)
    return rc;
  return key->Open(*root, section ? section : "");
}

long CreateSection(const char *section, Key *root, Key *key, bool *created) {
  const long rc = root->CreateRoot();
  if (rc != plat::kOk)
    return rc;
  return key->Create(*root, section, created);
}

}  // namespace store
