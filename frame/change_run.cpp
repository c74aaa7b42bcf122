// Changes of the keys below the desktop root made with their undo, the
// command's journal, and the recovery of an interrupted command.
//
// Why a journal found under the unit belongs to no running command: a
// command's journal is made after its unit began (the catalogue's mutex of
// the logon session, under Windows) and removed, or marked complete, before
// its unit ends; the unit is held from the command's start to its end. The
// recovery runs under the same mutex and looks only at the journals of its
// own session (their names start with the session's number), so the writer
// of any journal it finds is not inside its command: it was stopped, and
// its mutex abandoned.
#include <utility>

#include "base/creator_id.h"
#include "conduits/conduit_names.h"
#include "conduits/conduits.h"
#include "exported/call_unit.h"
#include "exported/loaded.h"
#include "frame/client.h"
#include "frame/journal.h"
#include "include/velkor.h"
#include "installconduits/install_conduits.h"
#include "installconduits/install_names.h"
#include "platform/journal.h"
#include "store/raw_values.h"
#include "store/registry_key.h"
#include "store/store.h"
#include "text/text_buffer.h"
#include "uimodules/ui_modules.h"
#include "uimodules/ui_names.h"

namespace client {
namespace {

using journal::Record;

// The text of a creator, for the removals that take one.
std::string CreatorText(uint32_t creator) {
  char text[5] = {};
  const int32_t size = sizeof text;
  base::CreatorIdToText(creator, text, &size);
  return text;
}

// A catalogue whose members a run adds: its journal name, the prefix of its
// new keys, its table and the removal of a member.
struct CatalogueRow {
  ChangeRun::Catalogue catalogue;
  const char *name;
  const char *prefix;
  numbered::Table *const *table;
  int32_t (*remove)(uint32_t creator);
};

const CatalogueRow kCatalogues[] = {
    {ChangeRun::Catalogue::kComponentConduits, journal::kConduits, conduits::kComponentPrefix,
     &conduits::table, [](uint32_t c) { return VkRemoveConduitByCreatorID(CreatorText(c).c_str()); }},
    {ChangeRun::Catalogue::kApplicationConduits, journal::kConduits, conduits::kApplicationPrefix,
     &conduits::table, [](uint32_t c) { return VkRemoveConduitByCreatorID(CreatorText(c).c_str()); }},
    {ChangeRun::Catalogue::kUiModules, journal::kUiModules, uimodules::kUiModulePrefix, &uimodules::table,
     [](uint32_t c) { return UiRemoveByCreatorID(CreatorText(c).c_str()); }},
    {ChangeRun::Catalogue::kInstallConduits, journal::kInstallConduits, install::kInstallPrefix,
     &install::table, [](uint32_t c) { return ImUnregisterID(c); }},
};

const CatalogueRow &RowOf(ChangeRun::Catalogue catalogue) {
  for (const CatalogueRow &row : kCatalogues)
    if (row.catalogue == catalogue)
      return row;
  return kCatalogues[0];
}

// Whether the catalogue holds a member of creator; false when it cannot be
// read. *key, when given, is the key the library would make for a new one
// ("" when it would make none).
bool ReadMembers(const CatalogueRow &row, uint32_t creator, bool *present, std::string *key) {
  return base::IfLoaded(*row.table, [&](numbered::Table &t) {
           t.Rescan();
           *present = t.Find(creator) >= 0;
           TextBuffer name;
           if (key && !*present && numbered::Table::NewKey(row.prefix, t.count, &name) == 0)
             *key = name.text;
           return 0;
         }) == 0;
}

// Removes the member of creator from the catalogue a journal names, when
// it is there.
bool RemoveMember(const std::string &catalogue, uint32_t creator) {
  for (const CatalogueRow &row : kCatalogues) {
    if (catalogue != row.name)
      continue;
    bool present = false;
    return ReadMembers(row, creator, &present, nullptr) && (!present || row.remove(creator) >= 0);
  }
  return false;
}

// Takes back one step, at offset: a record, or a whole tree.
bool TakeBackStep(journal::Reader &reader, uint64_t offset) {
  Record record;
  uint64_t at = 0;
  if (!reader.Seek(offset) || !reader.Next(&record, &at))
    return false;
  const std::string section = record.section;
  switch (record.kind) {
    case Record::kKeyMade:
      return store::DeleteKeyOrValue(section.empty() ? nullptr : section.c_str(), nullptr) == store::STORE_OK;
    case Record::kMemberAbsent:
      return RemoveMember(section, record.creator);
    case Record::kValueWas:
      return store::WriteRawValue(section, record.value) == store::STORE_OK;
    case Record::kValueAbsent:
      return store::DeleteRawValue(section, record.value.name) == store::STORE_OK;
    case Record::kTreeBegin:
      // The tree is put back key by key, each after its parent.
      while (reader.Next(&record, &at) && record.kind == Record::kTreeKey) {
        if (store::CreateRawSection(record.section) != store::STORE_OK)
          return false;
        for (const store::RawValue &value : record.values)
          if (store::WriteRawValue(record.section, value) != store::STORE_OK)
            return false;
      }
      return record.kind == Record::kTreeEnd;
    default:
      return true;
  }
}

// The offsets of the steps recorded at or after from, in order; a tree
// whose end is missing was never deleted and is no step. *complete tells
// whether the journal says its change stands.
std::vector<uint64_t> StepsFrom(journal::Reader &reader, uint64_t from, bool *complete) {
  std::vector<uint64_t> steps;
  Record record;
  uint64_t at = 0, tree = 0;
  bool inTree = false;
  *complete = false;
  while (reader.Next(&record, &at)) {
    switch (record.kind) {
      case Record::kKeyMade:
      case Record::kValueWas:
      case Record::kValueAbsent:
      case Record::kMemberAbsent:
        if (at >= from)
          steps.push_back(at);
        break;
      case Record::kTreeBegin:
        inTree = true;
        tree = at;
        break;
      case Record::kTreeEnd:
        if (inTree && tree >= from)
          steps.push_back(tree);
        inTree = false;
        break;
      case Record::kComplete:
        *complete = true;
        break;
      default:
        break;
    }
  }
  return steps;
}

}  // namespace

ChangeUndo::~ChangeUndo() {
  if (file_)
    std::fclose(file_);
}

bool ChangeUndo::Open() {
  if (file_)
    return true;
  if (path_.empty() || !(file_ = plat::OpenFile(path_, "a+b")))
    return false;
  Record start;
  start.kind = Record::kStart;
  start.section = journal::kMagic;
  const std::string bytes = journal::Encode(start);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || !plat::FlushToDisk(file_)) {
    std::fclose(file_);
    file_ = nullptr;
    plat::RemoveFile(path_);
    return false;
  }
  offset_ = bytes.size();
  return true;
}

