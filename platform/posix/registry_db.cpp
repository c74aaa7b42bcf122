// The posix registry's database: statements, schema, opening and closing.
#include "platform/posix/registry_db.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/codepage.h"
#include "platform/posix/registry_errors.h"
#include "platform/posix/registry_file.h"
#include "platform/posix/registry_names.h"

namespace plat::posix {
namespace {

constexpr int kBusyTimeoutMs = 10000;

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
    "SELECT value FROM meta WHERE name = 'fold_code_page'",
    "SAVEPOINT call",
    "RELEASE call",
    "ROLLBACK TO call",
};

constexpr int kSchemaVersion = 2;

// Version 2 adds the table meta, whose row fold_code_page records the code
// page every fold in the file was made under. A file of version 1 kept no
// record: its folds were made under whatever page each writer had, possibly
// several, so the upgrade leaves the record missing, which makes the opening
// fold every name again. Run inside the opening's write transaction.
const char kSchema[] =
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
    "CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;"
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

// Runs sql on db, SQLite's result.
int Exec(sqlite3 *db, const char *sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

}  // namespace

// The file's schema version and its recorded code page (0: none).
int Registry::ReadState(int *version, int *recorded) {
  *version = 0;
  *recorded = 0;
  int rc = sqlite3_exec(
      db, "PRAGMA user_version",
      [](void *out, int, char **values, char **) {
        *static_cast<int *>(out) = values[0] ? std::atoi(values[0]) : 0;
        return 0;
      },
      version, nullptr);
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
  batch = false;  // a closed connection's transaction is gone
}

long Registry::Open() {
  if (db && owner == getpid())
    return foldPage == plat::CodePage() ? kOk : AdoptCodePage();
  Close();
  std::string path = RegistryPath();
  if (path.empty())
    return kCantOpen;
  long rc = MakeRegistryFile(path);
  if (rc != kOk)
    return rc;

  sqlite3 *opened = nullptr;
  int src = sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (src == SQLITE_OK)
    src = sqlite3_busy_timeout(opened, kBusyTimeoutMs);
  // WAL: readers and one writer of other processes proceed together. With WAL,
  // synchronous=NORMAL writes each commit to the log before the call returns
  // and syncs only at checkpoints: a finished call survives the process being
  // killed at any instant (the data is in the kernel's hands), and the file
  // stays consistent; only a power cut can lose the last calls, as with
  // Windows' own lazily flushed hives. FULL would add an fsync per call.
  if (src == SQLITE_OK)
    src = Exec(opened, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
  if (src == SQLITE_OK)
    src = sqlite3_create_function_v2(opened, "name_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                     NameFold, nullptr, nullptr, nullptr);
  if (src != SQLITE_OK) {
    sqlite3_close_v2(opened);
    return FromSqlite(src);
  }
  db = opened;
  owner = getpid();
  foldPage = 0;
  return AdoptCodePage();
}

long Registry::AdoptCodePage() {
  const int page = plat::CodePage();
  int version = 0, recorded = 0;
  // Most openings find the file as it should be, and need no write lock.
  int src = ReadState(&version, &recorded);
  if (src == SQLITE_OK && (version != kSchemaVersion || recorded != page)) {
    src = Exec(db, "BEGIN IMMEDIATE");
    if (src == SQLITE_OK)
      src = ReadState(&version, &recorded);  // as it is now that others wait
    if (src == SQLITE_OK && version != kSchemaVersion) {
      src = Exec(db, kSchema);
      recorded = 0;
    }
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

void ReopenRegistry() {
  try {
    Registry &registry = State();
    std::lock_guard<std::mutex> hold(registry.mutex);
    registry.Close();
    ++registry.generation;
  } catch (...) {
  }
}

}  // namespace plat::posix
