// Registry service on posix: the current user's hive as an SQLite database,
// behaving as Windows' registry of HKEY_CURRENT_USER does.
//
// Tables: keys(id, parent, name, fold, epoch) and vals(id, key, name, fold,
// type, data). Row 1 of keys is the hive itself. A name is kept as created; its
// fold (see Fold below) is what lookups and the subkey order use. Row ids are
// never reused (AUTOINCREMENT), so a handle on a deleted key stays dead even
// when a key of the same name is made again. Values are listed by row id,
// which is creation order; overwriting a value keeps its row. A key's epoch
// grows whenever one of its subkeys or values goes or a subkey comes (a new
// value comes last and moves no entry before it). Enumeration on a handle
// continues from the last entry it returned while the epoch is unchanged, so
// consecutive indexes cost one index step each instead of a scan; otherwise
// it counts from the start.
//
// One connection per process, opened lazily and guarded by one mutex; every
// call is one transaction (BEGIN IMMEDIATE when it may write).
#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>

#include "platform/codepage.h"
#include "platform/impl.h"
#include "platform/posix/codepage_unicode.h"
#include "platform/posix/registry_file.h"

namespace plat::impl {
namespace {

// Windows errors this service returns besides those of registry.h.
constexpr long kDiskFull = 112;          // ERROR_DISK_FULL
constexpr long kBusy = 170;              // ERROR_BUSY: another process held the file too long
constexpr long kCantOpen = 1011;         // ERROR_CANTOPEN
constexpr long kRegistryCorrupt = 1015;  // ERROR_REGISTRY_CORRUPT
constexpr long kRegistryIo = 1016;       // ERROR_REGISTRY_IO_FAILED

// Limits as Wine's registry applies them, in characters.
constexpr size_t kMaxPathChars = 260;     // a relative path; longer: kMoreData
constexpr size_t kMaxKeyNameChars = 256;  // one key name; longer: kInvalidParameter
constexpr size_t kMaxValueNameChars = 16383;
constexpr int64_t kHiveId = 1;
constexpr int kBusyTimeoutMs = 10000;

// ---- Names -----------------------------------------------------------------
//
// Names compare as Windows compares ANSI names: each character becomes its
// code point, upper-cased, and names compare code point by code point. A
// name's fold is that sequence, two bytes per character, big-endian, so equal
// folds mean equal names and folds compared as blobs give Windows' subkey
// order ("aa" before "_x").
// Each character's code point comes from the code-page service: a 1252
// character or a single byte of 932 as Unicode has it, upper-cased; a
// double-byte character of 932 compares as itself, ordered by its two bytes.

// Calls emit(weight) for each character of text[0, length).
template <typename Emit>
void ForEachChar(const char *text, size_t length, Emit emit) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  for (size_t i = 0; i < length; ++i) {
    if (plat::IsLeadByte(bytes[i]) && i + 1 < length) {
      emit(static_cast<uint16_t>(bytes[i] << 8 | bytes[i + 1]));
      ++i;
    } else {
      emit(plat::posix::UpperCodePoint(bytes[i]));
    }
  }
}

std::string Fold(const char *name, size_t length) {
  std::string fold;
  fold.reserve(length * 2);
  ForEachChar(name, length, [&](uint16_t c) {
    fold.push_back(static_cast<char>(c >> 8));
    fold.push_back(static_cast<char>(c & 0xFF));
  });
  return fold;
}

size_t CharCount(const char *text, size_t length) {
  size_t count = 0;
  ForEachChar(text, length, [&](uint16_t) { ++count; });
  return count;
}

// ---- Database --------------------------------------------------------------

enum Sql {
  kBeginRead,
  kBeginWrite,
  kCommit,
  kRollback,
  kKeyRow,
  kFindSubkey,
  kInsertKey,
  kTouchKey,
  kHasSubkey,
  kDeleteValuesOf,
  kDeleteKey,
  kFindValue,
  kSetValue,
  kDeleteValue,
  kKeyAt,
  kKeyAfter,
  kValueAt,
  kValueAfter,
  kSubkeyInfo,
  kValueInfo,
  kSqlCount
};

const char *const kSqlText[kSqlCount] = {
    "BEGIN",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SELECT parent, epoch FROM keys WHERE id = ?1",
    "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2",
    "INSERT INTO keys(parent, name, fold) VALUES (?1, ?2, ?3)",
    "UPDATE keys SET epoch = epoch + 1 WHERE id = ?1",
    "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1",
    "DELETE FROM vals WHERE key = ?1",
    "DELETE FROM keys WHERE id = ?1",
    "SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2",
    ("INSERT INTO vals(key, name, fold, type, data) VALUES (?1, ?2, ?3, ?4, ?5) "
     "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data"),
    "DELETE FROM vals WHERE key = ?1 AND fold = ?2",
    "SELECT name, fold FROM keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2",
    "SELECT name, fold FROM keys WHERE parent = ?1 AND fold > ?2 ORDER BY fold LIMIT 1",
    "SELECT name, id FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2",
    "SELECT name, id FROM vals WHERE key = ?1 AND id > ?2 ORDER BY id LIMIT 1",
    "SELECT count(*), coalesce(max(length(name)), 0) FROM keys WHERE parent = ?1",
    "SELECT count(*), coalesce(max(length(name)), 0) FROM vals WHERE key = ?1",
};

const char kSchema[] =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  parent INTEGER NOT NULL,"
    "  name BLOB NOT NULL,"
    "  fold BLOB NOT NULL,"
    "  epoch INTEGER NOT NULL DEFAULT 0);"
    "CREATE UNIQUE INDEX IF NOT EXISTS keys_by_name ON keys(parent, fold);"
    "CREATE TABLE IF NOT EXISTS vals("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  key INTEGER NOT NULL,"
    "  name BLOB NOT NULL,"
    "  fold BLOB NOT NULL,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS vals_by_name ON vals(key, fold);"
    // The row id follows the key in this index: a key's values in creation order.
    "CREATE INDEX IF NOT EXISTS vals_in_order ON vals(key);"
    "INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES (1, 0, x'', x'');"
    "PRAGMA user_version = 1;"
    "COMMIT;";

long FromSqlite(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_OK:
      return kOk;
    case SQLITE_NOMEM:
      return kOutOfMemory;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kBusy;
    case SQLITE_FULL:
      return kDiskFull;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
      return kAccessDenied;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return kRegistryCorrupt;
    case SQLITE_CANTOPEN:
      return kCantOpen;
    default:
      return kRegistryIo;
  }
}