bool ChangeUndo::Resume() {
  if (path_.empty() || !(file_ = plat::OpenFile(path_, "a+b")))
    return false;
  if (std::fseek(file_, 0, SEEK_END) != 0) {
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  offset_ = static_cast<uint64_t>(std::ftell(file_));
  ++writes_;
  return true;
}

bool ChangeUndo::Append(const journal::Record &record, bool durable) {
  if (!Open())
    return false;
  const std::string bytes = journal::Encode(record);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
      (durable ? !plat::FlushToDisk(file_) : std::fflush(file_) != 0))
    return false;
  offset_ += bytes.size();
  return true;
}

bool ChangeUndo::TakeBack(const Mark &mark, size_t *taken) {
  if (taken)
    *taken = 0;
  writes_ = mark.writes;
  if (!file_)
    return true;
  if (std::fflush(file_) != 0)
    return false;
  std::FILE *in = plat::OpenFile(path_, "rb");
  if (!in)
    return false;
  journal::Reader reader(in);
  bool complete = false;
  const std::vector<uint64_t> steps = StepsFrom(reader, mark.offset, &complete);
  bool all = true;
  for (auto it = steps.rbegin(); it != steps.rend() && all; ++it) {
    all = TakeBackStep(reader, *it) && plat::TruncateFile(file_, *it);
    if (all && taken)
      ++*taken;
  }
  std::fclose(in);
  if (all && plat::TruncateFile(file_, mark.offset))
    offset_ = mark.offset;
  else
    all = false;
  return all;
}

void ChangeUndo::Keep() {
  if (!file_)
    return;
  Record complete;
  complete.kind = Record::kComplete;
  Append(complete, true);
  std::fclose(file_);
  file_ = nullptr;
  plat::RemoveFile(path_);
  writes_ = offset_ = 0;
}

ChangeUndo &CommandUndo() {
  static ChangeUndo *undo = [] {
#ifdef _WIN32
    const std::string directory = plat::JournalDirectory();
    return new ChangeUndo(directory.empty() ? ""
                                            : directory + plat::PathSeparator() + plat::NewJournalName());
#else
    return new ChangeUndo();
#endif
  }();
  return *undo;
}

