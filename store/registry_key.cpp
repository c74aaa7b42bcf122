#include "store/registry_key.h"

#include <cstring>

#include "store/store.h"

namespace store {

const char kDesktopRoot[] = "Software\\Norvale\\Orvik Desktop\\";
const char kRootKeyPath[] = "Software\\Norvale\\Orvik Desktop";

bool IsValidName(const char *name) {
  // Read no further than one byte past the longest name: a caller's text
  // without its terminator is refused as too long, never read beyond.
  return name && *name && std::memchr(name, '\0', static_cast<size_t>(kMaxPath) + 1) != nullptr;
}

long OpenSection(const char *section, RegistryKey *key) {
  RegistryKey root;
  long rc = plat::KeyOpen(nullptr, kRootKeyPath, root.out());
  if (rc != plat::kOk)
    return rc;
  return plat::KeyOpen(root.get(), section ? section : "", key->out());
}

long CreateSection(const char *section, RegistryKey *key, bool *created) {
  RegistryKey root;
  bool rootCreated = false;
  long rc = plat::KeyCreate(nullptr, kRootKeyPath, root.out(), &rootCreated);
  if (rc != plat::kOk)
    return rc;
  return plat::KeyCreate(root.get(), section, key->out(), created);
}

long DeleteSectionKey(const char *section) {
  if (!section)
    return plat::KeyDeleteSubkey(nullptr, kRootKeyPath);
  RegistryKey root;
  long rc = plat::KeyOpen(nullptr, kRootKeyPath, root.out());
  if (rc != plat::kOk)
    return rc;
  return plat::KeyDeleteSubkey(root.get(), section);
}

}  // namespace store