// Where an enumeration on a handle stopped: the entry at index, as of epoch.
struct Cursor {
  bool valid = false;
  uint32_t index = 0;
  int64_t epoch = 0;
  std::string name;
  std::string fold;  // subkeys: the entry's fold
  int64_t id = 0;    // values: the entry's row id
};

struct Handle {
  int64_t key = 0;
  uint64_t generation = 0;  // of the connection that opened it
  Cursor subkeys;
  Cursor values;
};

struct Registry {
  std::mutex mutex;
  sqlite3 *db = nullptr;
  pid_t owner = 0;  // the process that opened db
  uint64_t generation = 1;
  sqlite3_stmt *statements[kSqlCount] = {};
  std::unordered_set<Handle *> handles;

  int Prepare(Sql which, sqlite3_stmt **stmt) {
    if (!statements[which]) {
      int rc =
          sqlite3_prepare_v3(db, kSqlText[which], -1, SQLITE_PREPARE_PERSISTENT, &statements[which], nullptr);
      if (rc != SQLITE_OK)
        return rc;
    }
    *stmt = statements[which];
    return SQLITE_OK;
  }

  void Close() {
    for (sqlite3_stmt *&stmt : statements) {
      if (stmt && owner == getpid())
        sqlite3_finalize(stmt);
      stmt = nullptr;
    }
    // A connection inherited through fork belongs to the parent: this process
    // leaves it alone and opens its own.
    if (db && owner == getpid())
      sqlite3_close_v2(db);
    db = nullptr;
  }
};

Registry &State() {
  static Registry *registry = new Registry;  // never destroyed: usable until exit
  return *registry;
}

// One statement in use: binds, steps, and is reset when it goes.
class Statement {
 public:
  Statement(Registry &registry, Sql which) { rc_ = registry.Prepare(which, &stmt_); }
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;
  ~Statement() {
    if (stmt_) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }

