// Registry service on posix: the current user's hive as an SQLite database
// (db.h), behaving as Windows' registry of HKEY_CURRENT_USER does.
//
// What it keeps between statements, and when that stands, is the registry's
// cache (cache.h); with the checking build every kept answer taken
// is recomputed here from the database.
//
// One connection per process, opened lazily and guarded by one mutex; every
// call is one transaction (BEGIN IMMEDIATE when it may write), or a savepoint
// of the transaction of the exported call's unit (call.cpp) it is made in.
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/codepage.h"
#include "platform/impl.h"
#include "platform/posix/registry/db.h"
#include "platform/posix/registry/errors.h"
#include "platform/posix/registry/names.h"

namespace plat::impl {
namespace {

using namespace plat::posix;

// Limits as Wine's registry applies them, in characters.
constexpr size_t kMaxPathChars = 260;     // a relative path; longer: kMoreData
constexpr size_t kMaxKeyNameChars = 256;  // one key name; longer: kInvalidParameter
constexpr size_t kMaxValueNameChars = 16383;

using Cursor = RegistryCache::Cursor;
using SubkeyList = RegistryCache::SubkeyList;

struct Handle {
  int64_t key = 0;
  uint64_t generation = 0;  // of the connection that opened it
  bool open = false;
  RegistryCache::OfHandle cached;
};

// Every handle ever made, open or kept for reuse, and those kept: a closed
// handle is reused, with what its buffers hold, so that a walk of the tree
// allocates nothing per key once it has run. Guarded by the registry's mutex;
// never destroyed: usable until exit.
struct HandlePool {
  std::unordered_set<Handle *> made;
  std::vector<Handle *> closed;
};
HandlePool &Handles() {
  static auto *pool = new HandlePool;
  return *pool;
}

// Runs body(registry) under the lock with the database open and its folds
// those of the code page in use. When another process has folded the names
// under another page since, the page is adopted again and body runs anew; a
// second change in that instant is reported as busy. No exception leaves a
// registry call.
template <typename Body>
long Locked(Body body) {
  try {
    Registry &registry = State();
    std::lock_guard<std::recursive_mutex> hold(registry.mutex);
    long rc = registry.Open();
    if (rc == kOk && (rc = body(registry)) == kFoldsChanged && (rc = registry.AdoptCodePage()) == kOk)
      rc = body(registry);
    return rc == kFoldsChanged ? kBusy : rc;
  } catch (const std::bad_alloc &) {
    return kOutOfMemory;
  } catch (...) {
    return kRegistryIo;
  }
}

// The open handle behind key, or nullptr when key is none of ours or belongs
// to a connection closed since.
Handle *Find(Registry &registry, RegKey key) {
  auto *handle = reinterpret_cast<Handle *>(key);
  if (!key || !Handles().made.count(handle) || !handle->open || handle->generation != registry.generation)
    return nullptr;
  return handle;
}

// Whether the handle's list of subkeys stands.
bool Listed(const Registry &registry, const Handle *handle) {
  return handle && registry.cache.Listed(handle->cached.list);
}

// Lists the subkeys of the live key into its handle's list, with one
// statement. Only inside a unit, where no other writer comes in between.
long ListSubkeys(Registry &registry, int64_t id, Handle *handle) {
  SubkeyList &list = handle->cached.list;
  registry.cache.Listing(&list);
  Statement query(registry, kSubkeyList);
  int rc = query.Int(id).Step();
  for (; rc == SQLITE_ROW; rc = query.Step()) {
    const char *name = static_cast<const char *>(query.BlobData(0));
    const size_t length = query.BlobSize(0);
    list.entries.push_back({list.names.size(), length, query.IntAt(1), query.IntAt(2)});
    list.names.append(name ? name : "", length).push_back('\0');
    if (length > list.longest)
      list.longest = length;
  }
  if (rc != SQLITE_DONE)
    return FromSqlite(rc);
  registry.cache.KeepList(&list);
  return kOk;
}

// Within a transaction: kKeyDeleted unless the key still exists; its epoch
// and parent.
long Alive(Registry &registry, int64_t id, int64_t *epoch, int64_t *parent) {
  Statement row(registry, kKeyRow);
  int rc = row.Int(id).Step();
  if (rc == SQLITE_DONE)
    return kKeyDeleted;
  if (rc != SQLITE_ROW)
    return FromSqlite(rc);
  *parent = row.IntAt(0);
  *epoch = row.IntAt(1);
  return kOk;
}

// The hive's row as last found alive, as a handle keeps its key's. Guarded
// by the registry's mutex.
Handle &HiveRow() {
  static auto *hive = new Handle;  // never destroyed: usable until exit
  return *hive;
}

// The key a call works on, inside the call's transaction.
struct CallKey {
  Registry &registry;
  Transaction &txn;
  int64_t id;      // its row
  Handle *handle;  // nullptr: the hive
  int64_t epoch;
  int64_t parent;  // the row of its parent
};

// kMayWrite: a write whose savepoint inside a unit is begun only when it
// comes to writing (Transaction's lazy).
enum Access { kRead, kWrite, kMayWrite };

// Whether a call looks at its key's epoch (CallKey's), or only needs the key to
// exist: then, inside a unit, a key found alive stays so until a key may
// have gone.
enum EpochUse { kEpochUsed, kEpochUnused };

// Runs body(live) under the lock, with the database open, inside one
// transaction (BEGIN IMMEDIATE for kWrite), once key is found to name a key
// that still exists. A null key names the hive where hiveAllowed, else it is
// an invalid handle. The body commits.
template <typename Body>
long OnKey(RegKey key, bool hiveAllowed, Access access, EpochUse epochUse, Body body) {
  return Locked([&](Registry &registry) -> long {
    Handle *handle = nullptr;
    if (key || !hiveAllowed) {
      handle = Find(registry, key);
      if (!handle)
        return kInvalidHandle;
    }
    Transaction txn(registry, access != kRead, access == kMayWrite);
    long rc = txn.Begun();
    if (rc != kOk)
      return rc;
    CallKey live{registry, txn, handle ? handle->key : kHiveId, handle, 0, 0};
    RegistryCache::AliveRow &aliveRow = (handle ? handle : &HiveRow())->cached.alive;
    const bool epochUsed = epochUse == kEpochUsed;
    if (registry.cache.RecallAlive(aliveRow, epochUsed, &live.epoch, &live.parent)) {
      if constexpr (RegistryCache::kChecking) {
        RegistryCache::Recheck recheck(registry.cache);
        int64_t epoch = 0, parent = 0;
        if (Alive(registry, live.id, &epoch, &parent) != kOk || parent != live.parent ||
            (epochUsed && epoch != live.epoch))
          RegistryCache::Mismatch("a key kept as alive");
      }
    } else {
      if ((rc = Alive(registry, live.id, &live.epoch, &live.parent)) != kOk)
        return rc;
      registry.cache.KeepAlive(&aliveRow, live.epoch, live.parent);
    }
    return body(live);
  });
}

long Touch(Registry &registry, int64_t id) {
  return Statement(registry, kTouchKey).Int(id).Run();
}

// Whether a key made below id needs no step of its epoch (the cache's
// stepped). Checked: no cursor on the key keeps the epoch it has now.
bool StepStands(Registry &registry, int64_t id) {
  if (!registry.cache.StepStands(id))
    return false;
  if constexpr (RegistryCache::kChecking) {
    RegistryCache::Recheck recheck(registry.cache);
    Statement row(registry, kKeyRow);
    if (row.Int(id).Step() != SQLITE_ROW)
      RegistryCache::Mismatch("a step kept for a key that is gone");
    const int64_t epoch = row.IntAt(1);
    for (const Handle *handle : Handles().made)
      if (handle->open && handle->key == id &&
          registry.cache.CursorAt(handle->cached.subkeys, handle->cached.subkeys.index, epoch))
        RegistryCache::Mismatch("a step kept while a cursor holds the epoch");
  }
  return true;
}

// Touch for a key made below id, unless its step stands.
long TouchForChild(Registry &registry, int64_t id) {
  if (StepStands(registry, id))
    return kOk;
  const long rc = Touch(registry, id);
  if (rc == kOk)
    registry.cache.KeepStep(id);
  return rc;
}

// Checks made before the key is looked at, as Wine makes them.
long CheckPathLength(const char *path) {
  if (path && CharCount(path, std::strlen(path)) > kMaxPathChars)
    return kMoreData;
  return kOk;
}

struct Walked {
  int64_t key = 0;
  int64_t parent = 0;    // of key, when the path named at least one name
  int64_t epoch = 0;     // of key, when it was found rather than made
  bool created = false;  // the last name was made by this walk
  bool wrote = false;    // some key was made
};

// The subkey of parent whose name folds to fold, as the database has it:
// SQLITE_ROW and its row and epoch, SQLITE_DONE when there is none, or an
// error.
int FindInDatabase(Registry &registry, int64_t parent, const std::string &fold, int64_t *child,
                   int64_t *epoch) {
  Statement find(registry, kFindSubkey);
  const int rc = find.Int(parent).BlobInPlace(fold).Step();
  if (rc != SQLITE_ROW)
    return rc;
  *child = find.IntAt(0);
  *epoch = find.IntAt(1);
  return rc;
}

// The subkey of parent whose name folds to fold: SQLITE_ROW and its row,
// SQLITE_DONE when there is none, or an error; kept for the unit's next
// lookups (the cache's lookup). With epochUnused, *epoch is not given. With
// keptOnly, SQLITE_DONE says only that nothing was kept.
int FindSubkey(Registry &registry, int64_t parent, const std::string &fold, int64_t *child, int64_t *epoch,
               bool epochUnused, bool keptOnly = false) {
  if (registry.cache.RecallSubkey(parent, fold, epochUnused, child, epoch)) {
    if constexpr (RegistryCache::kChecking) {
      RegistryCache::Recheck recheck(registry.cache);
      int64_t found = 0, foundEpoch = 0;
      if (FindInDatabase(registry, parent, fold, &found, &foundEpoch) != SQLITE_ROW || found != *child ||
          (!epochUnused && foundEpoch != *epoch))
        RegistryCache::Mismatch("a subkey kept by name");
    }
    return SQLITE_ROW;
  }
  if (keptOnly)
    return SQLITE_DONE;
  const int rc = FindInDatabase(registry, parent, fold, child, epoch);
  if (rc == SQLITE_ROW)
    registry.cache.KeepSubkey(parent, fold, *child, *epoch);
  return rc;
}

// Whether the key id was made in this unit, as the unit knows (the cache's
// first new): a guess, which the insertion it leads to confirms or refutes.
bool MadeInUnit(Registry &registry, int64_t id) {
  registry.cache.BeforeCreation([&] {
    Statement sequence(registry, kKeySequence);
    return sequence.Step() == SQLITE_ROW ? sequence.IntAt(0) + 1 : INT64_MAX;
  });
  return registry.cache.MadeInUnit(id);
}

// A name of a path being walked that may have to be made.
struct Name {
  const char *text;
  size_t length;
  const std::string &fold;
  bool last;  // no name follows it
};

// Makes the subkey name below out->key in the call's transaction create:
// *made tells whether it did, and *child is its row. With assumedMissing no
// lookup in the database found it missing (out->key was made in this unit,
// as far as the unit knows): a key found there after all is taken as it is.
long MakeSubkey(Registry &registry, Transaction *create, Walked *out, const Name &name, bool assumedMissing,
                int64_t *child, bool *made) {
  *made = false;
  // The last name, below a key whose step stands, is the call's one write
  // when nothing was written before it.
  const bool onlyWrite = name.last && !create->Wrote() && StepStands(registry, out->key);
  if (onlyWrite)
    create->WriteWithoutSavepoint();
  else if (long rc = create->Write(); rc != kOk)
    return rc;
  const int inserted = Statement(registry, kInsertKey)
                           .Int(out->key)
                           .BlobInPlace(name.text, name.length)
                           .BlobInPlace(name.fold)
                           .Step();
  if (assumedMissing && (inserted & 0xff) == SQLITE_CONSTRAINT) {
    // It was there: the statement that failed left nothing of itself.
    const int found = FindSubkey(registry, out->key, name.fold, child, &out->epoch, true);
    return found == SQLITE_ROW ? kOk : FromSqlite(found == SQLITE_DONE ? inserted : found);
  }
  long rc = inserted == SQLITE_DONE ? kOk : FromSqlite(inserted);
  if (rc == kOk && !onlyWrite)
    rc = TouchForChild(registry, out->key);
  if (rc != kOk)
    return rc;
  *child = sqlite3_last_insert_rowid(registry.db);
  *made = true;
  registry.cache.KeepSubkey(out->key, name.fold, *child, 0);
  return kOk;
}

// Where the name at p ends: at the first backslash that is a character of
// its own (a double-byte character whose second byte is 0x5C belongs to the
// name, as Windows reads it), or at the terminator.
const char *NameEnd(const char *p) {
  for (; *p && *p != '\\'; ++p) {
    // ASCII is never a lead byte: the code page is asked only about the rest.
    if (static_cast<unsigned char>(*p) >= 0x80 && plat::IsLeadByte(static_cast<unsigned char>(*p)) && p[1])
      ++p;
  }
  return p;
}

// Whether name[0, length) holds a double-byte character whose second byte
// is 0x5C.
bool HoldsTrail5C(const char *name, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80 && plat::IsLeadByte(c) && i + 1 < length && name[++i] == '\\')
      return true;
  }
  return false;
}

