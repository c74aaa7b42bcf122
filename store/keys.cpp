// Keys below the desktop root by running index, the values of one key, and
// deletion of a key with everything below it or of a single value.
//
// The running index numbers the direct subkeys of each key as one block when
// the walk enters that key, then enters those subkeys in the registry's
// order, depth first.
#include <cstring>
#include <new>
#include <string>

#include "store/key.h"
#include "store/registry_key.h"
#include "store/store.h"

namespace store {
namespace {

// A key path being extended and cut back as the walk goes down and up.
struct PathBuffer {
  char text[kNameBufferSize] = {};
  int32_t length = 0;
};

// Reads the name of subkey index of key into a kNameBufferSize buffer.
bool SubkeyName(plat::RegKey key, uint32_t index, char *name, int32_t *length) {
  uint32_t chars = kNameBufferSize;
  if (plat::KeyEnumSubkey(key, index, name, &chars) != plat::kOk)
    return false;
  *length = static_cast<int32_t>(chars);
  return true;
}

// Opens the key at path (relative to the open root) and counts its subkeys.
bool EnterKey(plat::RegKey root, const PathBuffer &path, RegistryKey *key, uint32_t *subkeys) {
  if (plat::KeyOpen(root, path.text, key->out()) != plat::kOk)
    return false;
  return plat::KeyQueryInfo(key->get(), subkeys, nullptr, nullptr, nullptr) == plat::kOk;
}

// Appends "\name" (or name alone at the root) to path.
void Descend(PathBuffer *path, const char *name, int32_t nameLength) {
  int32_t at = path->length;
  if (at > 0)
    path->text[at++] = '\\';
  std::memcpy(path->text + at, name, static_cast<size_t>(nameLength) + 1);
  path->length = at + nameLength;
}

void Ascend(PathBuffer *path, int32_t length) {
  path->length = length;
  path->text[length] = '\0';
}

// The walk towards one running index (target), or over the whole tree when
// target is -1; counter is the index of the next key to be numbered.
struct IndexWalk {
  IndexWalk(int32_t target, char *buffer, int32_t *size) : target(target), buffer(buffer), size(size) {}

  plat::RegKey root = nullptr;
  int32_t target;
  char *buffer;
  int32_t *size;
  int64_t counter = 0;
  bool found = false;
  PathBuffer path;

  int32_t Walk() {
    RegistryKey key;
    uint32_t subkeys = 0;
    if (!EnterKey(root, path, &key, &subkeys))
      return STORE_ERR_REGISTRY;
    char name[kNameBufferSize];
    int32_t nameLength = 0;
    if (target >= 0 && target < counter + subkeys) {
      bool named = SubkeyName(key.get(), static_cast<uint32_t>(target - counter), name, &nameLength);
      key.Close();
      if (!named)
        return STORE_ERR_REGISTRY;
      if (*size <= path.length + nameLength + 1)
        return STORE_ERR_BUFFER_TOO_SMALL;
      const int32_t start = path.length;
      Descend(&path, name, nameLength);
      std::memcpy(buffer, path.text, static_cast<size_t>(path.length) + 1);
      *size = path.length + 1;
      Ascend(&path, start);
      found = true;
      return STORE_OK;
    }
    counter += subkeys;
    for (uint32_t i = 0; i < subkeys; ++i) {
      if (!SubkeyName(key.get(), i, name, &nameLength))
        return STORE_ERR_REGISTRY;
      if (path.length + nameLength + 1 > kMaxPath)
        return STORE_ERR_INVALID_SECTION;
      const int32_t start = path.length;
      Descend(&path, name, nameLength);
      int32_t rc = Walk();
      Ascend(&path, start);
      if (rc != STORE_OK || found)
        return rc;
    }
    return STORE_OK;
  }
};

int32_t RunIndexWalk(IndexWalk *walk) {
  RegistryKey root;
  if (plat::KeyOpen(nullptr, kRootKeyPath, root.out()) != plat::kOk)
    return STORE_ERR_REGISTRY;
  walk->root = root.get();
  return walk->Walk();
}

// The single walk: each key is entered once; its block of subkeys is handed
// out in order, then each subkey is opened from it and entered in turn. The
// keys being walked stay open, each child opened by its name below its
// parent, and the names of their blocks are kept one after another in one
// buffer, cut back as the walk comes up: once it has grown, a walk
// allocates nothing per key.
struct SequenceWalk {
  SequenceWalk(int32_t size, KeyPathVisitor visit, void *context)
      : size(size), visit(visit), context(context) {}

  int32_t size;
  KeyPathVisitor visit;
  void *context;
  bool stopped = false;
  PathBuffer path;
  std::string names;  // the blocks' names, each with its terminator