  Statement &Int(int64_t value) {
    if (rc_ == SQLITE_OK)
      rc_ = sqlite3_bind_int64(stmt_, ++bound_, value);
    return *this;
  }
  Statement &Blob(const void *data, size_t size) {
    if (rc_ != SQLITE_OK)
      return *this;
    ++bound_;
    if (size > static_cast<size_t>(INT_MAX))
      rc_ = SQLITE_TOOBIG;
    else if (size == 0)
      rc_ = sqlite3_bind_zeroblob(stmt_, bound_, 0);
    else
      rc_ = sqlite3_bind_blob(stmt_, bound_, data, static_cast<int>(size), SQLITE_TRANSIENT);
    return *this;
  }
  Statement &Blob(const std::string &value) { return Blob(value.data(), value.size()); }

  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step() { return rc_ == SQLITE_OK ? sqlite3_step(stmt_) : rc_; }
  // Runs a statement that returns no rows: a Windows error.
  long Run() {
    int rc = Step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? kOk : FromSqlite(rc);
  }

  int64_t IntAt(int column) { return sqlite3_column_int64(stmt_, column); }
  std::string BlobAt(int column) {
    const void *data = sqlite3_column_blob(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    return data && size > 0 ? std::string(static_cast<const char *>(data), static_cast<size_t>(size))
                            : std::string();
  }

 private:
  sqlite3_stmt *stmt_ = nullptr;
  int rc_ = SQLITE_OK;
  int bound_ = 0;
};

// One call's transaction; rolled back unless committed.
class Transaction {
 public:
  Transaction(Registry &registry, bool write) : registry_(registry) {
    begun_ = Statement(registry, write ? kBeginWrite : kBeginRead).Run();
  }
  Transaction(const Transaction &) = delete;
  Transaction &operator=(const Transaction &) = delete;
  ~Transaction() {
    if (begun_ == kOk && !committed_ && !sqlite3_get_autocommit(registry_.db))
      Statement(registry_, kRollback).Run();
  }
  long Begun() const { return begun_; }
  long Commit() {
    long rc = Statement(registry_, kCommit).Run();
    committed_ = rc == kOk;
    return rc;
  }

 private:
  Registry &registry_;
  long begun_;
  bool committed_ = false;
};

long FromErrno(int error) {
  return error == EACCES || error == EPERM || error == EROFS ? kAccessDenied : kCantOpen;
}

// Creates the missing directories above file, each with mode 0700.
long MakeParents(const std::string &file) {
  for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
    std::string dir = file.substr(0, slash);
    if (mkdir(dir.c_str(), 0700) == 0) {
      if (chmod(dir.c_str(), 0700) != 0)  // exactly 0700, whatever the umask
        return FromErrno(errno);
    } else if (errno != EEXIST) {
      return FromErrno(errno);
    }
  }
  return kOk;
}

// The user's own file: made here, mode 0600, before SQLite opens it (SQLite
// gives its -wal and -shm files the same mode).
long MakeFile(const std::string &path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return errno == EEXIST ? kOk : FromErrno(errno);
  long rc = fchmod(fd, 0600) == 0 ? kOk : FromErrno(errno);
  close(fd);
  return rc;
}

long OpenDatabase(Registry &registry) {
  if (registry.db && registry.owner == getpid())
    return kOk;
  registry.Close();
  std::string path = plat::posix::RegistryPath();
  if (path.empty())
    return kCantOpen;
  long rc = MakeParents(path);
  if (rc == kOk)
    rc = MakeFile(path);
  if (rc != kOk)
    return rc;

  sqlite3 *db = nullptr;
  int src = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (src == SQLITE_OK)
    src = sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // WAL: readers and one writer of other processes proceed together. With WAL,
  // synchronous=NORMAL writes each commit to the log before the call returns
  // and syncs only at checkpoints: a finished call survives the process being
  // killed at any instant (the data is in the kernel's hands), and the file
  // stays consistent; only a power cut can lose the last calls, as with
  // Windows' own lazily flushed hives. FULL would add an fsync per call.
  if (src == SQLITE_OK)
    src = sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr,
                       nullptr);
  int version = 0;
  if (src == SQLITE_OK)
    src = sqlite3_exec(
        db, "PRAGMA user_version",
        [](void *out, int, char **values, char **) {
          *static_cast<int *>(out) = values[0] ? std::atoi(values[0]) : 0;
          return 0;
        },
        &version, nullptr);
  if (src == SQLITE_OK && version != 1) {
    src = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    if (src != SQLITE_OK && !sqlite3_get_autocommit(db))
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  if (src != SQLITE_OK) {
    sqlite3_close_v2(db);
    return FromSqlite(src);
  }
  registry.db = db;
  registry.owner = getpid();
  return kOk;
}

