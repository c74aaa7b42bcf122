// The registry store: the only code that touches the registry. Sections are
// key paths relative to the desktop root; results are the STORE_* codes,
// turned into public codes by MapStoreResult.
#pragma once
#include <cstdint>
#include <type_traits>

namespace store {

enum StoreResult : int32_t {
  STORE_OK = 0,
  STORE_ERR_NULL_ARGUMENT = -1,
  STORE_ERR_BUFFER_TOO_SMALL = -2,
  STORE_ERR_WRONG_TYPE = -3,
  STORE_ERR_NO_SUCH_INDEX = -4,
  STORE_ERR_REGISTRY = -5,
  STORE_ERR_INVALID_NAME = -6,
  STORE_ERR_INVALID_SECTION = -7,
};

// "Software\Norvale\Orvik Desktop\" of the current user's hive.
extern const char kDesktopRoot[];
// Longest section, value name, key path formed by the walk, in characters.
constexpr int32_t kMaxPath = 260;
// Buffer for one key or value name, or one key path, with its terminator.
constexpr int32_t kNameBufferSize = kMaxPath + 1;

// Single values below the desktop root.
int32_t ReadString(const char *section, const char *valueName, char *buffer, int32_t *size,
                   const char *defaultText);
int32_t ReadDword(const char *section, const char *valueName, uint32_t *value, uint32_t defaultValue);
int32_t WriteString(const char *section, const char *valueName, const char *text);
int32_t WriteDword(const char *section, const char *valueName, uint32_t value);

// The public error code of a store result.
int32_t MapStoreResult(int32_t result);

// Keys by running index, values of one key, deletion.
int32_t CountKeys(int32_t *count);
int32_t KeyPathByIndex(int32_t index, char *buffer, int32_t *size);
int32_t CountValues(const char *section, int32_t *count);
int32_t ValueNameByIndex(const char *section, int32_t index, char *name, int32_t *size);
int32_t DeleteKeyOrValue(const char *section, const char *valueName);

// One pass over the tree that hands visit the paths KeyPathByIndex(0),
// KeyPathByIndex(1), ... would give with the same size, in that order, ending
// where that sequence first fails. visit returns false to stop early. Result:
// STORE_OK at the end of the tree (a missing desktop root is an empty tree) or
// when visit stopped; otherwise the failure that ended the walk.
using KeyPathVisitor = bool (*)(void *context, const char *path, int32_t length);
int32_t ForEachKeyPath(int32_t size, KeyPathVisitor visit, void *context);

template <class F>
int32_t ForEachKeyPath(int32_t size, F &&visit) {
  using Visitor = std::remove_reference_t<F>;
  return ForEachKeyPath(
      size,
      [](void *context, const char *path, int32_t length) {
        return static_cast<bool>((*static_cast<Visitor *>(context))(path, length));
      },
      &visit);
}

}  // namespace store
