// The posix registry's database: one SQLite connection per process, its
// prepared statements, the calls' transactions, the schema and the opening.
//
// Tables: keys(id, parent, name, fold, epoch) and vals(id, key, name, fold,
// type, data). Row 1 of keys is the hive itself. A name is kept as created; its
// fold (names.h) is what lookups and the subkey order use. Row ids
// are never reused (AUTOINCREMENT), so a handle on a deleted key stays dead
// even when a key of the same name is made again; a unit taken back gives
// the ids of the keys it made again, and the handles on them die with it. Values are listed by row
// id, which is creation order; overwriting a value keeps its row. A key's
// epoch grows whenever one of its subkeys or values goes or a subkey comes (a
// new value comes last and moves no entry before it). The file carries the
// library's mark (kApplicationId) and its schema version (user_version); a
// file that is not the library's, or is of a later version, is refused
// before anything is written to it.
#pragma once
#include <sqlite3.h>
#include <sys/types.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "platform/posix/registry/cache.h"
#include "platform/posix/registry/errors.h"
#include "platform/posix/registry/file.h"
#include "platform/registry.h"

namespace plat::posix {

constexpr int64_t kHiveId = 1;  // the row of the hive itself

// The statements the registry runs (sql.inc).
enum Sql {
#define VELKOR_SQL(name, text) name,
#include "platform/posix/registry/sql.inc"
#undef VELKOR_SQL
  kSqlCount
};

// A call's transaction found that another process folded the names again
// under another code page: the connection must adopt its own page again
// before the call runs. Never leaves the service.
constexpr long kFoldsChanged = -1;

// The mark of the library's own files, SQLite's application_id: "VLKR".
// Files of the versions before it carry no mark (0).
constexpr int kApplicationId = 0x564C4B52;

// Whose a registry file is, as the opening judges it before any write.
enum class FileVerdict { kOurs, kForeign, kNewer };

// SQLite's result as a Windows error.
long FromSqlite(int rc);

// The process's connection. Guarded by mutex; every call of the registry
// holds it throughout, and an exported call's unit from its beginning to its
// end (the lock is taken again by the registry calls inside it).
struct Registry {
  std::recursive_mutex mutex;
  // Units of exported calls begun and not yet ended on the thread holding
  // the lock; while one is open, every registry call joins its transaction.
  int callDepth = 0;
  // What the registry keeps between its statements, and its rules.
  RegistryCache cache;
  sqlite3 *db = nullptr;
  pid_t owner = 0;          // the process that opened db
  uint64_t generation = 1;  // grows with each close: handles of an older one are dead
  uint64_t opens = 0;       // grows with each connection opened
  int foldPage = 0;         // the mark of the file's folds (FoldMark of their code page)
  sqlite3_stmt *statements[kSqlCount] = {};
  std::string refusal;  // why the last opening refused the file; empty when it did not
  std::string path;     // of the open file
  FileIdentity identity;

  int Prepare(Sql which, sqlite3_stmt **stmt);
  // Opens RegistryPath() unless this process has it open and it is still
  // the file at its path (else the handles of the one open die with it):
  // makes the file, refuses one that is not the user's own (file.h),
  // not the library's (kNotRegistry) or of a later version (kNewerRegistry)
  // without writing to it, sets up the schema and the mark, and adopts the
  // code page in use. A Windows error. Without make no file is made or
  // first written: kNotFound when there is none at the path, or an empty
  // one (a connection on a file that went is closed all the same).
  long Open(bool make = true);
  // Makes the file's folds those of the code page in use: when the file
  // records another page, or none, every name is folded again in one
  // transaction and the record updated. Where two sibling keys, or two values
  // of one key, would then fold alike, nothing changes and the result is
  // kNamesCollide: no name may hide another. Closes the connection on failure.
  long AdoptCodePage();
  void Close();

 private:
  int ReadState(int *version, int *id, int *recorded);
};

// The one Registry of the process, never destroyed: usable until exit.
Registry &State();

// At the end of a unit taken back: the handles on keys it made die, for
// their row ids may be given again (service.cpp).
void ForgetKeysTakenBack(Registry &registry);

// One statement in use: binds, steps, and is reset when it goes.
class Statement {
 public:
  Statement(Registry &registry, Sql which) : registry_(registry), which_(which) {
    rc_ = registry.Prepare(which, &stmt_);
  }
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;
  // Reset for its next use, which binds every parameter again.
  ~Statement() {
    if (stmt_)
      sqlite3_reset(stmt_);
  }

  Statement &Int(int64_t value) {
    if (rc_ == SQLITE_OK)
      rc_ = sqlite3_bind_int64(stmt_, ++bound_, value);
    return *this;
  }
  Statement &Blob(const void *data, size_t size) { return BindBlob(data, size, SQLITE_TRANSIENT); }
  Statement &Blob(const std::string &value) { return Blob(value.data(), value.size()); }
  // Without a copy: the bytes must stay as they are until the statement has
  // stepped for the last time (its next use binds them again).
  Statement &BlobInPlace(const void *data, size_t size) { return BindBlob(data, size, SQLITE_STATIC); }
  Statement &BlobInPlace(const std::string &value) { return BlobInPlace(value.data(), value.size()); }

