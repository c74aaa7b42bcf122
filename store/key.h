// The store's handle on one key below the desktop root: a unit opens the
// root once, the key of an entry once below it, and reads and writes the
// key's values through that handle. The path-string functions of store.h
// are each one such open followed by one access.
#pragma once
#include <cstdint>

#include "store/registry_key.h"
#include "store/store.h"

namespace store {

// An open key, closed when it goes out of scope. Opens and creates give the
// registry's result (plat::kOk, plat::kNotFound for a missing key, any
// other value a failure); the accesses give the STORE_* results of the
// path-string functions.
class Key {
 public:
  Key() = default;
  Key(const Key &) = delete;
  Key &operator=(const Key &) = delete;

  // The desktop root.
  long OpenRoot();
  // The root, made with its missing parents when it is not there.
  long CreateRoot(bool *created = nullptr);
  // path below the open parent (empty: the parent itself, opened again).
  long Open(const Key &parent, const char *path);
  // The same, made with what is missing; *created tells whether the key
  // itself was made by this call.
  long Create(const Key &parent, const char *path, bool *created = nullptr);

  bool IsOpen() const { return key_.get() != nullptr; }
  plat::RegKey get() const { return key_.get(); }
  void Close() { key_.Close(); }

  // Values, as ReadString and ReadDword give them: a missing value gives
  // the default.
  int32_t ReadString(const char *valueName, char *buffer, int32_t *size, const char *defaultText) const;
  int32_t ReadDword(const char *valueName, uint32_t *value, uint32_t defaultValue) const;
  // Writes that never replace a value of another type. A key this handle
  // made whose first write fails is taken back, as nothing was kept in it.
  // On a closed handle every access fails.
  int32_t WriteString(const char *valueName, const char *text);
  int32_t WriteDword(const char *valueName, uint32_t value);
  // The same for a name the key cannot hold yet: on a key this handle made,
  // written without asking what is there (the key holds only what was
  // written through the handle, and the caller writes each name once).
  int32_t WriteNewString(const char *valueName, const char *text);
  int32_t WriteNewDword(const char *valueName, uint32_t value);

  // The number of values, and the name of the value at index, as
  // CountValues and ValueNameByIndex give them.
  int32_t CountValues(int32_t *count) const;
  int32_t ValueName(int32_t index, char *name, int32_t *size) const;
  // Deletes one value; the key stays. STORE_OK when it went or was not there.
  int32_t DeleteValue(const char *valueName);
  // Deletes the key with all its values and subkeys, each subkey opened
  // below its parent; the handle is closed. The key must have been opened
  // or made below a parent that is still open.
  int32_t DeleteTree();
  // Deletes the key (which has no subkeys) below its parent, still open;
  // the handle is closed. The registry's result.
  long Remove();

  bool Made() const { return made_; }
  // A key this handle made stays when its first write fails: for a caller
  // that writes several values and takes the key back itself.
  void KeepWhenWritesFail() { keep_ = true; }
  // The path it was opened by, below its parent.
  const char *Name() const { return name_; }

 private:
  template <class SetValue>
  int32_t Write(const char *valueName, uint32_t wantedType, bool checkType, bool textMissing,
                SetValue setValue);
  // Remembers where the key lies, for Remove and DeleteTree.
  void Place(const Key &parent, const char *path);

  RegistryKey key_;
  plat::RegKey parent_ = nullptr;
  char name_[kNameBufferSize] = {};  // below parent_; empty when unknown
  bool made_ = false;
  bool written_ = false;  // a value was written through the handle
  bool keep_ = false;
};

// The default text into a buffer of capacity bytes, as a read of a missing
// value gives it.
int32_t ReadDefaultText(char *buffer, int32_t *size, int32_t capacity, const char *defaultText);

// Deletes one value of the key below the open root, and the key too when
// nothing is left in it, as DeleteKeyOrValue does.
int32_t DeleteValueOf(Key *root, Key *key, const char *valueName);

// The desktop root opened, then section below it (nullptr or empty: the
// root itself, opened again), as OpenSection does.
long OpenSection(const char *section, Key *root, Key *key);
long CreateSection(const char *section, Key *root, Key *key, bool *created = nullptr);

}  // namespace store
