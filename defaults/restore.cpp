// The factory restore over the tables of factory.h, and its export.
#include "defaults/restore.h"

#include <cstring>

#include "base/creator_id.h"
#include "catalogue/layouts.h"
#include "catalogue/table.h"
#include "catalogue/values.h"
#include "defaults/factory.h"
#include "include/velkor.h"
#include "platform/files.h"
#include "store/key.h"
#include "store/store.h"
#include "text/key_names.h"
#include "text/text_buffer.h"

namespace defaults {
namespace {

// Room for a path the platform gives: 260 characters and the terminator.
constexpr int32_t kPathRoom = 261;
// Room for a preference text a repair reads.
constexpr int32_t kPreferenceRoom = 512;

// Each value of a conduit's key, by Property: its name, and the function
// whose work writing it is, as the report names it.
struct Setter {
  const char *call;
  const char *valueName;
};

const Setter kSetters[] = {
    {"", nullptr},  // kEnd: nothing is written
    {"VkSetCreatorPriority", catalogue::kPriorityValue},
    {"VkSetCreatorDirectory", catalogue::kDirectoryValue},
    {"VkSetCreatorRemote", catalogue::kRemoteValue},
    {"VkSetCreatorTitle", catalogue::kNameValue},
    {"VkSetCreatorFile", catalogue::kFileValue},
    {"VkSetCreatorName", catalogue::kConduitValue},
    {"VkSetCreatorModule", catalogue::kModuleValue},
    {"VkSetCreatorArgument", catalogue::kArgumentsValue},
    {"VkSetCreatorIntegrate", catalogue::kIntegrateValue},
};
static_assert(sizeof kSetters / sizeof kSetters[0] == static_cast<size_t>(Property::kIntegrate) + 1,
              "a setter for each property");

// Adds a new entry for creator to the table of layout, under prefix with
// its lowest free number, as VkInstallCreator and UiInstallCreator do:
// writeValues(key) writes its other values through the new key's handle
// before the creator, so that no scan takes the entry before it is whole.
// 0; -1005 when the creator has an entry already; the failure of the
// number's choice; -1006 when the creator could not be written, after
// which the key is taken away again.
template <class WriteValues>
int32_t AddEntry(const catalogue::Layout &layout, const char *prefix, const char *creator,
                 WriteValues writeValues) {
  catalogue::Table table(&layout);
  table.Rescan();
  if (int32_t rc = table.CheckNew(creator))
    return rc;
  uint32_t id = 0;
  base::TextToCreatorId(creator, &id);
  TextBuffer keyName;
  if (int32_t rc = catalogue::Table::NewKey(prefix, table.count, &keyName))
    return rc;
  const int32_t rc = table.AddKey(keyName.text, id, [&](store::Key &key) {
    writeValues(key);
    return int32_t{store::STORE_OK};
  });
  return rc == store::STORE_OK ? 0 : ERR_REGISTRY_ACCESS;
}

class Restorer {
 public:
  Restorer(bool full, RestoreReport *report, base::StepHook hook)
      : full_(full), report_(report), hook_(hook) {}

  void Run() {
    LibraryDirectory();
    ManagerAndCorePaths();
    // Without the library's directory the stored path may be stale: which
    // factory files exist is not known (the report holds the failure), and
    // no application or notifier is touched.
    if (libraryKnown_ && !DetectFactoryFiles())
      report_->filesUnknown = true;
    else if (libraryKnown_)
      Applications();
    Preferences();
  }

 private:
  void Applications() {
    for (const Application &application : kApplications) {
      if (application.ui)
        RestoreUiModule(*application.ui);
      else
        RestoreConduit(*application.conduit);
    }
    BackupConduit();
    Notifiers();
  }