// A file written before such names were kept whole holds one split at each
// 0x5C byte, as a key below another. Follows those keys from out->key:
// SQLITE_ROW with out at the last when all exist, SQLITE_DONE, or an error.
int FindSplitName(Registry &registry, const char *name, size_t length, bool epochUnused, Walked *out) {
  int64_t at = out->key, parent = out->key, epoch = 0;
  for (size_t start = 0; start < length;) {
    size_t stop = start;
    while (stop < length && name[stop] != '\\')
      ++stop;
    if (stop > start) {
      int64_t found = 0;
      const int rc = FindSubkey(registry, at, Fold(name + start, stop - start), &found, &epoch, epochUnused);
      if (rc != SQLITE_ROW)
        return rc;
      parent = at;
      at = found;
    }
    start = stop + 1;
  }
  out->parent = parent;
  out->key = at;
  out->epoch = epoch;
  return SQLITE_ROW;
}

// Follows path from the key from, one indexed lookup per name; creates what is
// missing in the call's transaction create, when it is given. Empty names
// (doubled or trailing backslashes) are skipped; a name not found is looked
// for as an older file split it; a name too long fails with what was made
// before it kept, as Wine does.
long Walk(Registry &registry, int64_t from, const char *path, Transaction *create, Walked *out) {
  out->key = from;
  out->created = !path || !*path;  // Wine reports an empty path as created
  if (!path || !*path)
    return kOk;
  if (path[0] == '\\')
    return kBadPathName;
  const char *p = path;
  while (*p) {
    if (*p == '\\') {
      ++p;
      continue;
    }
    const char *end = NameEnd(p);
    size_t length = static_cast<size_t>(end - p);
    if (CharCount(p, length) > kMaxKeyNameChars)
      return kInvalidParameter;
    std::string fold = Fold(p, length);
    out->parent = out->key;
    out->created = false;
    int64_t found = 0;
    const bool assumedMissing = create && MadeInUnit(registry, out->key);
    int rc = FindSubkey(registry, out->key, fold, &found, &out->epoch, create != nullptr, assumedMissing);
    if (rc == SQLITE_ROW) {
      out->key = found;
    } else if (rc == SQLITE_DONE && !assumedMissing && HoldsTrail5C(p, length) &&
               (rc = FindSplitName(registry, p, length, create != nullptr, out)) == SQLITE_ROW) {
      // An older file's keys are read, and written, where they were made.
    } else if (rc != SQLITE_DONE) {
      return FromSqlite(rc);
    } else if (!create) {
      return kNotFound;
    } else {
      bool made = false;
      const Name name{p, length, fold, end[std::strspn(end, "\\")] == '\0'};
      if (long failed = MakeSubkey(registry, create, out, name, assumedMissing, &found, &made); failed != kOk)
        return failed;
      out->key = found;
      out->created = made;
      out->wrote = out->wrote || made;
    }
    p = end;
  }
  return kOk;
}

