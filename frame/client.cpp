// The velkor command's interface to the library, each operation in a unit.
#include "frame/client.h"

#include "install/install_conduits.h"
#include "notifiers/notifier_list.h"
#include "store/registry_key.h"
#include "store/store.h"
#include "uimodules/ui_modules.h"

namespace client {
namespace {

using base::kRead;

// The key of an entry of a catalogue's fresh scan, or -1003.
int32_t KeyOf(catalogue::Table *catalogue, uint32_t id, std::string *key) {
  return base::InUnit(kRead, [&] {
    return base::IfLoaded(catalogue, [&](catalogue::Table &table) {
      table.Rescan();
      return table.OnEntryOf(id, ERR_NOT_FOUND, [&](const catalogue::Entry &entry) {
        *key = entry.keyPath;
        return 0;
      });
    });
  });
}

}  // namespace

const char *DesktopRoot() {
  return store::kDesktopRoot;
}

int32_t ListInstallConduits(std::vector<InstallConduitRow> *rows) {
  return base::InUnit(kRead, [&] {
    return base::IfLoaded(install::table, [&](install::Table &table) {
      table.Rescan();
      for (int32_t i = 0; i < table.count; ++i)
        rows->push_back({table.entries[i].creator, table.entries[i].keyPath});
      return 0;
    });
  });
}

int32_t ListNotifiers(std::vector<NotifierRow> *rows) {
  return base::InUnit(kRead, [&] {
    return base::IfLoaded(notifiers::list, [&](notifiers::NotifierList &list) {
      list.ScanNotifiers();
      for (int32_t i = 0; i < list.count; ++i)
        rows->push_back({i, list.entries[i].valueName, list.entries[i].moduleName});
      return 0;
    });
  });
}

int32_t UiModuleKey(uint32_t creator, std::string *key) {
  return KeyOf(uimodules::table, creator, key);
}

int32_t InstallConduitKey(uint32_t installId, std::string *key) {
  return KeyOf(install::table, installId, key);
}

int32_t ReadKeyValues(const std::string &section, std::vector<store::RawValue> *values) {
  return base::InUnit(kRead,
                      [&] { return store::MapStoreResult(store::ReadSection(section, nullptr, values)); });
}

int32_t ReadValue(const std::string &section, const std::string &name, store::RawValue *value, bool *found) {
  return base::InUnit(
      kRead, [&] { return store::MapStoreResult(store::ReadRawValue(section, name, value, found)); });
}

int32_t ReadTree(const std::string &section, std::vector<KeyValues> *keys, std::string *failed,
                 StepHook hook) {
  return base::InUnit(kRead, [&] {
    bool exists = false;
    if (int32_t rc = store::SectionExists(section, &exists)) {
      *failed = section;
      return store::MapStoreResult(rc);
    }
    return exists ? store::MapStoreResult(store::ReadTree(section, keys, failed, hook)) : 0;
  });
}

int32_t WalkTree(const std::string &section, const KeyVisit &visit, bool *found, std::string *failed,
                 StepHook hook) {
  return base::InUnit(kRead, [&] {
    if (int32_t rc = store::SectionExists(section, found)) {
      *failed = section;
      return store::MapStoreResult(rc);
    }
    if (!*found)
      return 0;
    return store::MapStoreResult(store::ForEachRawKey(
        section,
        [&](const store::RawKey &key, size_t depth) {
          visit(key, depth);
          return store::STORE_OK;
        },
        failed, hook));
  });
}

int32_t ReadSubkeys(const std::string &section, std::vector<std::string> *names, bool *found) {
  return base::InUnit(kRead, [&] {
    if (int32_t rc = store::SectionExists(section, found))
      return store::MapStoreResult(rc);
    return *found ? store::MapStoreResult(store::ReadSection(section, names, nullptr)) : 0;
  });
}

int32_t DeleteTree(const std::string &section) {
  return base::InUnit(base::kWrite, [&] { return store::MapStoreResult(store::DeleteRawTree(section)); });
}

ChangeWait::ChangeWait(const std::string &section)
    : wait_(std::string(store::kRootKeyPath) + (section.empty() ? "" : "\\" + section)) {}

int32_t KeyExists(const std::string &section, bool *exists) {
  return base::InUnit(kRead, [&] { return store::MapStoreResult(store::SectionExists(section, exists)); });
}

int32_t DesktopRootExists(bool *exists) {
  return base::InUnit(kRead, [&] { return store::MapStoreResult(store::SectionExists("", exists)); });
}

int32_t RemoveDesktopRoot() {
  return base::InUnit(base::kWrite,
                      [&] { return store::MapStoreResult(store::DeleteKeyOrValue(nullptr, nullptr)); });
}

long BeginCommand(CallAccess access) {
  return plat::BeginCall(access);
}

long EndCommand(bool keep) {
  return plat::EndCall(keep);
}

int32_t Restore(int32_t mode, defaults::RestoreReport *report, StepHook hook) {
  return base::InUnit(base::kWrite, [&] {
    defaults::Restore(mode, report, hook);
    return 0;
  });
}

}  // namespace client