  // Keeps the result of a call unless it succeeded or is one of expected.
  int32_t Check(int32_t result, const char *call, const char *subject, int32_t expected = 0) {
    hook_(++steps_);
    if (result < 0 && result != expected) {
      if (report_->count < RestoreReport::kCapacity)
        report_->failures[report_->count++] = Failure{call, subject, result};
      else
        ++report_->dropped;
    }
    return result;
  }

  // The library's directory: its file name up to the last backslash.
  void LibraryDirectory() {
    char name[kPathRoom];
    if (plat::ModuleFileName(plat::LibraryModule(), name, sizeof name) == 0) {
      Check(ERR_NOT_FOUND, "ModuleFileName", "library");
      return;
    }
    const TextBuffer path(name);
    libraryDirectory_.SetText(text::Directory(path));
    libraryKnown_ = libraryDirectory_.GetLength() == text::Directory(path).GetLength();
  }

  // Directory followed by name, as a new text; false without memory.
  static bool Joined(TextBuffer *joined, const TextBuffer &directory, const char *name) {
    joined->SetText(directory);
    joined->AppendString(name);
    return joined->GetLength() == directory.GetLength() + static_cast<int32_t>(std::strlen(name));
  }

  bool CurrentDirectory(char (&directory)[kPathRoom]) {
    if (plat::CurrentDirectory(directory, sizeof directory) != 0)
      return true;
    Check(ERR_NOT_FOUND, "CurrentDirectory", "process");
    return false;
  }

  // Beside the library; nothing is written when its directory is unknown.
  void SetManagerPath() {
    if (!libraryKnown_)
      return;
    TextBuffer path;
    if (!Joined(&path, libraryDirectory_, kManagerProgram)) {
      Check(ERR_OUT_OF_MEMORY, "VkSetZentrelExecPath", kManagerProgram);
      return;
    }
    Check(VkSetZentrelExecPath(path.text), "VkSetZentrelExecPath", kManagerProgram);
  }

  void SetCorePath() {
    char directory[kPathRoom];
    if (CurrentDirectory(directory))
      Check(VkSetCorePath(directory), "VkSetCorePath", directory);
  }

  // Reads a text setting whole, however long it is: 0, or the failure.
  template <class Getter>
  static int32_t ReadWhole(Getter get, TextBuffer *text) {
    int32_t room = kPathRoom;
    for (;;) {
      char *buffer = text->GetBuffer(room);
      if (!buffer)
        return ERR_OUT_OF_MEMORY;
      int32_t size = room;
      const int32_t rc = get(buffer, &size);
      if (rc == ERR_BUFFER_TOO_SMALL && size > room) {
        room = size;  // it may have grown meanwhile: try again
        continue;
      }
      if (rc != 0)
        buffer[0] = '\0';
      text->ReleaseBuffer(-1);
      return rc;
    }
  }

  void ManagerAndCorePaths() {
    if (full_) {
      SetManagerPath();
      SetCorePath();
      return;
    }
    TextBuffer path;
    if (Check(ReadWhole(VkGetZentrelExecPath, &path), "VkGetZentrelExecPath", "ZentrelPath") == 0 &&
        path.IsEmpty())
      SetManagerPath();
    if (Check(ReadWhole(VkGetCorePath, &path), "VkGetCorePath", "Path") == 0 &&
        (path.IsEmpty() || !plat::ObjectExists(path.text)))
      SetCorePath();
  }

  // Which factory files lie beside the sync manager; false when its path
  // cannot be read.
  bool DetectFactoryFiles() {
    TextBuffer path;
    if (Check(ReadWhole(VkGetZentrelExecPath, &path), "VkGetZentrelExecPath", "ZentrelPath") != 0)
      return false;
    const TextBuffer directory = text::DirectoryWithSeparator(path);
    for (int32_t file = 0; file < kFactoryFileCount; ++file)
      present_[file] = !path.IsEmpty() && FileExistsIn(directory, kFactoryFiles[file]);
    return true;
  }