long NewHandle(Registry &registry, int64_t id, RegKey *key) {
  HandlePool &pool = Handles();
  Handle *handle = nullptr;
  if (!pool.closed.empty()) {
    handle = pool.closed.back();
    pool.closed.pop_back();
  } else {
    std::unique_ptr<Handle> made(new (std::nothrow) Handle);
    if (!made)
      return kOutOfMemory;
    pool.closed.reserve(pool.made.size() + 1);  // room to keep it when it is closed
    pool.made.insert(made.get());
    handle = made.release();
  }
  handle->key = id;
  handle->generation = registry.generation;
  handle->open = true;
  handle->cached.Forget();
  *key = reinterpret_cast<RegKey>(handle);
  return kOk;
}

// Inside a unit, the subkey of the listed key after the one last opened
// through the list, when path is its name as listed: its entry, or nullptr
// (then the key is looked up by name). A walk opens the subkeys in order.
const SubkeyList::Entry *ListedChild(Registry &registry, Handle *parent, const char *path) {
  if (!path || !Listed(registry, parent))
    return nullptr;
  SubkeyList &list = parent->cached.list;
  if (list.next >= list.entries.size())
    return nullptr;
  const SubkeyList::Entry &entry = list.entries[list.next];
  const size_t length = std::strlen(path);
  if (entry.length != length || std::memcmp(list.names.data() + entry.offset, path, length) != 0)
    return nullptr;
  ++list.next;
  if constexpr (RegistryCache::kChecking) {
    RegistryCache::Recheck recheck(registry.cache);
    int64_t found = 0, epoch = 0;
    if (FindInDatabase(registry, parent->key, Fold(path, length), &found, &epoch) != SQLITE_ROW ||
        found != entry.id || epoch != entry.epoch)
      RegistryCache::Mismatch("a subkey opened from a kept list");
  }
  return &entry;
}

