// The posix registry's database: statements, schema, opening and closing.
#include "platform/posix/registry_db.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/posix/registry_errors.h"
#include "platform/posix/registry_file.h"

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

}  // namespace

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
}

long Registry::Open() {
  if (db && owner == getpid())
    return kOk;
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
    src = sqlite3_exec(opened, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr,
                       nullptr);
  int version = 0;
  if (src == SQLITE_OK)
    src = sqlite3_exec(
        opened, "PRAGMA user_version",
        [](void *out, int, char **values, char **) {
          *static_cast<int *>(out) = values[0] ? std::atoi(values[0]) : 0;
          return 0;
        },
        &version, nullptr);
  if (src == SQLITE_OK && version != 1) {
    src = sqlite3_exec(opened, kSchema, nullptr, nullptr, nullptr);
    if (src != SQLITE_OK && !sqlite3_get_autocommit(opened))
      sqlite3_exec(opened, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  if (src != SQLITE_OK) {
    sqlite3_close_v2(opened);
    return FromSqlite(src);
  }
  db = opened;
  owner = getpid();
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