  // A name with a drive or other ":" stands for itself; any other is looked
  // for in the directory (the current one when the directory is empty).
  static bool FileExistsIn(const TextBuffer &directory, const char *name) {
    if (!name || !*name)
      return false;
    if (std::strchr(name, ':'))
      return plat::FileExists(name);
    TextBuffer path;
    return Joined(&path, directory, name) && plat::FileExists(path.text);
  }

  bool Present(FactoryFile file) const { return file == kNoFile || present_[file]; }

  // A value of a new entry's key, written as its catalogue's setter would.
  void WriteValue(store::Key &key, const char *valueName, const char *text, const char *call,
                  const char *creator) {
    Check(store::MapStoreResult(key.WriteString(valueName, text)), call, creator);
  }

  void RestoreUiModule(const UiRow &row) {
    if (!Present(row.moduleFile))
      return;
    if (full_)
      Check(UiRemoveByCreatorID(row.creator), "UiRemoveByCreatorID", row.creator, ERR_INVALID_CREATOR_ID);
    const int32_t rc =
        AddEntry(catalogue::kUiModuleLayout, catalogue::kUiModulePrefix, row.creator, [&](store::Key &key) {
          WriteValue(key, catalogue::kDirectoryValue, row.directory, "UiSetCreatorDirectory", row.creator);
          WriteValue(key, catalogue::kFileValue, row.file, "UiSetCreatorFile", row.creator);
          WriteValue(key, catalogue::kModuleValue, row.module, "UiSetCreatorModule", row.creator);
        });
    Check(rc, "UiInstallCreator", row.creator, InstalledInRepair());
  }

  // A creator found installed is expected in a repair only.
  int32_t InstalledInRepair() const { return full_ ? 0 : ERR_CREATOR_ALREADY_INSTALLED; }

  void RestoreConduit(const ConduitRow &row) {
    if (!Present(row.conduitFile)) {
      if (row.removedWhenAbsent)
        Check(VkRemoveConduitByCreatorID(row.creator), "VkRemoveConduitByCreatorID", row.creator,
              ERR_NOT_FOUND);
      return;
    }
    if (full_)
      Check(VkRemoveConduitByCreatorID(row.creator), "VkRemoveConduitByCreatorID", row.creator,
            ERR_NOT_FOUND);
    const char *prefix =
        row.kind == catalogue::kKindApplication ? catalogue::kApplicationPrefix : catalogue::kComponentPrefix;
    const int32_t rc = AddEntry(catalogue::kConduitLayout, prefix, row.creator, [&](store::Key &key) {
      for (const ConduitValue &value : row.values) {
        if (value.property == Property::kEnd)
          break;
        if (Present(value.onlyWith))
          SetConduitValue(key, row.creator, value);
      }
    });
    Check(rc, "VkInstallCreator", row.creator, InstalledInRepair());
  }

  void SetConduitValue(store::Key &key, const char *creator, const ConduitValue &value) {
    const Setter &setter = kSetters[static_cast<int>(value.property)];
    if (value.text)
      WriteValue(key, setter.valueName, value.text, setter.call, creator);
    else
      Check(store::MapStoreResult(key.WriteDword(setter.valueName, value.number)), setter.call, creator);
  }

  void BackupConduit() {
    const char *module = kFactoryFiles[kBackupConduit];
    if (!present_[kBackupConduit])
      return;
    if (!full_) {
      // Only an empty setting is filled in.
      TextBuffer current;
      if (Check(ReadWhole(VkGetBackupConduit, &current), "VkGetBackupConduit", module) != 0 ||
          !current.IsEmpty())
        return;
    }
    Check(VkSetBackupConduit(module), "VkSetBackupConduit", module);
  }

  void Notifiers() {
    for (FactoryFile file : kNotifierRows) {
      const char *module = kFactoryFiles[file];
      if (present_[file])
        Check(NmRegister(module), "NmRegister", module, ERR_NOTIFIER_ALREADY_REGISTERED);
      else
        Check(NmUnregister(module), "NmUnregister", module, ERR_NOTIFIER_NOT_FOUND);
    }
  }

