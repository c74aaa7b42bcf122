// The velkor command's interface to the library, each operation in a unit.
#include "frame/client.h"

#include "exported/call_unit.h"
#include "exported/loaded.h"
#include "frame/lifetime.h"
#include "installconduits/install_conduits.h"
#include "notifiers/notifier_list.h"
#include "platform/change_wait.h"
#include "platform/codepage.h"
#include "platform/hive.h"
#include "settings/settings_names.h"
#include "store/raw_values.h"
#include "store/registry_key.h"
#include "store/store.h"
#include "uimodules/ui_modules.h"

namespace client {
namespace {

using base::kRead;

// The key of an entry of a catalogue's fresh scan, or -1003.
int32_t KeyOf(numbered::Table *catalogue, uint32_t id, std::string *key) {
  // The scan and the lookup share one unit, so id is looked for in what that scan read. *key is
  // written only when an entry is found; otherwise it keeps what the caller had there.
  return base::InUnit(kRead, [&] {
    return base::IfLoaded(catalogue, [&](numbered::Table &table) {
      table.Rescan();
      return table.OnEntryOf(id, ERR_NOT_FOUND, [&](const numbered::Entry &entry) {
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

// ProcessAttach gives 1 for a first or a repeated attach and 0 when a catalogue object could not
// be made. Attaches are counted, so each Attach that gave true needs its own Detach.
bool Attach(void *module) {
  return frame::ProcessAttach(static_cast<plat::ModuleHandle>(module)) == 1;
}

void Detach() {
  frame::ProcessDetach();
}

std::string HiveFile() {
  return plat::HiveFile();
}

std::string HiveRefusal() {
  return plat::HiveRefusal();
}

int CodePage() {
  return plat::CodePage();
}

bool IsLeadByte(unsigned char c) {
  return plat::IsLeadByte(c);
}

bool AnsiToUtf16(const std::string &text, std::u16string *out) {
  return plat::AnsiToUtf16(text, out);
}

bool Utf16ToAnsi(const std::u16string &text, std::string *out) {
  return plat::Utf16ToAnsi(text, out);
}

const char *ManagerKey() {
  return settings::kManagerKey;
}

const std::vector<SettingPlace> &SettingPlaces() {
  // Built on the first call and kept to the program's end, so the reference handed out stays
  // valid.
  static const std::vector<SettingPlace> places = {
      {settings::kManagerKey, settings::kDirectPortValue, false},
      {settings::kManagerKey, settings::kModemPortValue, false},
      {settings::kManagerKey, settings::kBackupConduitValue, false},
      {settings::kManagerKey, settings::kPcIdentifierValue, true},
      {settings::kCoreKey, settings::kCorePathValue, false},
      {settings::kCoreKey, settings::kManagerPathValue, false},
  };
  return places;
}

int32_t ListInstallConduits(std::vector<InstallConduitRow> *rows) {
  return base::InUnit(kRead, [&] {
    return base::IfLoaded(install::table, [&](install::Table &table) {
      table.Rescan();
      // Rows are appended: what the caller's vector already held stays in front. The table's
      // creator field carries the install ID here.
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
      // The index is the position in this scan's list, so it should not be kept past a change of
      // the list.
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

int32_t ReadKeyValues(const std::string &section, std::vector<RawValue> *values) {
  return ReadKey(section, nullptr, values);
}

int32_t ReadKey(const std::string &section, std::vector<std::string> *subkeys,
                std::vector<RawValue> *values) {
  return base::InUnit(kRead,
                      [&] { return store::MapStoreResult(store::ReadSection(section, subkeys, values)); });
}

int32_t ReadNumber(const std::string &section, const std::string &name, uint32_t *number) {
  return base::InUnit(kRead, [&] {
    return store::MapStoreResult(store::ReadDword(section.c_str(), name.c_str(), number, 0));
  });
}

int32_t ReadValue(const std::string &section, const std::string &name, RawValue *value, bool *found) {
  return base::InUnit(
      kRead, [&] { return store::MapStoreResult(store::ReadRawValue(section, name, value, found)); });
}

int32_t ReadTree(const std::string &section, std::vector<KeyValues> *keys, std::string *failed,
                 StepHook hook) {
  return base::InUnit(kRead, [&] {
    bool exists = false;
    // Existence is asked first, so a missing key ends with 0 and leaves keys as the caller passed
    // it, while a key that cannot be checked is named in *failed.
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
    // The check above has set *found. When it is false, visit is not called and the result is
    // still 0, so the caller needs *found to tell a missing key from a walked one.
    if (!*found)
      return 0;
    return store::MapStoreResult(store::ForEachRawKey(
        section,
        [&](const store::RawKey &key, size_t depth) {
          visit(key, depth);
          // visit gives no result, so the walk is told to go on after each key; from this side
          // only an exception stops it.
          return store::STORE_OK;
        },
        failed, hook));
  });
}

int32_t ReadSubkeys(const std::string &section, std::vector<std::string> *names, bool *found) {
  return base::InUnit(kRead, [&] {
    if (int32_t rc = store::SectionExists(section, found))
      return store::MapStoreResult(rc);
    // Null for the values asks for the subkeys' names alone. A missing key gives 0 with names
    // untouched, and *found tells it from a key without subkeys.
    return *found ? store::MapStoreResult(store::ReadSection(section, names, nullptr)) : 0;
  });
}

int32_t DeleteTree(const std::string &section) {
  return base::InUnit(base::kWrite, [&] { return store::MapStoreResult(store::DeleteRawTree(section)); });
}

struct ChangeWait::State {
  explicit State(const std::string &keyPath) : wait(keyPath) {}
  plat::ChangeWait wait;
};

// The separator is added only before a named section: "Sync" gives the root path followed by
// \Sync, while "" gives the root path with nothing added.
ChangeWait::ChangeWait(const std::string &section)
    : state_(std::make_unique<State>(std::string(store::kRootKeyPath) +
                                     (section.empty() ? "" : "\\" + section))) {}

// Defined here, where State is complete: unique_ptr cannot delete a type that is only declared, as
// State is in the header.
ChangeWait::~ChangeWait() = default;

std::string ChangeWait::Arm() {
  return state_->wait.Arm();
}

bool ChangeWait::Wait() {
  return state_->wait.Wait();
}

bool ChangeWait::Present() const {
  return state_->wait.Present();
}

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

long BeginCommand(bool write) {
  // Unlike the operations above, this returns with its unit open, and EndCommand closes it. A
  // command that will change keys passes true, as the writing operations here ask for kWrite
  // units.
  return plat::BeginCall(write ? base::kWrite : base::kRead);
}

long EndCommand(bool keep) {
  return plat::EndCall(keep);
}

int32_t Restore(int32_t mode, defaults::RestoreReport *report, StepHook hook) {
  return base::InUnit(base::kWrite, [&] {
    // The body gives 0 even when calls of the restore failed. Those are found in *report, so a
    // caller must read it as well as the result.
    defaults::Restore(mode, report, hook);
    return 0;
  });
}

}  // namespace client