bool RecoverInterrupted(std::vector<Recovered> *recovered) {
  const std::string directory = plat::JournalDirectory();
  if (directory.empty())
    return true;
  const std::string own = CommandUndo().Path();
  std::vector<std::string> names = plat::FilesStartingWith(directory, plat::JournalSessionPrefix());
  bool all = true;
  base::InUnit(base::kWrite, [&] {
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
      const std::string path = directory + plat::PathSeparator() + *it;
      if (path == own)
        continue;
      Recovered done;
      done.journal = path;
      {
        std::FILE *in = plat::OpenFile(path, "rb");
        if (in) {
          journal::Reader reader(in);
          StepsFrom(reader, 0, &done.complete);
          std::fclose(in);
        }
      }
      if (!done.complete) {
        ChangeUndo undo(path);
        // Opened as its writer left it: the steps are read from the file.
        done.whole = undo.Resume() && undo.TakeBack({}, &done.steps);
      }
      if (done.whole)
        done.whole = plat::RemoveFile(path);
      all = all && done.whole;
      recovered->push_back(done);
    }
    return 0;
  });
  return all;
}

// What a ChangeRun holds between its changes.
struct ChangeRun::State {
  explicit State(ChangeUndo *undo) : undo(undo) {}

  bool Remembering() const { return undo && undo->Remembers(); }
  bool Note(const journal::Record &record, bool durable);
  int32_t RememberMade(const std::string &section);
  int32_t RememberValue(plat::RegKey key, const Change &change);
  int32_t RememberTree(const std::string &section);
  int32_t RememberMember(Catalogue catalogue, uint32_t creator);
  // For a value set: the key made on the way, then the value's old state;
  // the key is reached (made, when create is true) into *reached.
  int32_t RememberSet(const Change &change, bool create, store::OpenPath::Reached *reached);
  int32_t Make(const Change &change);

  store::OpenPath path;
  ChangeUndo *undo;
  std::string unrecorded;
};

ChangeRun::ChangeRun(ChangeUndo *undo) : state_(std::make_unique<State>(undo)) {}

ChangeRun::~ChangeRun() = default;

const std::string &ChangeRun::Unrecorded() const {
  return state_->unrecorded;
}

int32_t ChangeRun::Make(const Change &change) {
  return store::MapStoreResult(state_->Make(change));
}

int32_t ChangeRun::Make(const Change &change, const std::function<int32_t()> &write) {
  state_->unrecorded.clear();
  store::OpenPath::Reached reached;
  if (state_->Remembering())
    if (int32_t rc = state_->RememberSet(change, false, &reached))
      return store::MapStoreResult(rc);
  // The library's call may make keys this run's open path does not know of.
  state_->path.Forget();
  if (state_->undo)
    state_->undo->Begin();
  return write();
}

int32_t ChangeRun::Add(Catalogue catalogue, uint32_t creator, const std::function<int32_t()> &add) {
  state_->unrecorded.clear();
  if (creator == 0)  // no member, which the library refuses before writing
    return add();
  if (state_->Remembering())
    if (int32_t rc = state_->RememberMember(catalogue, creator))
      return store::MapStoreResult(rc);
  state_->path.Forget();
  const int32_t rc = add();
  // A member already there or an ID refused comes before any write.
  const bool refused = rc == ERR_CREATOR_ALREADY_INSTALLED || rc == ERR_INSTALL_ID_IN_USE ||
                       rc == ERR_INVALID_INSTALL_ID || rc == ERR_INVALID_CREATOR_ID;
  if (state_->undo && !refused)
    state_->undo->Begin();
  return rc;
}

bool ChangeRun::State::Note(const journal::Record &record, bool durable) {
  if (undo->Append(record, durable))
    return true;
  unrecorded = undo->Path().empty()
                   ? "the undo journal has no place: LOCALAPPDATA names no directory that can be made"
                   : "the undo journal " + undo->Path() + " could not be written";
  return false;
}

int32_t ChangeRun::State::RememberMade(const std::string &section) {
  if (!Remembering() || path.WithinMade(section))
    return store::STORE_OK;
  store::OpenPath::Reached reached;
  if (int32_t rc = path.Reach(section, false, &reached))
    return rc;
  if (reached.key)
    return store::STORE_OK;
  // The first key of the path that is missing is the one the change makes.
  std::string top;
  for (size_t at = 0;; at = top.size() + 1) {
    bool exists = false;
    if (int32_t rc = store::SectionExists(top, &exists))
      return rc;
    if (!exists)
      break;
    const size_t end = section.find('\\', at);
    top = section.substr(0, end);
    if (end == std::string::npos) {
      bool last = false;
      if (int32_t rc = store::SectionExists(top, &last))
        return rc;
      if (last)
        return store::STORE_OK;
      break;
    }
  }
  Record made;
  made.kind = Record::kKeyMade;
  made.section = top;
  return Note(made, true) ? store::STORE_OK : store::STORE_ERR_REGISTRY;
}

