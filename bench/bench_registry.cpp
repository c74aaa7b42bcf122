#include "bench_registry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/registry.h"
#include "store/registry_key.h"
#include "store/store.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include "platform/posix/registry_file.h"
#endif

namespace bench {
namespace {

// No tree has -1 keys, so the first request builds one.
int32_t builtKeys = -1;
int32_t builtConduits = -1;

void Clear() {
#ifdef _WIN32
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Norvale\\Orvik Desktop");
#else
  // A fresh file for each tree; the one before goes.
  static std::string path;
  static int generation = 0;
  plat::posix::ReopenRegistry();
  // SQLite can keep a write-ahead log and a shared-memory file beside the database, so all three
  // names are removed.
  for (const char *suffix : {"", "-wal", "-shm"})
    std::remove((path + suffix).c_str());
  path = "/tmp/velkor-bench-" + std::to_string(getpid()) + "-" + std::to_string(++generation) + ".db";
  setenv("VELKOR_REGISTRY", path.c_str(), 1);
#endif
}

}  // namespace

void ReleaseRegistry() {
  Clear();
#ifndef _WIN32
  unsetenv("VELKOR_REGISTRY");
#endif
}

void UseRegistry(int32_t keys, int32_t conduits) {
  if (keys == builtKeys && conduits == builtConduits)
    return;
  Clear();
  store::RegistryKey root;
  bool created = false;
  store::CreateSection(nullptr, &root, &created);
  int32_t made = 0;
  char name[32];
  // The conduits: keys of their own at the root, alternating in kind.
  for (int32_t i = 0; i < conduits && made < keys; ++i, ++made) {
    std::snprintf(name, sizeof name, "%s%d", i % 2 ? "Application" : "Component", i / 2);
    store::RegistryKey key;
    plat::KeyCreate(root.get(), name, key.out(), &created);
    plat::KeySetDword(key.get(), "Creator", 0x41414141u + static_cast<uint32_t>(i));
  }
  // The rest: group keys with nine subkeys each.
  for (int32_t group = 0; made < keys; ++group) {
    std::snprintf(name, sizeof name, "Group%d", group);
    store::RegistryKey key;
    plat::KeyCreate(root.get(), name, key.out(), &created);
    plat::KeySetString(key.get(), "Name", name);
    ++made;
    for (int32_t i = 0; i < 9 && made < keys; ++i, ++made) {
      std::snprintf(name, sizeof name, "Item%d", i);
      store::RegistryKey sub;
      plat::KeyCreate(key.get(), name, sub.out(), &created);
      // Keys that hold values, as a user's do: a text and a number.
      plat::KeySetString(sub.get(), "Name", name);
      plat::KeySetDword(sub.get(), "Size", static_cast<uint32_t>(made));
    }
  }
  builtKeys = keys;
  builtConduits = conduits;
}

}  // namespace bench
