// Keys of the desktop root, opened and closed within one store call.
#pragma once
#include <cstdint>

#include "platform/registry.h"

namespace store {

// An open key, closed when it goes out of scope.
class RegistryKey {
 public:
  RegistryKey() = default;
  RegistryKey(const RegistryKey &) = delete;
  RegistryKey &operator=(const RegistryKey &) = delete;
  RegistryKey(RegistryKey &&other) noexcept : key_(other.key_) { other.key_ = nullptr; }
  RegistryKey &operator=(RegistryKey &&other) noexcept {
    if (this != &other) {
      Close();
      key_ = other.key_;
      other.key_ = nullptr;
    }
    return *this;
  }
  ~RegistryKey() { Close(); }

  plat::RegKey get() const { return key_; }
  plat::RegKey *out() {
    Close();
    return &key_;
  }
  void Close() {
    if (key_)
      plat::KeyClose(key_);
    key_ = nullptr;
  }

 private:
  plat::RegKey key_ = nullptr;
};

// The desktop root, without its final backslash, relative to the hive.
extern const char kRootKeyPath[];

// Opens the desktop root, then section below it (nullptr or empty: the root
// itself). Opening in two steps keeps every call within the registry's own
// path limits. Returns the registry's result (plat::kNotFound when either is
// missing).
long OpenSection(const char *section, RegistryKey *key);
// The same, creating what is missing; *created tells whether the section
// key itself was made by this call.
long CreateSection(const char *section, RegistryKey *key, bool *created);
// Deletes the section key (which must have no subkeys) below the root; a null
// section deletes the root itself.
long DeleteSectionKey(const char *section);

// A section or value name the store accepts: not null, not empty, at most
// kMaxPath characters. Reads at most kMaxPath + 1 bytes of it, so every
// other use of an accepted name stays within its terminator.
bool IsValidName(const char *name);

}  // namespace store