long SetValue(RegKey key, const char *name, uint32_t type, const void *data, size_t size) {
  if (!name)
    name = "";
  size_t nameLength = std::strlen(name);
  if (CharCount(name, nameLength) > kMaxValueNameChars)
    return kInvalidParameter;
  return OnKey(key, false, kMayWrite, kEpochUnused, [&](CallKey &live) -> long {
    // One statement: inside a unit it needs no savepoint of its own.
    live.txn.WriteWithoutSavepoint();
    long rc = Statement(live.registry, kSetValue)
                  .Int(live.id)
                  .Blob(name, nameLength)
                  .Blob(Fold(name, nameLength))
                  .Int(type)
                  .Blob(data, size)
                  .Run();
    // No epoch step: a new value comes last, so the entries before it keep
    // their indexes, and an overwritten one keeps its place.
    return rc == kOk ? live.txn.Commit() : rc;
  });
}

// Checking build: the name at index as the database gives it (next counting
// from the start) must be found, with the same answer.
template <typename Next>
void CheckName(Registry &registry, int64_t id, uint32_t index, Next next, long rc, const std::string &found) {
  Cursor truth;
  const long truthRc = next(registry, id, index, false, &truth);
  if (truthRc != rc || (rc == kOk && truth.name != found))
    RegistryCache::Mismatch("an entry enumerated from a kept cursor or list");
}