// Runs body(registry) under the lock with the database open. No exception
// leaves a registry call.
template <typename Body>
long Locked(Body body) {
  try {
    Registry &registry = State();
    std::lock_guard<std::mutex> hold(registry.mutex);
    long rc = OpenDatabase(registry);
    return rc == kOk ? body(registry) : rc;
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
  if (!key || !registry.handles.count(handle) || handle->generation != registry.generation)
    return nullptr;
  return handle;
}

// The key row that key names (nullptr: the hive, where allowed).
long KeyOf(Registry &registry, RegKey key, bool hiveAllowed, int64_t *id, Handle **handle = nullptr) {
  if (!key && hiveAllowed) {
    *id = kHiveId;
    if (handle)
      *handle = nullptr;
    return kOk;
  }
  Handle *found = Find(registry, key);
  if (!found)
    return kInvalidHandle;
  *id = found->key;
  if (handle)
    *handle = found;
  return kOk;
}

// Within a transaction: kKeyDeleted unless the key still exists; its epoch.
long Alive(Registry &registry, int64_t id, int64_t *epoch = nullptr, int64_t *parent = nullptr) {
  Statement row(registry, kKeyRow);
  int rc = row.Int(id).Step();
  if (rc == SQLITE_DONE)
    return kKeyDeleted;
  if (rc != SQLITE_ROW)
    return FromSqlite(rc);
  if (parent)
    *parent = row.IntAt(0);
  if (epoch)
    *epoch = row.IntAt(1);
  return kOk;
}

long Touch(Registry &registry, int64_t id) {
  return Statement(registry, kTouchKey).Int(id).Run();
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
  bool created = false;  // the last name was made by this walk
  bool wrote = false;    // some key was made
};

// Follows path from the key from, one indexed lookup per name; creates what is
// missing when create is set. Empty names (doubled or trailing backslashes)
// are skipped; a name too long fails with what was made before it kept, as
// Wine does.
long Walk(Registry &registry, int64_t from, const char *path, bool create, Walked *out) {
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
    const char *end = std::strchr(p, '\\');
    if (!end)
      end = p + std::strlen(p);
    size_t length = static_cast<size_t>(end - p);
    if (CharCount(p, length) > kMaxKeyNameChars)
      return kInvalidParameter;
    std::string fold = Fold(p, length);
    Statement find(registry, kFindSubkey);
    int rc = find.Int(out->key).Blob(fold).Step();
    out->parent = out->key;
    out->created = false;
    if (rc == SQLITE_ROW) {
      out->key = find.IntAt(0);
    } else if (rc != SQLITE_DONE) {
      return FromSqlite(rc);
    } else if (!create) {
      return kNotFound;
    } else {
      long made = Statement(registry, kInsertKey).Int(out->key).Blob(p, length).Blob(fold).Run();
      if (made == kOk)
        made = Touch(registry, out->key);
      if (made != kOk)
        return made;
      out->key = sqlite3_last_insert_rowid(registry.db);
      out->created = true;
      out->wrote = true;
    }
    p = end;
  }
  return kOk;
}

long NewHandle(Registry &registry, int64_t id, RegKey *key) {
  std::unique_ptr<Handle> handle(new (std::nothrow) Handle);
  if (!handle)
    return kOutOfMemory;
  handle->key = id;
  handle->generation = registry.generation;
  registry.handles.insert(handle.get());
  *key = reinterpret_cast<RegKey>(handle.release());
  return kOk;
}