int32_t ChangeRun::State::RememberValue(plat::RegKey key, const Change &change) {
  Record old;
  bool found = false;
  if (int32_t rc = store::ReadRawValue(key, change.value.name, &old.value, &found)) {
    unrecorded = "the value that would be overwritten could not be read";
    return rc;
  }
  old.kind = found ? Record::kValueWas : Record::kValueAbsent;
  old.section = change.section;
  if (!found)
    old.value.name = change.value.name;
  return Note(old, true) ? store::STORE_OK : store::STORE_ERR_REGISTRY;
}

int32_t ChangeRun::State::RememberTree(const std::string &section) {
  bool exists = false;
  if (int32_t rc = store::SectionExists(section, &exists))
    return rc;
  if (!exists)
    return store::STORE_OK;
  Record record;
  record.kind = Record::kTreeBegin;
  record.section = section;
  if (!Note(record, false))
    return store::STORE_ERR_REGISTRY;
  std::string failed;
  bool noted = true;
  const int32_t rc = store::ForEachRawKey(
      section,
      [&](const store::RawKey &key, size_t) {
        Record one;
        one.kind = Record::kTreeKey;
        one.section = key.section;
        one.values = key.values;
        noted = Note(one, false);
        return noted ? store::STORE_OK : store::STORE_ERR_REGISTRY;
      },
      &failed);
  if (!noted)
    return store::STORE_ERR_REGISTRY;
  if (rc) {
    unrecorded = "the tree that would be deleted could not be read at " + failed;
    return rc;
  }
  Record end;
  end.kind = Record::kTreeEnd;
  end.section = section;
  return Note(end, true) ? store::STORE_OK : store::STORE_ERR_REGISTRY;
}

int32_t ChangeRun::State::RememberSet(const Change &change, bool create, store::OpenPath::Reached *reached) {
  if (int32_t rc = RememberMade(change.section))
    return rc;
  if (int32_t rc = path.Reach(change.section, create, reached))
    return rc;
  if (Remembering() && reached->key && !reached->withinMade)
    return RememberValue(reached->key, change);
  return store::STORE_OK;
}

int32_t ChangeRun::State::RememberMember(Catalogue catalogue, uint32_t creator) {
  const CatalogueRow &row = RowOf(catalogue);
  bool present = false;
  std::string key;
  if (!ReadMembers(row, creator, &present, &key)) {
    unrecorded = "the catalogue could not be read";
    return store::STORE_ERR_REGISTRY;
  }
  if (present)  // the library refuses to add it: nothing to take back
    return store::STORE_OK;
  // The first key missing on the way to the one the library makes for the
  // member (the desktop root, when it is missing), recorded with the
  // member: a member stopped half-made holds no identifier to be found by.
  if (int32_t made = RememberMade(key))
    return made;
  Record absent;
  absent.kind = Record::kMemberAbsent;
  absent.section = row.name;
  absent.creator = creator;
  return Note(absent, true) ? store::STORE_OK : store::STORE_ERR_REGISTRY;
}

int32_t ChangeRun::State::Make(const Change &change) {
  unrecorded.clear();
  if (undo)
    undo->Begin();
  store::OpenPath::Reached reached;
  switch (change.kind) {
    case Change::kCreateKey:
      if (int32_t rc = RememberMade(change.section))
        return rc;
      return path.Reach(change.section, true, &reached);
    case Change::kSetValue:
      if (int32_t rc = RememberSet(change, true, &reached))
        return rc;
      return store::WriteRawValue(reached.key, change.value);
    case Change::kDeleteValue: {
      const int32_t rc = path.Reach(change.section, false, &reached);
      if (rc || !reached.key)
        return rc;
      if (Remembering() && !reached.withinMade)
        if (int32_t rc = RememberValue(reached.key, change))
          return rc;
      return store::DeleteRawValue(reached.key, change.value.name);
    }
    case Change::kDeleteKey: {
      if (Remembering() && !path.WithinMade(change.section))
        if (int32_t rc = RememberTree(change.section))
          return rc;
      // Keys it deletes may be open.
      path.Forget();
      return store::DeleteRawTree(change.section);
    }
  }
  return store::STORE_ERR_REGISTRY;
}

}  // namespace client
