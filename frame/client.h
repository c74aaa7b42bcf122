// What the velkor command needs of the library beyond its exported
// functions: the listings the exports do not offer and the raw values of
// the keys below the desktop root. Each operation runs in one unit, as an
// exported function does. May throw std::bad_alloc.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/call_unit.h"
#include "defaults/restore.h"
#include "store/raw_values.h"

namespace client {

using base::CallAccess;

struct InstallConduitRow {
  uint32_t id;
  std::string key;  // below the desktop root
};

struct NotifierRow {
  int32_t index;
  std::string valueName;  // the manager's value, e.g. notifier2
  std::string module;
};

struct KeyValues {
  std::string section;  // "" for the desktop root
  std::vector<store::RawValue> values;
};

// "Software\Norvale\Orvik Desktop\" of the current user's hive: the keys
// the library names are below it.
const char *DesktopRoot();

// Runs body, which may call any exported function, as one unit: what it
// reads is one state of the hive. 0, or the public code of a unit that
// could not be had.
template <class Body>
int32_t AsOneUnit(CallAccess access, Body body) {
  return base::InUnit(access, [&] {
    body();
    return 0;
  });
}

// Every install conduit, in the table's order.
int32_t ListInstallConduits(std::vector<InstallConduitRow> *rows);
// Every notifier, in the list's order (NmGetByIndex's).
int32_t ListNotifiers(std::vector<NotifierRow> *rows);
// The key of a creator's UI module, or -1003.
int32_t UiModuleKey(uint32_t creator, std::string *key);
// The key of an install conduit, or -1003.
int32_t InstallConduitKey(uint32_t installId, std::string *key);

// The values of one key, in the registry's order; a public code.
int32_t ReadKeyValues(const std::string &section, std::vector<store::RawValue> *values);
// One value of a key; *found is false when the key or the value is missing.
int32_t ReadValue(const std::string &section, const std::string &name, store::RawValue *value, bool *found);
// The desktop root and every key below it, each after its parent, subkeys
// and values in the registry's order; none when the root is missing. On a
// failure, *failed names the key that could not be read.
int32_t ReadTree(std::vector<KeyValues> *keys, std::string *failed);

// The factory restore (full for a non-zero mode, else a repair) as one
// unit, with the report of every call of it that failed.
int32_t Restore(int32_t mode, defaults::RestoreReport *report);

}  // namespace client