// Shared by KeyEnumSubkey and KeyEnumValue: the name at index, from the key's
// list inside a unit where it stands, else continuing from the handle's
// cursor where it stands.
template <typename Next>
long EnumName(RegKey key, uint32_t index, char *name, uint32_t *size, Cursor RegistryCache::OfHandle::*which,
              Next next, bool truncates) {
  if (!name || !size)
    return kInvalidParameter;
  return OnKey(key, false, kRead, kEpochUsed, [&](CallKey &live) -> long {
    Registry &registry = live.registry;
    Cursor &cursor = live.handle->cached.*which;
    std::string listed;
    const std::string *found = &cursor.name;
    if (which == &RegistryCache::OfHandle::subkeys && Listed(registry, live.handle)) {
      const SubkeyList &list = live.handle->cached.list;
      const long rc = index < list.entries.size() ? kOk : kNoMoreItems;
      if (rc == kOk)
        listed.assign(list.names.data() + list.entries[index].offset, list.entries[index].length);
      if constexpr (RegistryCache::kChecking)
        CheckName(registry, live.id, index, next, rc, listed);
      if (rc != kOk)
        return rc;
      found = &listed;
    } else if (registry.cache.CursorAt(cursor, index, live.epoch)) {
      if constexpr (RegistryCache::kChecking)
        CheckName(registry, live.id, index, next, kOk, cursor.name);
    } else {
      const bool follows = registry.cache.CursorBefore(cursor, index, live.epoch);
      cursor.valid = false;
      const long rc = next(registry, live.id, index, follows, &cursor);
      if constexpr (RegistryCache::kChecking)
        if (follows)
          CheckName(registry, live.id, index, next, rc, cursor.name);
      if (rc != kOk)
        return rc;
      registry.cache.KeepCursor(&cursor, index, live.epoch);
    }
    if (long rc = live.txn.Commit(); rc != kOk)
      return rc;
    if (found->size() >= *size) {
      // Wine leaves *size as it was; for values it fills the buffer with as
      // much of the name as fits.
      if (truncates && *size > 0) {
        std::memcpy(name, found->data(), *size - 1);
        name[*size - 1] = '\0';
      }
      return kMoreData;
    }
    std::memcpy(name, found->data(), found->size());
    name[found->size()] = '\0';
    *size = static_cast<uint32_t>(found->size());
    return kOk;
  });
}

}  // namespace
long KeyOpen(RegKey parent, const char *path, RegKey *key) {
  if (!key)
    return kInvalidParameter;
  *key = nullptr;
  if (long rc = CheckPathLength(path); rc != kOk)
    return rc;
  return OnKey(parent, true, kRead, kEpochUsed, [&](CallKey &live) -> long {
    Walked walked;
    long rc = kOk;
    if (const SubkeyList::Entry *listed = ListedChild(live.registry, live.handle, path)) {
      walked.key = listed->id;
      walked.parent = live.id;
      walked.epoch = listed->epoch;
    } else {
      rc = Walk(live.registry, live.id, path, nullptr, &walked);
    }
    if (rc != kOk || (rc = live.txn.Commit()) != kOk)
      return rc;
    if ((rc = NewHandle(live.registry, walked.key, key)) != kOk)
      return rc;
    // The key is known alive as the walk found it.
    const bool named = walked.key != live.id;
    live.registry.cache.KeepAlive(&reinterpret_cast<Handle *>(*key)->cached.alive,
                                  named ? walked.epoch : live.epoch, named ? walked.parent : live.parent);
    return kOk;
  });
}