long SetValue(RegKey key, const char *name, uint32_t type, const void *data, size_t size) {
  if (!name)
    name = "";
  size_t nameLength = std::strlen(name);
  return Locked([&](Registry &registry) -> long {
    if (CharCount(name, nameLength) > kMaxValueNameChars)
      return kInvalidParameter;
    int64_t id = 0;
    long rc = KeyOf(registry, key, false, &id);
    if (rc != kOk)
      return rc;
    Transaction txn(registry, true);
    if ((rc = txn.Begun()) != kOk || (rc = Alive(registry, id)) != kOk)
      return rc;
    rc = Statement(registry, kSetValue)
             .Int(id)
             .Blob(name, nameLength)
             .Blob(Fold(name, nameLength))
             .Int(type)
             .Blob(data, size)
             .Run();
    // No epoch step: a new value comes last, so the entries before it keep
    // their indexes, and an overwritten one keeps its place.
    return rc == kOk ? txn.Commit() : rc;
  });
}

// Shared by KeyEnumSubkey and KeyEnumValue: the name at index, continuing from
// the handle's cursor when it is current.
template <typename Next>
long EnumName(RegKey key, uint32_t index, char *name, uint32_t *size, Cursor Handle::*which, Next next,
              bool truncates) {
  if (!name || !size)
    return kInvalidParameter;
  return Locked([&](Registry &registry) -> long {
    int64_t id = 0;
    Handle *handle = nullptr;
    long rc = KeyOf(registry, key, false, &id, &handle);
    if (rc != kOk)
      return rc;
    Transaction txn(registry, false);
    int64_t epoch = 0;
    if ((rc = txn.Begun()) != kOk || (rc = Alive(registry, id, &epoch)) != kOk)
      return rc;
    Cursor &cursor = handle->*which;
    bool current = cursor.valid && cursor.epoch == epoch;
    if (!(current && cursor.index == index)) {
      cursor.valid = false;
      rc = next(registry, id, index, current && index == cursor.index + 1, &cursor);
      if (rc != kOk)
        return rc;
      cursor.valid = true;
      cursor.index = index;
      cursor.epoch = epoch;
    }
    if ((rc = txn.Commit()) != kOk)
      return rc;
    const std::string &found = cursor.name;
    if (found.size() >= *size) {
      // Wine leaves *size as it was; for values it fills the buffer with as
      // much of the name as fits.
      if (truncates && *size > 0) {
        std::memcpy(name, found.data(), *size - 1);
        name[*size - 1] = '\0';
      }
      return kMoreData;
    }
    std::memcpy(name, found.data(), found.size());
    name[found.size()] = '\0';
    *size = static_cast<uint32_t>(found.size());
    return kOk;
  });
}

}  // namespace

long KeyOpen(RegKey parent, const char *path, RegKey *key) {
  if (!key)
    return kInvalidParameter;
  *key = nullptr;
  return Locked([&](Registry &registry) -> long {
    int64_t from = 0;
    long rc = CheckPathLength(path);
    if (rc != kOk || (rc = KeyOf(registry, parent, true, &from)) != kOk)
      return rc;
    Transaction txn(registry, false);
    Walked walked;
    if ((rc = txn.Begun()) != kOk || (rc = Alive(registry, from)) != kOk ||
        (rc = Walk(registry, from, path, false, &walked)) != kOk || (rc = txn.Commit()) != kOk)
      return rc;
    return NewHandle(registry, walked.key, key);
  });
}

