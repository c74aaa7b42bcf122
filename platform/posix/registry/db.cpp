// The posix registry's database: statements, schema, opening and closing.
#include "platform/posix/registry/db.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "platform/posix/registry/errors.h"
#include "platform/posix/registry/file.h"
#include "platform/posix/registry/names.h"

namespace plat::posix {
namespace {

constexpr int kBusyTimeoutMs = 10000;
// As large as the log grows between SQLite's own checkpoints (1000 pages).
constexpr long kWalSizeLimit = 4L << 20;
constexpr size_t kMaxKeyNameChars = 256;  // as the registry calls allow one key name

// Each statement's text, in the order of enum Sql: both come from sql.inc.
const char *const kSqlText[] = {
#define VELKOR_SQL(name, text) text,
#include "platform/posix/registry/sql.inc"
#undef VELKOR_SQL
};

constexpr int kSchemaVersion = 2;

// The keys and values, as version 1 made them.
const char kTables[] =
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
    "CREATE INDEX IF NOT EXISTS vals_in_order ON vals(key);";

// Version 2 adds the table meta, whose row fold_code_page records the mark
// of the rule every fold in the file was made by (FoldMark of its code page).
const char kMetaTable[] =
    "CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;";

// The rest of an upgrade, after the tables. A file of version 1 kept no
// record of its folds' code page: they were made under whatever page each
// writer had, possibly several, so the upgrade leaves the record missing,
// which makes the opening fold every name again.
const char kUpgradeRows[] =
    "INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES (1, 0, x'', x'');"
    "DELETE FROM meta WHERE name = 'fold_code_page';"
    "PRAGMA user_version = 2;";

// Folds every name again under the code page now in use, in the opening's
// write transaction. Each fold first becomes its row's negated id, which no
// fold equals, so that the unique indexes can fail only where two sibling
// names fold alike at the end. Keys' epochs step, for the order of their
// subkeys may change: every enumeration in progress, in this process or
// another, counts again from the start.
const char kRefold[] =
    "UPDATE keys SET fold = -id;"
    "UPDATE vals SET fold = -id;"
    "UPDATE keys SET fold = name_fold(name), epoch = epoch + 1;"
    "UPDATE vals SET fold = name_fold(name);";

// name_fold(name): the fold of a name under the code page in use.
void NameFold(sqlite3_context *context, int, sqlite3_value **args) {
  try {
    const char *name = static_cast<const char *>(sqlite3_value_blob(args[0]));
    int size = sqlite3_value_bytes(args[0]);
    std::string fold = name && size > 0 ? Fold(name, static_cast<size_t>(size)) : std::string();
    if (fold.empty())
      sqlite3_result_zeroblob(context, 0);
    else
      sqlite3_result_blob(context, fold.data(), static_cast<int>(fold.size()), SQLITE_TRANSIENT);
  } catch (...) {
    sqlite3_result_error_nomem(context);
  }
}

// Whether name[0, length) holds a backslash that is a character of its own
// in the code page in use (the second byte of a double-byte character is
// none).
bool HasSeparator(const char *name, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (name[i] == '\\')
      return true;
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80 && plat::IsLeadByte(c))  // ASCII is never a lead byte
      ++i;
  }
  return false;
}

// usable_name(name): whether name is one a key of the registry can have:
// not empty, no backslash character or NUL byte, at most kMaxKeyNameChars
// characters. (A name whose last lead byte lacks its trail stays: the code
// page's routines take the terminator for it, and names made under another
// code page must stay reachable.)
void UsableName(sqlite3_context *context, int, sqlite3_value **args) {
  const char *name = static_cast<const char *>(sqlite3_value_blob(args[0]));
  const int size = sqlite3_value_bytes(args[0]);
  const size_t length = size > 0 ? static_cast<size_t>(size) : 0;
  const bool usable = name && length > 0 && !std::memchr(name, '\0', length) && !HasSeparator(name, length) &&
                      CharCount(name, length) <= kMaxKeyNameChars;
  sqlite3_result_int(context, usable);
}