long KeyCreate(RegKey parent, const char *path, RegKey *key, bool *created) {
  if (!key)
    return kInvalidParameter;
  *key = nullptr;
  if (created)
    *created = false;
  if (long rc = CheckPathLength(path); rc != kOk)
    return rc;
  return OnKey(parent, true, kMayWrite, kEpochUnused, [&](CallKey &live) -> long {
    Walked walked;
    long rc = Walk(live.registry, live.id, path, &live.txn, &walked);
    if (rc == kInvalidParameter && walked.wrote) {  // the parents made stay
      long committed = live.txn.Commit();
      return committed == kOk ? rc : committed;
    }
    if (rc != kOk || (rc = live.txn.Commit()) != kOk)
      return rc;
    rc = NewHandle(live.registry, walked.key, key);
    if (rc == kOk && created)
      *created = walked.created;
    // The key is known alive as the walk found or made it, as of the change
    // this call makes (counted as it ends); its epoch is not known here.
    if (rc == kOk)
      live.registry.cache.KeepAlive(&reinterpret_cast<Handle *>(*key)->cached.alive, -1,
                                    walked.key != live.id ? walked.parent : live.parent, live.txn.Wrote());
    return rc;
  });
}

long KeyQueryValue(RegKey key, const char *name, uint32_t *type, void *data, uint32_t *size) {
  if (type)
    *type = kRegNone;
  if (data && !size)
    return kInvalidParameter;
  if (!name)
    name = "";
  return OnKey(key, false, kRead, kEpochUnused, [&](CallKey &live) -> long {
    uint32_t valueType = 0;
    std::string stored;
    {
      Statement find(live.registry, kFindValue);
      int src = find.Int(live.id).Blob(Fold(name, std::strlen(name))).Step();
      if (src == SQLITE_DONE) {
        if (!data && size)
          *size = 0;
        return kNotFound;
      }
      if (src != SQLITE_ROW)
        return FromSqlite(src);
      valueType = static_cast<uint32_t>(find.IntAt(0));
      stored = find.BlobAt(1);
    }
    if (long rc = live.txn.Commit(); rc != kOk)
      return rc;
    if (type)
      *type = valueType;
    if (!size)
      return kOk;
    uint32_t needed = static_cast<uint32_t>(stored.size());
    if (data && *size < needed) {
      *size = needed;
      return kMoreData;
    }
    if (data)
      std::memcpy(data, stored.data(), needed);
    *size = needed;
    return kOk;
  });
}

long KeySetString(RegKey key, const char *name, const char *text) {
  if (!text)
    return kInvalidParameter;
  return SetValue(key, name, kRegSz, text, std::strlen(text) + 1);
}