long KeyCreate(RegKey parent, const char *path, RegKey *key, bool *created) {
  if (!key)
    return kInvalidParameter;
  *key = nullptr;
  if (created)
    *created = false;
  return Locked([&](Registry &registry) -> long {
    int64_t from = 0;
    long rc = CheckPathLength(path);
    if (rc != kOk || (rc = KeyOf(registry, parent, true, &from)) != kOk)
      return rc;
    Transaction txn(registry, true);
    if ((rc = txn.Begun()) != kOk || (rc = Alive(registry, from)) != kOk)
      return rc;
    Walked walked;
    rc = Walk(registry, from, path, true, &walked);
    if (rc == kInvalidParameter && walked.wrote) {  // the parents made stay
      long committed = txn.Commit();
      return committed == kOk ? rc : committed;
    }
    if (rc != kOk || (rc = txn.Commit()) != kOk)
      return rc;
    rc = NewHandle(registry, walked.key, key);
    if (rc == kOk && created)
      *created = walked.created;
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
  return Locked([&](Registry &registry) -> long {
    int64_t id = 0;
    long rc = KeyOf(registry, key, false, &id);
    if (rc != kOk)
      return rc;
    Transaction txn(registry, false);
    if ((rc = txn.Begun()) != kOk || (rc = Alive(registry, id)) != kOk)
      return rc;
    uint32_t valueType = 0;
    std::string stored;
    {
      Statement find(registry, kFindValue);
      int src = find.Int(id).Blob(Fold(name, std::strlen(name))).Step();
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
    if ((rc = txn.Commit()) != kOk)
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
  return EnumName(key, index, name, size, &Handle::subkeys, next, false);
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
  return EnumName(key, index, name, size, &Handle::values, next, true);
}

long KeyQueryInfo(RegKey key, uint32_t *subkeys, uint32_t *maxSubkeyLen, uint32_t *values,
                  uint32_t *maxValueNameLen) {
  return Locked([&](Registry &registry) -> long {
    int64_t id = 0;
    long rc = KeyOf(registry, key, false, &id);
    if (rc != kOk)
      return rc;
    Transaction txn(registry, false);
    if ((rc = txn.Begun()) != kOk || (rc = Alive(registry, id)) != kOk)
      return rc;
    int64_t counts[4] = {};
    for (int i = 0; i < 2; ++i) {
      Statement info(registry, i == 0 ? kSubkeyInfo : kValueInfo);
      int src = info.Int(id).Step();
      if (src != SQLITE_ROW)
        return FromSqlite(src);
      counts[2 * i] = info.IntAt(0);
      counts[2 * i + 1] = info.IntAt(1);
    }
    if ((rc = txn.Commit()) != kOk)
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
  return Locked([&](Registry &registry) -> long {
    int64_t id = 0;
    long rc = KeyOf(registry, key, false, &id);
    if (rc != kOk)
      return rc;
    Transaction txn(registry, true);
    if ((rc = txn.Begun()) != kOk || (rc = Alive(registry, id)) != kOk)
      return rc;
    rc = Statement(registry, kDeleteValue).Int(id).Blob(Fold(name, std::strlen(name))).Run();
    if (rc != kOk)
      return rc;
    if (sqlite3_changes(registry.db) == 0)
      return kNotFound;
    if ((rc = Touch(registry, id)) != kOk)
      return rc;
    return txn.Commit();
  });
}

long KeyDeleteSubkey(RegKey key, const char *path) {
  if (!path)
    return kInvalidParameter;
  return Locked([&](Registry &registry) -> long {
    int64_t from = 0;
    long rc = CheckPathLength(path);
    if (rc != kOk || (rc = KeyOf(registry, key, true, &from)) != kOk)
      return rc;
    Transaction txn(registry, true);
    Walked walked;
    if ((rc = txn.Begun()) != kOk || (rc = Alive(registry, from, nullptr, &walked.parent)) != kOk ||
        (rc = Walk(registry, from, path, false, &walked)) != kOk)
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
    return txn.Commit();
  });
}

long KeyClose(RegKey key) {
  try {
    Registry &registry = State();
    std::lock_guard<std::mutex> hold(registry.mutex);
    auto *handle = reinterpret_cast<Handle *>(key);
    if (!key || !registry.handles.erase(handle))
      return kInvalidHandle;
    delete handle;
    return kOk;
  } catch (...) {
    return kInvalidHandle;
  }
}

}  // namespace plat::impl

namespace plat::posix {

std::string RegistryPath() {
  const char *file = std::getenv("VELKOR_REGISTRY");
  if (file && *file)
    return file;
  const char *config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/')  // a relative value is ignored, as the XDG rules say
    return std::string(config) + "/velkor/registry.db";
  const char *home = std::getenv("HOME");
  std::string dir = home && *home ? home : "";
  if (dir.empty()) {
    struct passwd entry {};
    struct passwd *found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
      dir = found->pw_dir;
  }
  if (dir.empty())
    return "";
  return dir + "/.config/velkor/registry.db";
}

void ReopenRegistry() {
  try {
    plat::impl::Registry &registry = plat::impl::State();
    std::lock_guard<std::mutex> hold(registry.mutex);
    registry.Close();
    ++registry.generation;
  } catch (...) {
  }
}

}  // namespace plat::posix