  // Walks below the open key at path.
  int32_t Walk(plat::RegKey key) {
    uint32_t subkeys = 0;
    if (plat::KeyQueryInfo(key, &subkeys, nullptr, nullptr, nullptr) != plat::kOk)
      return STORE_ERR_REGISTRY;
    const size_t block = names.size();
    char name[kNameBufferSize];
    int32_t nameLength = 0;
    const int32_t start = path.length;
    for (uint32_t i = 0; i < subkeys; ++i) {
      if (!SubkeyName(key, i, name, &nameLength))
        return STORE_ERR_REGISTRY;
      if (size <= start + nameLength + 1)
        return STORE_ERR_BUFFER_TOO_SMALL;
      Descend(&path, name, nameLength);
      bool more = visit(context, path.text, path.length);
      Ascend(&path, start);
      if (!more) {
        stopped = true;
        return STORE_OK;
      }
      names.append(name, static_cast<size_t>(nameLength) + 1);
    }
    int32_t rc = STORE_OK;
    for (size_t at = block; rc == STORE_OK && !stopped && at < names.size();) {
      const int32_t childLength = static_cast<int32_t>(std::strlen(names.c_str() + at));
      if (start + childLength + 1 > kMaxPath) {
        rc = STORE_ERR_INVALID_SECTION;
        break;
      }
      Descend(&path, names.c_str() + at, childLength);
      at += static_cast<size_t>(childLength) + 1;
      // The name as the path now holds it: the buffer of names grows below.
      RegistryKey child;
      if (plat::KeyOpen(key, path.text + path.length - childLength, child.out()) != plat::kOk)
        rc = STORE_ERR_REGISTRY;
      else
        rc = Walk(child.get());
      Ascend(&path, start);
    }
    names.resize(block);
    return rc;
  }
};
}  // namespace

int32_t CountKeys(int32_t *count) {
  if (!count)
    return STORE_ERR_NULL_ARGUMENT;
  int32_t unused = 0;
  IndexWalk walk(-1, nullptr, &unused);
  int32_t rc = RunIndexWalk(&walk);
  if (rc == STORE_OK)
    *count = static_cast<int32_t>(walk.counter);
  return rc;
}

int32_t KeyPathByIndex(int32_t index, char *buffer, int32_t *size) {
  if (index < 0)
    return STORE_ERR_NO_SUCH_INDEX;
  if (!buffer || !size)
    return STORE_ERR_NULL_ARGUMENT;
  IndexWalk walk(index, buffer, size);
  int32_t rc = RunIndexWalk(&walk);
  if (rc == STORE_ERR_BUFFER_TOO_SMALL)
    return rc;
  return walk.found ? STORE_OK : STORE_ERR_NO_SUCH_INDEX;
}

int32_t ForEachKeyPath(int32_t size, KeyPathVisitor visit, void *context) {
  RegistryKey root;
  long rc = plat::KeyOpen(nullptr, kRootKeyPath, root.out());
  if (rc == plat::kNotFound)
    return STORE_OK;
  if (rc != plat::kOk)
    return STORE_ERR_REGISTRY;
  SequenceWalk walk(size, visit, context);
  try {
    return walk.Walk(root.get());
  } catch (const std::bad_alloc &) {
    // No room to keep a block's names: the walk ends as on a failed call.
    return STORE_ERR_REGISTRY;
  }
}

int32_t CountValues(const char *section, int32_t *count) {
  if (!IsValidName(section))
    return STORE_ERR_INVALID_SECTION;
  if (!count)
    return STORE_ERR_NULL_ARGUMENT;
  Key root;
  Key key;
  if (OpenSection(section, &root, &key) != plat::kOk)
    return STORE_ERR_REGISTRY;
  return key.CountValues(count);
}

int32_t ValueNameByIndex(const char *section, int32_t index, char *name, int32_t *size) {
  if (!IsValidName(section))
    return STORE_ERR_INVALID_SECTION;
  if (!name || !size)
    return STORE_ERR_NULL_ARGUMENT;
  Key root;
  Key key;
  int32_t values = 0;
  if (OpenSection(section, &root, &key) != plat::kOk || key.CountValues(&values) != STORE_OK)
    return STORE_ERR_REGISTRY;
  if (index < 0 || index >= values)
    return STORE_ERR_NO_SUCH_INDEX;
  return key.ValueName(index, name, size);
}

int32_t DeleteValueOf(Key *root, Key *key, const char *valueName) {
  uint32_t type = 0;
  uint32_t bytes = 0;
  long rc = plat::KeyQueryValue(key->get(), valueName, &type, nullptr, &bytes);
  if (rc == plat::kOk || rc == plat::kMoreData)
    plat::KeyDeleteValue(key->get(), valueName);

  uint32_t subkeys = 0;
  uint32_t values = 0;
  rc = plat::KeyQueryInfo(key->get(), &subkeys, nullptr, &values, nullptr);
  if (rc != plat::kOk) {
    // A key deleted meanwhile is no failure.
    Key again;
    return again.Open(*root, key->Name()) == plat::kNotFound ? STORE_OK : STORE_ERR_REGISTRY;
  }
  if (subkeys != 0 || values != 0)
    return STORE_OK;
  rc = key->Remove();
  return rc == plat::kOk || rc == plat::kNotFound ? STORE_OK : STORE_ERR_REGISTRY;
}

int32_t DeleteKeyOrValue(const char *section, const char *valueName) {
  if (section && !IsValidName(section))
    return STORE_ERR_INVALID_SECTION;
  if (valueName && !IsValidName(valueName))
    return STORE_ERR_INVALID_NAME;
  if (!section && valueName)
    return STORE_ERR_NULL_ARGUMENT;

  Key root;
  long rc = root.OpenRoot();
  if (rc == plat::kNotFound)
    return STORE_OK;
  if (rc != plat::kOk)
    return STORE_ERR_REGISTRY;
  if (!section)
    return root.DeleteTree();
  Key key;
  rc = key.Open(root, section);
  if (rc == plat::kNotFound)
    return STORE_OK;
  if (rc != plat::kOk)
    return STORE_ERR_REGISTRY;
  return valueName ? DeleteValueOf(&root, &key, valueName) : key.DeleteTree();
}

}  // namespace store