long KeySetValue(RegKey key, const char *name, uint32_t type, const void *data, uint32_t size) {
  if (!data && size > 0)
    return kInvalidParameter;
  return SetValue(key, name, type, data, size);
}

long KeySetDword(RegKey key, const char *name, uint32_t value) {
  const unsigned char data[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                 static_cast<unsigned char>(value >> 16),
                                 static_cast<unsigned char>(value >> 24)};
  return SetValue(key, name, kRegDword, data, sizeof data);
}

long KeyEnumSubkey(RegKey key, uint32_t index, char *name, uint32_t *size) {
  auto next = [](Registry &registry, int64_t id, uint32_t index, bool follows, Cursor *cursor) -> long {
    Statement query(registry, follows ? kKeyAfter : kKeyAt);
    query.Int(id);
    if (follows)
      query.Blob(cursor->fold);
    else
      query.Int(index);
    int rc = query.Step();
    if (rc == SQLITE_DONE)
      return kNoMoreItems;
    if (rc != SQLITE_ROW)
      return FromSqlite(rc);
    cursor->name = query.BlobAt(0);
    cursor->fold = query.BlobAt(1);
    return kOk;
  };
  return EnumName(key, index, name, size, &RegistryCache::OfHandle::subkeys, next, false);
}

long KeyEnumValue(RegKey key, uint32_t index, char *name, uint32_t *size) {
  auto next = [](Registry &registry, int64_t id, uint32_t index, bool follows, Cursor *cursor) -> long {
    Statement query(registry, follows ? kValueAfter : kValueAt);
    query.Int(id).Int(follows ? cursor->id : index);
    int rc = query.Step();
    if (rc == SQLITE_DONE)
      return kNoMoreItems;
    if (rc != SQLITE_ROW)
      return FromSqlite(rc);
    cursor->name = query.BlobAt(0);
    cursor->id = query.IntAt(1);
    return kOk;
  };
  return EnumName(key, index, name, size, &RegistryCache::OfHandle::values, next, true);
}

long KeyListValues(RegKey key, ValueVisit visit, void *context) {
  if (!visit)
    return kInvalidParameter;
  // The rows are read whole before any is handed on: visit runs outside the
  // call's transaction and lock. The rows of the last listing are written
  // over, so that a walk allocates little per key; a listing that visit
  // starts has rows of its own.
  struct Row {
    std::string name;
    uint32_t type;
    std::string data;
  };
  thread_local std::vector<Row> spare;
  std::vector<Row> rows = std::move(spare);
  size_t count = 0;
  const long rc = OnKey(key, false, kRead, kEpochUnused, [&](CallKey &live) -> long {
    Statement query(live.registry, kValueList);
    int src = query.Int(live.id).Step();
    for (; src == SQLITE_ROW; src = query.Step(), ++count) {
      if (count == rows.size())
        rows.emplace_back();
      Row &row = rows[count];
      const auto blob = [&](int column, std::string *out) {
        const void *bytes = query.BlobData(column);
        out->assign(bytes ? static_cast<const char *>(bytes) : "", bytes ? query.BlobSize(column) : 0);
      };
      blob(0, &row.name);
      row.type = static_cast<uint32_t>(query.IntAt(1));
      blob(2, &row.data);
    }
    if (src != SQLITE_DONE)
      return FromSqlite(src);
    return live.txn.Commit();
  });
  long result = rc;
  for (size_t i = 0; result == kOk && i < count; ++i)
    result = visit(context, rows[i].name.c_str(), static_cast<uint32_t>(rows[i].name.size()), rows[i].type,
                   rows[i].data.data(), static_cast<uint32_t>(rows[i].data.size()));
  spare = std::move(rows);
  return result;
}