  // The desktop root, opened once for the preferences, made by the first
  // write that needs it; each preference's key opened once below it, for
  // its read and its write.
  class PreferenceKeys {
   public:
    // The section's key for a read: the registry's result.
    long Open(const char *section, store::Key *key) {
      if (!root_.IsOpen() && !tried_) {
        tried_ = true;
        opened_ = root_.OpenRoot();
      }
      return root_.IsOpen() ? key->Open(root_, section) : opened_;
    }
    // The section's key for a write, made with what is missing unless the
    // read opened it.
    long Create(const char *section, store::Key *key) {
      if (key->IsOpen())
        return plat::kOk;
      if (!root_.IsOpen())
        if (long rc = root_.CreateRoot())
          return rc;
      return key->Create(root_, section);
    }

   private:
    store::Key root_;
    bool tried_ = false;
    long opened_ = 0;
  };

  void Preferences() {
    PreferenceKeys keys;
    for (const Preference &preference : kPreferences) {
      if (preference.kind == PreferenceKind::kNumber)
        NumberPreference(keys, preference);
      else
        TextPreference(keys, preference);
    }
  }

  // The store's result of reading a value of a key that Open gave rc for:
  // a missing key reads as the default.
  static int32_t ReadResult(long rc) {
    return rc == plat::kNotFound ? store::STORE_OK : store::STORE_ERR_REGISTRY;
  }

  void NumberPreference(PreferenceKeys &keys, const Preference &preference) {
    store::Key key;
    if (!full_) {
      uint32_t value = preference.missing;
      const long open = keys.Open(preference.section, &key);
      const int32_t rc = store::MapStoreResult(
          open == plat::kOk ? key.ReadDword(preference.valueName, &value, preference.missing)
                            : ReadResult(open));
      if (rc == 0 && value != preference.missing)
        return;
    }
    const int32_t rc = keys.Create(preference.section, &key) == plat::kOk
                           ? key.WriteDword(preference.valueName, preference.number)
                           : store::STORE_ERR_REGISTRY;
    Check(store::MapStoreResult(rc), "WriteDword", preference.valueName);
  }

  void TextPreference(PreferenceKeys &keys, const Preference &preference) {
    TextBuffer factory(preference.text);
    // The tutorial lies beside the library: not written when that is unknown.
    if (preference.kind == PreferenceKind::kTutorialPath && !libraryKnown_)
      return;
    if (preference.kind == PreferenceKind::kTutorialPath &&
        !Joined(&factory, libraryDirectory_, kTutorialProgram)) {
      Check(ERR_OUT_OF_MEMORY, "WriteString", preference.valueName);
      return;
    }
    store::Key key;
    if (!full_) {
      char value[kPreferenceRoom] = "";
      int32_t size = sizeof value;
      const long open = keys.Open(preference.section, &key);
      const int32_t rc = store::MapStoreResult(
          open == plat::kOk ? key.ReadString(preference.valueName, value, &size, "") : ReadResult(open));
      // A text too long to read is there all the same.
      if ((rc == 0 && value[0] != '\0') || rc == ERR_BUFFER_TOO_SMALL)
        return;
    }
    const int32_t rc = keys.Create(preference.section, &key) == plat::kOk
                           ? key.WriteString(preference.valueName, factory.text)
                           : store::STORE_ERR_REGISTRY;
    Check(store::MapStoreResult(rc), "WriteString", preference.valueName);
  }

  const bool full_;
  RestoreReport *const report_;
  const base::StepHook hook_;
  size_t steps_ = 0;
  TextBuffer libraryDirectory_;
  bool libraryKnown_ = false;
  bool present_[kFactoryFileCount] = {};
};

}  // namespace

void Restore(int32_t mode, RestoreReport *report, base::StepHook hook) {
  Restorer(mode != 0, report, hook).Run();
}

}  // namespace defaults
