// Keys and values of any type below the desktop root, as they are stored.
#include "store/raw_values.h"

#include <cstring>
#include <string_view>

#include "platform/codepage.h"
#include "store/key.h"
#include "store/registry_key.h"
#include "store/store.h"

namespace store {
namespace {

// Opens the section; *missing tells a missing key from a failure.
int32_t OpenRaw(const std::string &section, Key *root, Key *key, bool *missing) {
  long rc = OpenSection(section.c_str(), root, key);
  *missing = rc == plat::kNotFound;
  return rc == plat::kOk || *missing ? STORE_OK : STORE_ERR_REGISTRY;
}

// Data that most values fit, read at once; larger data is asked for its size.
constexpr uint32_t kFirstRead = 256;

// Type and data of the value name of key: plat's result.
long QueryRaw(plat::RegKey key, const char *name, RawValue *value) {
  value->data.resize(kFirstRead);
  uint32_t size = kFirstRead;
  long rc = plat::KeyQueryValue(key, name, &value->type, &value->data[0], &size);
  if (rc == plat::kOk) {
    value->data.resize(size);
    return rc;
  }
  // Larger data, read with the size the registry gave; data that grows
  // between two queries is read again.
  while (rc == plat::kOk || rc == plat::kMoreData) {
    value->data.resize(size);
    rc = plat::KeyQueryValue(key, name, &value->type, size ? &value->data[0] : nullptr, &size);
    if (rc == plat::kOk) {
      value->data.resize(size);
      return rc;
    }
  }
  return rc;
}

// Appends every value of the open key, in the registry's order, read in one
// go: plat's result.
long ListValues(plat::RegKey key, std::vector<RawValue> *values) {
  const plat::ValueVisit take = [](void *context, const char *name, uint32_t length, uint32_t type,
                                   const void *data, uint32_t size) -> long {
    static_cast<std::vector<RawValue> *>(context)->push_back(
        {std::string(name, length), type, std::string(static_cast<const char *>(data), size)});
    return plat::kOk;
  };
  return plat::KeyListValues(key, take, values);
}

}  // namespace

int32_t SectionExists(const std::string &section, bool *exists) {
  Key root;
  Key key;
  bool missing = false;
  int32_t rc = OpenRaw(section, &root, &key, &missing);
  *exists = rc == STORE_OK && !missing;
  return rc;
}

namespace {

// The names of the open key's subkeys and its values, both in the registry's
// order; either pointer may be null.
int32_t ReadKey(plat::RegKey key, std::vector<std::string> *subkeys, std::vector<RawValue> *values) {
  uint32_t keyCount = 0, longestKey = 0;
  if (subkeys && plat::KeyQueryInfo(key, &keyCount, &longestKey, nullptr, nullptr) != plat::kOk)
    return STORE_ERR_REGISTRY;
  std::string name;
  for (uint32_t i = 0; subkeys && i < keyCount; ++i) {
    name.assign(longestKey + 1, '\0');
    uint32_t chars = longestKey + 1;
    if (plat::KeyEnumSubkey(key, i, &name[0], &chars) != plat::kOk)
      return STORE_ERR_REGISTRY;
    subkeys->push_back(name.substr(0, chars));
  }
  if (values && ListValues(key, values) != plat::kOk)
    return STORE_ERR_REGISTRY;
  return STORE_OK;
}

}  // namespace

int32_t ReadSection(const std::string &section, std::vector<std::string> *subkeys,
                    std::vector<RawValue> *values) {
  Key root;
  Key key;
  bool missing = false;
  if (OpenRaw(section, &root, &key, &missing) != STORE_OK || missing)
    return STORE_ERR_REGISTRY;
  return ReadKey(key.get(), subkeys, values);
}

int32_t ForEachRawKey(const std::string &section, const RawKeyVisit &visit, std::string *failed,
                      base::StepHook hook) {
  // One level of the walk: its open key (the first level's is top), its
  // subkeys' names, the next one to enter, and the length of the path above
  // it.
  struct Level {
    RegistryKey owned;
    plat::RegKey key = nullptr;
    std::vector<std::string> subkeys;
    size_t next = 0;
    size_t pathLength = 0;
  };
  Key root;
  Key top;
  bool missing = false;
  if (OpenRaw(section, &root, &top, &missing) != STORE_OK || missing) {
    *failed = section;
    return STORE_ERR_REGISTRY;
  }
  std::vector<Level> levels(1);
  levels[0].key = top.get();
  RawKey read{section, {}};
  size_t count = 0;
  // Reads the key of the deepest level and hands it on.
  auto readDeepest = [&]() -> int32_t {
    Level &level = levels.back();
    read.values.clear();
    if (int32_t rc = ReadKey(level.key, &level.subkeys, &read.values)) {
      *failed = read.section;
      return rc;
    }
    if (int32_t rc = visit(read, levels.size() - 1))
      return rc;
    hook(++count);
    return STORE_OK;
  };
  if (int32_t rc = readDeepest())
    return rc;
  while (!levels.empty()) {
    Level &level = levels.back();
    if (level.next == level.subkeys.size()) {
      read.section.resize(level.pathLength);
      levels.pop_back();
      continue;
    }
    const std::string name = std::move(level.subkeys[level.next++]);
    Level child;
    child.pathLength = read.section.size();
    read.section += read.section.empty() ? name : "\\" + name;
    if (plat::KeyOpen(level.key, name.c_str(), child.owned.out()) != plat::kOk) {
      *failed = read.section;
      return STORE_ERR_REGISTRY;
    }
    child.key = child.owned.get();
    levels.push_back(std::move(child));
    if (int32_t rc = readDeepest())
      return rc;
  }
  return STORE_OK;
}

int32_t ReadTree(const std::string &section, std::vector<RawKey> *keys, std::string *failed,
                 base::StepHook hook) {
  return ForEachRawKey(
      section,
      [&](const RawKey &key, size_t) {
        keys->push_back(key);
        return STORE_OK;
      },
      failed, hook);
}

int32_t DeleteRawTree(const std::string &section) {
  // Each key's subkeys go first, the first of them entered until one
  // without subkeys is found; that one is deleted from its parent.
  struct Level {
    RegistryKey key;
    std::string name;  // below the level above
  };
  std::vector<Level> levels(1);
  long rc = OpenSection(section.c_str(), &levels[0].key);
  if (rc == plat::kNotFound)
    return STORE_OK;
  if (rc != plat::kOk)
    return STORE_ERR_REGISTRY;
  std::string name;
  for (;;) {
    uint32_t subkeys = 0, longest = 0, values = 0, longestValue = 0;
    Level &level = levels.back();
    if (plat::KeyQueryInfo(level.key.get(), &subkeys, &longest, &values, &longestValue) != plat::kOk)
      return STORE_ERR_REGISTRY;
    if (subkeys > 0) {
      name.assign(longest + 1, '\0');
      uint32_t chars = longest + 1;
      if (plat::KeyEnumSubkey(level.key.get(), 0, &name[0], &chars) != plat::kOk)
        return STORE_ERR_REGISTRY;
      Level child;
      child.name = name.substr(0, chars);
      if (plat::KeyOpen(level.key.get(), child.name.c_str(), child.key.out()) != plat::kOk)
        return STORE_ERR_REGISTRY;
      levels.push_back(std::move(child));
      continue;
    }
    if (levels.size() == 1)
      break;
    const std::string gone = std::move(level.name);
    levels.pop_back();
    if (plat::KeyDeleteSubkey(levels.back().key.get(), gone.c_str()) != plat::kOk)
      return STORE_ERR_REGISTRY;
  }
  levels.clear();
  return DeleteKeyOrValue(section.empty() ? nullptr : section.c_str(), nullptr);
}

int32_t ReadRawValue(plat::RegKey key, const std::string &name, RawValue *value, bool *found) {
  value->name = name;
  long rc = QueryRaw(key, name.c_str(), value);
  *found = rc == plat::kOk;
  return rc == plat::kOk || rc == plat::kNotFound ? STORE_OK : STORE_ERR_REGISTRY;
}

int32_t ReadRawValue(const std::string &section, const std::string &name, RawValue *value, bool *found) {
  *found = false;
  Key root;
  Key key;
  bool missing = false;
  if (int32_t rc = OpenRaw(section, &root, &key, &missing); rc != STORE_OK || missing)
    return rc;
  return ReadRawValue(key.get(), name, value, found);
}

int32_t CreateRawSection(const std::string &section) {
  Key root;
  Key key;
  return CreateSection(section.c_str(), &root, &key) == plat::kOk ? STORE_OK : STORE_ERR_REGISTRY;
}

int32_t WriteRawValue(plat::RegKey key, const RawValue &value) {
  long rc = plat::KeySetValue(key, value.name.c_str(), value.type, value.data.data(),
                              static_cast<uint32_t>(value.data.size()));
  return rc == plat::kOk ? STORE_OK : STORE_ERR_REGISTRY;
}

int32_t WriteRawValue(const std::string &section, const RawValue &value) {
  Key root;
  Key key;
  if (CreateSection(section.c_str(), &root, &key) != plat::kOk)
    return STORE_ERR_REGISTRY;
  return WriteRawValue(key.get(), value);
}

int32_t DeleteRawValue(plat::RegKey key, const std::string &name) {
  long rc = plat::KeyDeleteValue(key, name.c_str());
  return rc == plat::kOk || rc == plat::kNotFound ? STORE_OK : STORE_ERR_REGISTRY;
}

int32_t DeleteRawValue(const std::string &section, const std::string &name) {
  Key root;
  Key key;
  bool missing = false;
  if (int32_t rc = OpenRaw(section, &root, &key, &missing); rc != STORE_OK || missing)
    return rc;
  return DeleteRawValue(key.get(), name);
}

namespace {

// The section's names, split where the registry splits a path: at each
// backslash that is a character of its own, not a double-byte character's
// second byte. Empty names (doubled backslashes) are left out.
void SectionNames(const std::string &section, std::vector<std::string_view> *names) {
  names->clear();
  const char *p = section.c_str();
  while (*p) {
    const char *end = plat::MbsChr(p, '\\');
    if (!end)
      end = p + std::strlen(p);
    if (end > p)
      names->emplace_back(p, static_cast<size_t>(end - p));
    p = *end ? end + 1 : end;
  }
}

}  // namespace

size_t OpenPath::Matching(const std::vector<std::string_view> &names) const {
  size_t matched = 0;
  while (matched < names.size() && matched + 1 < path_.size() && path_[matched + 1].name == names[matched])
    ++matched;
  return matched;
}

bool OpenPath::WithinMade(const std::string &section) {
  if (path_.empty())
    return false;
  SectionNames(section, &names_);
  return path_[Matching(names_)].withinMade;
}

int32_t OpenPath::Reach(const std::string &section, bool create, Reached *reached) {
  *reached = Reached();
  SectionNames(section, &names_);
  const std::vector<std::string_view> &names = names_;
  if (path_.empty()) {
    path_.emplace_back();
    Entry &root = path_.back();
    long rc = create ? root.key.CreateRoot(&root.withinMade) : root.key.OpenRoot();
    if (rc != plat::kOk) {
      path_.clear();
      return rc == plat::kNotFound && !create ? STORE_OK : STORE_ERR_REGISTRY;
    }
  }
  const size_t matched = Matching(names);
  while (path_.size() > matched + 1)
    path_.pop_back();
  for (size_t i = matched; i < names.size(); ++i) {
    const bool parentMade = path_.back().withinMade;
    path_.emplace_back();
    Entry &entry = path_.back();
    const Key &parent = path_[path_.size() - 2].key;
    entry.name.assign(names[i]);
    bool made = false;
    long rc = create ? entry.key.Create(parent, entry.name.c_str(), &made)
                     : entry.key.Open(parent, entry.name.c_str());
    if (rc != plat::kOk) {
      path_.pop_back();
      return rc == plat::kNotFound && !create ? STORE_OK : STORE_ERR_REGISTRY;
    }
    entry.withinMade = made || parentMade;
  }
  reached->key = path_.back().key.get();
  reached->withinMade = path_.back().withinMade;
  return STORE_OK;
}

}  // namespace store