long KeyQueryInfo(RegKey key, uint32_t *subkeys, uint32_t *maxSubkeyLen, uint32_t *values,
                  uint32_t *maxValueNameLen) {
  return OnKey(key, false, kRead, kEpochUnused, [&](CallKey &live) -> long {
    int64_t counts[4] = {};
    // A count nobody asked for is not looked up, nor a longest name.
    bool counted[2] = {subkeys || maxSubkeyLen, values || maxValueNameLen};
    // Inside a unit the subkeys are listed once: the walk that asks for
    // their number goes on to read their names and open them.
    if (counted[0] && live.handle && live.registry.cache.InUnit() &&
        live.registry.cache.On(RegistryCache::kList)) {
      const bool listed = Listed(live.registry, live.handle);
      if (!listed)
        if (long rc = ListSubkeys(live.registry, live.id, live.handle); rc != kOk)
          return rc;
      const SubkeyList &list = live.handle->cached.list;
      counts[0] = static_cast<int64_t>(list.entries.size());
      counts[1] = static_cast<int64_t>(list.longest);
      counted[0] = false;
      if constexpr (RegistryCache::kChecking) {
        RegistryCache::Recheck recheck(live.registry.cache);
        Statement info(live.registry, kSubkeyInfo);
        if (listed && (info.Int(live.id).Step() != SQLITE_ROW || info.IntAt(0) != counts[0] ||
                       info.IntAt(1) != counts[1]))
          RegistryCache::Mismatch("the number of subkeys or the longest name of a kept list");
      }
    }
    const Sql query[2] = {maxSubkeyLen ? kSubkeyInfo : kSubkeyCount,
                          maxValueNameLen ? kValueInfo : kValueCount};
    for (int i = 0; i < 2; ++i) {
      if (!counted[i])
        continue;
      Statement info(live.registry, query[i]);
      int src = info.Int(live.id).Step();
      if (src != SQLITE_ROW)
        return FromSqlite(src);
      counts[2 * i] = info.IntAt(0);
      counts[2 * i + 1] = info.IntAt(1);
    }
    if (long rc = live.txn.Commit(); rc != kOk)
      return rc;
    uint32_t *out[4] = {subkeys, maxSubkeyLen, values, maxValueNameLen};
    for (int i = 0; i < 4; ++i)
      if (out[i])
        *out[i] = static_cast<uint32_t>(counts[i]);
    return kOk;
  });
}

long KeyDeleteValue(RegKey key, const char *name) {
  if (!name)
    name = "";
  return OnKey(key, false, kWrite, kEpochUnused, [&](CallKey &live) -> long {
    long rc = Statement(live.registry, kDeleteValue).Int(live.id).Blob(Fold(name, std::strlen(name))).Run();
    if (rc != kOk)
      return rc;
    if (sqlite3_changes(live.registry.db) == 0)
      return kNotFound;
    if ((rc = Touch(live.registry, live.id)) != kOk)
      return rc;
    return live.txn.Commit();
  });
}

long KeyDeleteSubkey(RegKey key, const char *path) {
  if (!path)
    return kInvalidParameter;
  if (long rc = CheckPathLength(path); rc != kOk)
    return rc;
  return OnKey(key, true, kWrite, kEpochUnused, [&](CallKey &live) -> long {
    Registry &registry = live.registry;
    Walked walked;
    walked.parent = live.parent;
    long rc = Walk(registry, live.id, path, nullptr, &walked);
    if (rc != kOk)
      return rc;
    if (walked.key == kHiveId)
      return kAccessDenied;
    Statement children(registry, kHasSubkey);
    int src = children.Int(walked.key).Step();
    if (src == SQLITE_ROW)
      return kAccessDenied;
    if (src != SQLITE_DONE)
      return FromSqlite(src);
    if ((rc = Statement(registry, kDeleteValuesOf).Int(walked.key).Run()) != kOk ||
        (rc = Statement(registry, kDeleteKey).Int(walked.key).Run()) != kOk ||
        (rc = Touch(registry, walked.parent)) != kOk)
      return rc;
    registry.cache.KeysMayHaveGone();
    return live.txn.Commit();
  });
}

long KeyClose(RegKey key) {
  try {
    Registry &registry = State();
    std::lock_guard<std::recursive_mutex> hold(registry.mutex);
    auto *handle = reinterpret_cast<Handle *>(key);
    HandlePool &pool = Handles();
    if (!key || !pool.made.count(handle) || !handle->open)
      return kInvalidHandle;
    handle->open = false;
    pool.closed.push_back(handle);  // room was made for it when it was made
    return kOk;
  } catch (...) {
    return kInvalidHandle;
  }
}

}  // namespace plat::impl

namespace plat::posix {

void ForgetKeysTakenBack(Registry &registry) {
  const int64_t first = registry.cache.FirstNewId();
  if (first == INT64_MAX)
    return;
  for (impl::Handle *handle : impl::Handles().made) {
    if (handle->open && handle->key >= first) {
      handle->key = 0;  // no key's row: every call on it finds the key deleted
      handle->cached.Forget();
    }
  }
}

}  // namespace plat::posix