// Runs sql on db, SQLite's result.
int Exec(sqlite3 *db, const char *sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Puts db in WAL mode. Switching a new file takes its lock without the busy
// handler, so processes making their first call on it at once wait here as
// for any other writer, as long.
int SwitchToWal(sqlite3 *db) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    const int rc = Exec(db, "PRAGMA journal_mode = WAL;");
    if ((rc & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline)
      return rc;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A new file, before it is at the registry's path: in WAL mode, the one
// change to it that writes a journal of its own.
long PrepareNewFile(const std::string &path) {
  sqlite3 *db = nullptr;
  int rc = sqlite3_open_v2(ResolvedPath(path).c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (rc == SQLITE_OK)
    rc = Exec(db, "PRAGMA journal_mode = WAL;");
  sqlite3_close_v2(db);
  return FromSqlite(rc);
}

// Makes the tables a file of version holds (none for 0), where missing.
int MakeTables(sqlite3 *db, int version) {
  int rc = version >= 1 ? Exec(db, kTables) : SQLITE_OK;
  if (rc == SQLITE_OK && version >= 2)
    rc = Exec(db, kMetaTable);
  return rc;
}

// The number a pragma such as "PRAGMA user_version" gives.
int ReadPragma(sqlite3 *db, const char *pragma, int *value) {
  *value = 0;
  return sqlite3_exec(
      db, pragma,
      [](void *out, int, char **values, char **) {
        *static_cast<int *>(out) = values[0] ? std::atoi(values[0]) : 0;
        return 0;
      },
      value, nullptr);
}

// Every object of db's schema, as its type, name, table and SQL, in one order.
int SchemaObjects(sqlite3 *db, std::vector<std::string> *objects) {
  objects->clear();
  return sqlite3_exec(
      db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name",
      [](void *out, int columns, char **values, char **) {
        std::string object;
        for (int i = 0; i < columns; ++i)
          object.append(values[i] ? values[i] : "<null>").push_back('\n');
        static_cast<std::vector<std::string> *>(out)->push_back(std::move(object));
        return 0;
      },
      objects, nullptr);
}

// The schema objects of a file of version, as the library makes them.
int SchemaOfVersion(int version, std::vector<std::string> *objects) {
  sqlite3 *memory = nullptr;
  int rc = sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK)
    rc = MakeTables(memory, version);
  if (rc == SQLITE_OK)
    rc = SchemaObjects(memory, objects);
  sqlite3_close_v2(memory);
  return rc;
}

// Whose the file open on db is, from reading alone: the library's when it
// carries the mark, or, without one, when it holds nothing at all (a new
// file) or exactly the schema of one of the library's versions before the
// mark, whose user_version it has. A mark with a newer version is a file of
// a later library.
int ReadOwner(sqlite3 *db, FileVerdict *verdict) {
  *verdict = FileVerdict::kForeign;
  int id = 0, version = 0;
  int rc = ReadPragma(db, "PRAGMA application_id", &id);
  if (rc == SQLITE_OK)
    rc = ReadPragma(db, "PRAGMA user_version", &version);
  if ((rc & 0xFF) == SQLITE_NOTADB)
    return SQLITE_OK;  // no database at all
  if (rc != SQLITE_OK)
    return rc;
  if (id == kApplicationId) {
    *verdict = version > kSchemaVersion ? FileVerdict::kNewer : FileVerdict::kOurs;
    return SQLITE_OK;
  }
  if (id != 0 || version < 0 || version > kSchemaVersion)
    return SQLITE_OK;
  std::vector<std::string> found, expected;
  rc = SchemaObjects(db, &found);
  if (rc == SQLITE_OK)
    rc = SchemaOfVersion(version, &expected);
  if (rc == SQLITE_OK && found == expected)
    *verdict = FileVerdict::kOurs;
  return rc;
}

// Whose the file is, judged from one snapshot of it: another process may be
// making and marking it meanwhile.
int FileOwner(sqlite3 *db, FileVerdict *verdict) {
  int rc = Exec(db, "BEGIN");
  if (rc == SQLITE_OK)
    rc = ReadOwner(db, verdict);
  if (!sqlite3_get_autocommit(db))
    Exec(db, "COMMIT");
  return rc;
}

}  // namespace

// The file's schema version, its mark and its recorded code page (0: none).
int Registry::ReadState(int *version, int *id, int *recorded) {
  *recorded = 0;
  int rc = ReadPragma(db, "PRAGMA user_version", version);
  if (rc == SQLITE_OK)
    rc = ReadPragma(db, "PRAGMA application_id", id);
  if (rc != SQLITE_OK || *version != kSchemaVersion)
    return rc;
  Statement record(*this, kFoldPage);
  rc = record.Step();
  if (rc == SQLITE_ROW)
    *recorded = static_cast<int>(record.IntAt(0));
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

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

int Registry::Prepare(Sql which, sqlite3_stmt **stmt) {
  if (!statements[which]) {
    int rc =
        sqlite3_prepare_v3(db, kSqlText[which], -1, SQLITE_PREPARE_PERSISTENT, &statements[which], nullptr);
    if (rc != SQLITE_OK)
      return rc;
  }
  *stmt = statements[which];
  return SQLITE_OK;
}

void Registry::Close() {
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
  cache.Closed();
}

long BeginTransaction(Registry &registry, bool write) {
  long rc = Statement(registry, write ? kBeginWrite : kBeginRead).Run();
  if (rc != kOk)
    return rc;
  Statement record(registry, kFoldPage);
  const int src = record.Step();
  if (src != SQLITE_ROW && src != SQLITE_DONE)
    return FromSqlite(src);
  return src == SQLITE_DONE || record.IntAt(0) != registry.foldPage ? kFoldsChanged : kOk;
}

long Registry::Open(bool make) {
  // Inside a unit the connection stays as the unit found it: the unit's
  // beginning checked that this process opened it.
  if (db && callDepth > 0)
    return kOk;
  if (db && owner == getpid()) {
    if (StillAtPath(path, &identity))
      return foldPage == FoldMark(plat::CodePage()) ? kOk : AdoptCodePage();
    // Moved, replaced or cut short: nobody would see what is written to it.
    // Its journals go first, while the connection's own hold on them keeps
    // their numbers from being given to any other file.
    RemoveStaleJournals(path, identity);
    Close();
    ++generation;
  }
  Close();
  const std::string file = RegistryPath();
  if (file.empty())
    return kCantOpen;
  refusal.clear();
  FileIdentity found;
  long rc = MakeRegistryFile(file, make, PrepareNewFile, &refusal, &found);
  if (rc != kOk)
    return rc;

  sqlite3 *opened = nullptr;
  int src = sqlite3_open_v2(ResolvedPath(file).c_str(), &opened,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (src == SQLITE_OK)
    src = sqlite3_busy_timeout(opened, kBusyTimeoutMs);
  // Whose the file is, before anything is written to it: another program's
  // database, or a later library's, is left exactly as it is.
  FileVerdict verdict = FileVerdict::kOurs;
  if (src == SQLITE_OK)
    src = FileOwner(opened, &verdict);
  if (src == SQLITE_OK && verdict != FileVerdict::kOurs) {
    sqlite3_close_v2(opened);
    const bool newer = verdict == FileVerdict::kNewer;
    refusal = file + (newer ? ": made by a newer version of VELKOR" : ": not a VELKOR registry");
    return newer ? kNewerRegistry : kNotRegistry;
  }
  // WAL: readers and one writer of other processes proceed together. With WAL,
  // synchronous=NORMAL writes each commit to the log before the call returns
  // and syncs only at checkpoints: a finished call survives the process being
  // killed at any instant (the data is in the kernel's hands), and the file
  // stays consistent; only a power cut can lose the last calls, as with
  // Windows' own lazily flushed hives. FULL would add an fsync per call.
  if (src == SQLITE_OK)
    src = SwitchToWal(opened);
  // The log is truncated to kWalSizeLimit whenever it starts again from its
  // beginning after a checkpoint: one large unit, an import say, leaves no
  // large log behind it for the rest of a long run.
  // Statement journals in memory: inside a unit each call that writes more
  // than once is a savepoint, whose journal holds the pages it touched; on
  // disk, once one call had spilled it, every later call wrote its pages to
  // a temporary file.
  if (src == SQLITE_OK)
    src = Exec(opened,
               ("PRAGMA synchronous = NORMAL; PRAGMA temp_store = MEMORY; PRAGMA journal_size_limit = " +
                std::to_string(kWalSizeLimit) + ";")
                   .c_str());
  if (src == SQLITE_OK)
    src = sqlite3_create_function_v2(opened, "name_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                     NameFold, nullptr, nullptr, nullptr);
  if (src == SQLITE_OK)
    src = sqlite3_create_function_v2(opened, "usable_name", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                     UsableName, nullptr, nullptr, nullptr);
  if (src != SQLITE_OK) {
    sqlite3_close_v2(opened);
    return FromSqlite(src);
  }
  db = opened;
  ++opens;
  owner = getpid();
  foldPage = 0;
  path = file;
  identity = found;
  rc = AdoptCodePage();
  // The -wal and -shm the connection uses, now that it has read.
  if (rc == kOk && !StillAtPath(path, &identity)) {
    Close();
    rc = kBusy;
  }
  return rc;
}

long Registry::AdoptCodePage() {
  const int page = FoldMark(plat::CodePage());
  int version = 0, id = 0, recorded = 0;
  // Most openings find the file as it should be, and need no write lock.
  int src = ReadState(&version, &id, &recorded);
  if (src == SQLITE_OK && (version != kSchemaVersion || id != kApplicationId || recorded != page)) {
    src = Exec(db, "BEGIN IMMEDIATE");
    if (src == SQLITE_OK)
      src = ReadState(&version, &id, &recorded);  // as it is now that others wait
    if (src == SQLITE_OK && version != kSchemaVersion) {
      src = MakeTables(db, kSchemaVersion);
      if (src == SQLITE_OK)
        src = Exec(db, kUpgradeRows);
      recorded = 0;
    }
    // A new file, or one of a version before the mark, is marked as the
    // library's in the same transaction as its schema.
    if (src == SQLITE_OK && id != kApplicationId)
      src = Exec(db, ("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
    if (src == SQLITE_OK && recorded != page) {
      src = Exec(db, kRefold);
      if (src == SQLITE_OK) {
        std::string record = "INSERT OR REPLACE INTO meta(name, value) VALUES ('fold_code_page', " +
                             std::to_string(page) + ")";
        src = Exec(db, record.c_str());
      }
    }
    if (src == SQLITE_OK)
      src = Exec(db, "COMMIT");
    if (src != SQLITE_OK && !sqlite3_get_autocommit(db))
      Exec(db, "ROLLBACK");
  }
  if (src != SQLITE_OK) {
    // The next call opens the file anew and tries again.
    Close();
    return (src & 0xFF) == SQLITE_CONSTRAINT ? kNamesCollide : FromSqlite(src);
  }
  foldPage = page;
  return kOk;
}

Registry &State() {
  static Registry *registry = new Registry;
  return *registry;
}

std::string RegistryRefusal() {
  try {
    Registry &registry = State();
    std::lock_guard<std::recursive_mutex> hold(registry.mutex);
    return registry.refusal;
  } catch (...) {
    return std::string();
  }
}

namespace {

// At exit, or when the library is unloaded, the connection is closed after
// a checkpoint: what this process wrote is then in the file itself, and the
// log goes when no other process has the file open, so that a copy of the
// file alone is whole once the programs using it have ended. A call still
// running on another thread keeps the connection.
void CloseAtExit() {
  Registry &registry = State();
  std::unique_lock<std::recursive_mutex> hold(registry.mutex, std::try_to_lock);
  if (!hold.owns_lock() || registry.callDepth > 0)
    return;
  if (registry.db && registry.owner == getpid())
    sqlite3_wal_checkpoint_v2(registry.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  registry.Close();
  ++registry.generation;
}

struct ClosedAtExit {
  ~ClosedAtExit() { CloseAtExit(); }
} closedAtExit;

}  // namespace

void ReopenRegistry() {
  try {
    Registry &registry = State();
    std::lock_guard<std::recursive_mutex> hold(registry.mutex);
    registry.Close();
    ++registry.generation;
  } catch (...) {
  }
}

}  // namespace plat::posix