  // SQLITE_ROW, SQLITE_DONE or an error. A row with a key's epoch is an
  // epoch read, for the cache (cache.h).
  int Step() {
    const int rc = rc_ == SQLITE_OK ? sqlite3_step(stmt_) : rc_;
    if (rc == SQLITE_ROW && (which_ == kKeyRow || which_ == kFindSubkey || which_ == kSubkeyList))
      registry_.cache.EpochRead();
    return rc;
  }
  // Runs a statement that returns no rows: a Windows error.
  long Run() {
    int rc = Step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? kOk : FromSqlite(rc);
  }

  int64_t IntAt(int column) { return sqlite3_column_int64(stmt_, column); }
  // A blob column without a copy: valid until the next step or reset.
  const void *BlobData(int column) { return sqlite3_column_blob(stmt_, column); }
  size_t BlobSize(int column) { return static_cast<size_t>(sqlite3_column_bytes(stmt_, column)); }
  std::string BlobAt(int column) {
    const void *data = sqlite3_column_blob(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    return data && size > 0 ? std::string(static_cast<const char *>(data), static_cast<size_t>(size))
                            : std::string();
  }

 private:
  Statement &BindBlob(const void *data, size_t size, sqlite3_destructor_type keep) {
    if (rc_ != SQLITE_OK)
      return *this;
    ++bound_;
    if (size > static_cast<size_t>(INT_MAX))
      rc_ = SQLITE_TOOBIG;
    else if (size == 0)
      rc_ = sqlite3_bind_zeroblob(stmt_, bound_, 0);
    else
      rc_ = sqlite3_bind_blob(stmt_, bound_, data, static_cast<int>(size), keep);
    return *this;
  }

  Registry &registry_;
  const Sql which_;
  sqlite3_stmt *stmt_ = nullptr;
  int rc_ = SQLITE_OK;
  int bound_ = 0;
};

// Begins a transaction of the connection and checks that the file's folds
// are still those of registry.foldPage (else kFoldsChanged).
long BeginTransaction(Registry &registry, bool write);

// One registry call's transaction; rolled back unless committed. Inside an
// exported call's unit it is a savepoint of the unit's transaction.
class Transaction {
 public:
  // lazy: inside a unit, the savepoint is begun by the first Write(), so a
  // call that finds it has nothing to write changes nothing.
  Transaction(Registry &registry, bool write, bool lazy = false)
      : registry_(registry),
        write_(write),
        joined_(registry.callDepth > 0),
        savepoint_(joined_ && write),
        lazy_(savepoint_ && lazy) {
    // A read inside a unit changes nothing it would have to take back.
    if (!joined_)
      begun_ = BeginTransaction(registry, write);
    else if (sqlite3_get_autocommit(registry.db))
      begun_ = kRegistryIo;  // SQLite took the unit's transaction back (a full disk, say)
    else if (savepoint_ && !lazy_)
      begun_ = Write();
  }
  Transaction(const Transaction &) = delete;
  Transaction &operator=(const Transaction &) = delete;
  ~Transaction() {
    if (Wrote())
      registry_.cache.Changed();
    if (committed_)
      return;
    if (Wrote())
      registry_.cache.KeysMayHaveGone();  // keys it made are gone
    if (joined_) {
      if (saved_) {
        Statement(registry_, kRollbackToSavepoint).Run();
        Statement(registry_, kRelease).Run();
      }
    } else if (!sqlite3_get_autocommit(registry_.db)) {
      Statement(registry_, kRollback).Run();  // begun, even when its check failed
    }
  }
  long Begun() const { return begun_; }
  // Whether it counts as a change as it ends.
  bool Wrote() const { return write_ && (!lazy_ || saved_ || withoutSavepoint_); }
  // Before the first write: begins the savepoint inside a unit.
  long Write() {
    if (!savepoint_ || saved_)
      return kOk;
    long rc = Statement(registry_, kSavepoint).Run();
    saved_ = rc == kOk;
    return rc;
  }
  // Before a write that is the call's one statement that writes, made in
  // place of Write() when nothing was written before it: inside a unit no
  // savepoint is begun, since a statement that fails leaves nothing of
  // itself behind.
  void WriteWithoutSavepoint() {
    if (lazy_ && !saved_)
      withoutSavepoint_ = true;
  }
  long Commit() {
    if (joined_ && !saved_) {
      committed_ = true;
      return kOk;
    }
    long rc = Statement(registry_, joined_ ? kRelease : kCommit).Run();
    committed_ = rc == kOk;
    return rc;
  }

 private:
  Registry &registry_;
  const bool write_;
  const bool joined_;
  const bool savepoint_;
  const bool lazy_;
  bool withoutSavepoint_ = false;
  long begun_ = kOk;
  bool saved_ = false;  // the savepoint begun
  bool committed_ = false;
};

}  // namespace plat::posix
