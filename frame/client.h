// What the velkor command needs of the library beyond its exported
// functions: the listings the exports do not offer and the raw values of
// the keys below the desktop root. Each operation runs in one unit, as an
// exported function does. May throw std::bad_alloc.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/call_unit.h"
#include "base/step_hook.h"
#include "defaults/restore.h"
#include "platform/change_wait.h"
#include "store/raw_values.h"

namespace journal {
struct Record;
}

namespace client {

using base::CallAccess;
using base::StepHook;

struct InstallConduitRow {
  uint32_t id;
  std::string key;  // below the desktop root
};

struct NotifierRow {
  int32_t index;
  std::string valueName;  // the manager's value, e.g. notifier2
  std::string module;
};

using KeyValues = store::RawKey;  // section "" for the desktop root

// "Software\Norvale\Orvik Desktop\" of the current user's hive: the keys
// the library names are below it.
const char *DesktopRoot();

// The unit of a whole command: every operation and exported function the
// command calls joins it, so that it sees one state of the hive and, where
// the unit can take back, does all it says or nothing. BeginCommand gives
// kOk or the registry's error (a Windows error number), after which
// EndCommand must not follow; EndCommand keeps what was done when keep is
// true, and gives the result of the commit.
long BeginCommand(CallAccess access);
long EndCommand(bool keep);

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
// The key section ("" for the desktop root) and every key below it, each
// after its parent, subkeys and values in the registry's order; none when
// it does not exist. On a failure, *failed names the key that could not be
// read. hook is told of each key read.
int32_t ReadTree(const std::string &section, std::vector<KeyValues> *keys, std::string *failed,
                 StepHook hook = {});
// The same keys in the same order, each handed to visit as it is read and
// then dropped, at any depth (visit's depth is below section); visit may
// throw, which ends the walk and the unit. *found is false when section
// does not exist.
using KeyVisit = std::function<void(const KeyValues &key, size_t depth)>;
int32_t WalkTree(const std::string &section, const KeyVisit &visit, bool *found, std::string *failed,
                 StepHook hook = {});
// The names of a key's subkeys, in the registry's order; *found is false
// when it does not exist.
int32_t ReadSubkeys(const std::string &section, std::vector<std::string> *names, bool *found);
// Deletes the key section ("": the root) with everything below it, at any
// depth; a missing key is no failure. A public code.
int32_t DeleteTree(const std::string &section);
// Waits for the next change below the key section ("": the desktop root),
// as the platform offers it (plat::ChangeWait): armed before the read it
// guards, followed natively to a new file at the hive's path.
class ChangeWait {
 public:
  explicit ChangeWait(const std::string &section);
  // "" or why it cannot be armed.
  std::string Arm() { return wait_.Arm(); }
  // True when something may have changed since Arm.
  bool Wait() { return wait_.Wait(); }
  // Whether there is a hive to read: without one the tree is empty.
  bool Present() const { return wait_.Present(); }

 private:
  plat::ChangeWait wait_;
};

// Whether the key section ("": the desktop root) exists.
int32_t KeyExists(const std::string &section, bool *exists);
// Whether the desktop root exists.
int32_t DesktopRootExists(bool *exists);
// Deletes the desktop root with everything below it.
int32_t RemoveDesktopRoot();

// A change of the keys below the desktop root, as a .reg file makes them.
struct Change {
  enum Kind { kCreateKey, kDeleteKey, kSetValue, kDeleteValue } kind;
  std::string section;
  store::RawValue value;  // its name alone for kDeleteValue
};

// What takes back the changes of ChangeRuns where the unit cannot: a
// journal file (frame/journal.h) that holds, before each write, what the
// write overwrites, flushed to the disk. Natively the unit takes a change
// back and nothing is remembered.
class ChangeUndo {
 public:
  // Where a journal stands: a later one holds what came since.
  struct Mark {
    uint64_t writes = 0;
    uint64_t offset = 0;
  };
  // Remembers nothing.
  ChangeUndo() = default;
  // Remembers in a journal at path, made at the first write; path "" (no
  // place for one) makes each write fail.
  explicit ChangeUndo(std::string path) : remember_(true), path_(std::move(path)) {}
  ~ChangeUndo();
  ChangeUndo(const ChangeUndo &) = delete;
  ChangeUndo &operator=(const ChangeUndo &) = delete;

  bool Remembers() const { return remember_; }
  const std::string &Path() const { return path_; }
  Mark Now() const { return {writes_, offset_}; }
  // Whether a write was begun since mark.
  bool BegunSince(const Mark &mark) const { return writes_ != mark.writes; }
  // Takes back what was recorded after mark, last first, each step dropped
  // from the journal once it is taken back; true when every step worked.
  // Steps taken back: *steps, when given.
  bool TakeBack(const Mark &mark, size_t *steps = nullptr);
  // The change stands: the journal says so, then is removed.
  void Keep();

  // For ChangeRun: a write is about to be made.
  void Begin() { ++writes_; }
  // Appends a record, flushed to the disk when durable; false when the
  // journal cannot be written.
  bool Append(const journal::Record &record, bool durable);
  // Opens a journal a stopped command left, to take it back.
  bool Resume();

 private:
  bool Open();

  bool remember_ = false;
  std::string path_;
  std::FILE *file_ = nullptr;
  uint64_t writes_ = 0;
  uint64_t offset_ = 0;  // the journal's length
};

// The command's own undo: under Windows a journal in the user's local
// application data (plat::JournalDirectory), natively none.
ChangeUndo &CommandUndo();

// Makes changes one after another. The keys the last change reached stay
// open, so a change at or below them opens no path from the root again.
// When its undo remembers, what takes each change back is recorded before
// the change is made: a key it made is deleted (nothing more for what lies
// below a key it made), a value or a tree it changes or deletes is written
// back as it was read, the tree read into the journal key by key.
class ChangeRun {
 public:
  // undo null: nothing remembered, nothing counted.
  explicit ChangeRun(ChangeUndo *undo) : undo_(undo) {}
  // A store result. When the undo could not be recorded, nothing of the
  // change was made and Unrecorded says why.
  int32_t Make(const Change &change);
  const std::string &Unrecorded() const { return unrecorded_; }

 private:
  bool Remembering() const { return undo_ && undo_->Remembers(); }
  bool Note(const journal::Record &record, bool durable);
  int32_t RememberMade(const std::string &section);
  int32_t RememberValue(plat::RegKey key, const Change &change);
  int32_t RememberTree(const std::string &section);

  store::OpenPath path_;
  ChangeUndo *undo_;
  std::string unrecorded_;
};

// What the recovery of one interrupted command's journal did.
struct Recovered {
  std::string journal;    // the file
  size_t steps = 0;       // taken back
  bool whole = true;      // every step was taken back, and the journal removed
  bool complete = false;  // its change had been completed: nothing to take back
};
// Under Windows, takes back the change of every command of this logon
// session that was stopped part-way (newest first), inside the caller's
// unit: the journals found while the unit is held are those of commands that
// ended without completing. Natively none. True when each was taken back.
bool RecoverInterrupted(std::vector<Recovered> *recovered);

// The factory restore (full for a non-zero mode, else a repair) as one
// unit, with the report of every call of it that failed. hook is told of
// each call the restore makes.
int32_t Restore(int32_t mode, defaults::RestoreReport *report, StepHook hook = {});

}  // namespace client
