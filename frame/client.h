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

#include <memory>

#include "base/raw_value.h"
#include "base/step_hook.h"
#include "base/value_types.h"
#include "defaults/restore.h"

namespace journal {
struct Record;
}

namespace client {

using base::RawValue;
using base::StepHook;
using defaults::RestoreReport;

struct InstallConduitRow {
  uint32_t id;
  std::string key;  // below the desktop root
};

struct NotifierRow {
  int32_t index;
  std::string valueName;  // the manager's value, e.g. notifier2
  std::string module;
};

using KeyValues = base::RawKey;  // section "" for the desktop root

// "Software\Norvale\Orvik Desktop\" of the current user's hive: the keys
// the library names are below it.
const char *DesktopRoot();

// The unit of a whole command: every operation and exported function the
// command calls joins it, so that it sees one state of the hive and, where
// the unit can take back, does all it says or nothing. BeginCommand gives
// kOk or the registry's error (a Windows error number), after which
// EndCommand must not follow; EndCommand keeps what was done when keep is
// true, and gives the result of the commit.
long BeginCommand(bool write);
long EndCommand(bool keep);

// The library as part of a program: module is the program's own (under
// Windows its module handle, natively any address of it). True when the
// library is ready; Detach at the program's end.
bool Attach(void *module);
void Detach();

// The registry file the library uses natively ("" under Windows, or when
// no place for one is named), and why the library refuses the file there
// ("" when it does not).
std::string HiveFile();
std::string HiveRefusal();

// Text in the code page the library uses (the process's ANSI code page).
int CodePage();
// Whether c begins a character of two bytes.
bool IsLeadByte(unsigned char c);
// Conversions to and from UTF-16; false when some character has no
// counterpart.
bool AnsiToUtf16(const std::string &text, std::u16string *out);
bool Utf16ToAnsi(const std::u16string &text, std::string *out);

// The sync manager's key below the desktop root: its settings and the
// notifier list.
const char *ManagerKey();
// Where each setting the library reads is kept, and whether it is a
// 32-bit number (else a text).
struct SettingPlace {
  const char *key;
  const char *value;
  bool number;
};
const std::vector<SettingPlace> &SettingPlaces();

// Every install conduit, in the table's order.
int32_t ListInstallConduits(std::vector<InstallConduitRow> *rows);
// Every notifier, in the list's order (NmGetByIndex's).
int32_t ListNotifiers(std::vector<NotifierRow> *rows);
// The key of a creator's UI module, or -1003.
int32_t UiModuleKey(uint32_t creator, std::string *key);
// The key of an install conduit, or -1003.
int32_t InstallConduitKey(uint32_t installId, std::string *key);

// The values of one key, in the registry's order; a public code.
int32_t ReadKeyValues(const std::string &section, std::vector<RawValue> *values);
// The names of a key's subkeys and its values, both in the registry's
// order; either pointer may be null. A public code.
int32_t ReadKey(const std::string &section, std::vector<std::string> *subkeys, std::vector<RawValue> *values);
// A 32-bit number as the library reads it (0 and the number, or its
// public code: a missing value, one of another type).
int32_t ReadNumber(const std::string &section, const std::string &name, uint32_t *number);
// One value of a key; *found is false when the key or the value is missing.
int32_t ReadValue(const std::string &section, const std::string &name, RawValue *value, bool *found);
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
// as the platform offers it: armed before the read it
// guards, followed natively to a new file at the hive's path.
class ChangeWait {
 public:
  explicit ChangeWait(const std::string &section);
  ~ChangeWait();
  ChangeWait(const ChangeWait &) = delete;
  ChangeWait &operator=(const ChangeWait &) = delete;
  // "" or why it cannot be armed.
  std::string Arm();
  // True when something may have changed since Arm.
  bool Wait();
  // Whether there is a hive to read: without one the tree is empty.
  bool Present() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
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
  RawValue value;  // its name alone for kDeleteValue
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
// application data, natively none.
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
  explicit ChangeRun(ChangeUndo *undo);
  ~ChangeRun();
  ChangeRun(const ChangeRun &) = delete;
  ChangeRun &operator=(const ChangeRun &) = delete;
  // A public code. When the undo could not be recorded, nothing of the
  // change was made and Unrecorded says why.
  int32_t Make(const Change &change);
  // A value set by a call of the library's (write, giving a public code)
  // rather than by the run: what takes change (a kSetValue) back is
  // recorded as for Make, then write makes it. write's result, or a code
  // of the record's failure (see Unrecorded).
  int32_t Make(const Change &change, const std::function<int32_t()> &write);

  // The catalogues whose members a command adds with the library's own
  // calls; a conduit's by its kind.
  enum class Catalogue { kComponentConduits, kApplicationConduits, kUiModules, kInstallConduits };
  // Adds a member of creator (an install conduit's install ID) with add, a
  // call of the library's giving a public code. When the undo remembers,
  // what takes the member back is recorded first: the member was not there
  // (its removal), the key the library will make for it, and the desktop
  // root when it is missing; a member already there records nothing (add
  // then fails). Its values set afterwards by the library's calls go with
  // it. add's result, or a code of the record's failure (see Unrecorded);
  // add refusing the member (already there, an ID refused) begins no
  // change, nor does a creator 0 (no member), which add is left to refuse.
  int32_t Add(Catalogue catalogue, uint32_t creator, const std::function<int32_t()> &add);
  const std::string &Unrecorded() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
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
