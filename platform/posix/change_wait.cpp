#include "platform/change_wait.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>

#include "platform/posix/registry_file.h"

namespace plat {
namespace {

using Identity = std::pair<dev_t, ino_t>;

// The identity of the file at path, or {0, 0} when there is none. By path:
// no descriptor is opened and closed beside SQLite's own.
Identity IdentityOf(const std::string &path) {
  struct stat now {};
  if (stat(path.c_str(), &now) != 0)
    return {0, 0};
  return {now.st_dev, now.st_ino};
}

}  // namespace

struct ChangeWait::State {
  std::string path = posix::RegistryPath();
  sqlite3 *db = nullptr;
  sqlite3_stmt *statement = nullptr;
  int64_t last = -1;
  Identity file{0, 0}, shm{0, 0};
  std::string problem;

  ~State() { Close(); }
  void Close() {
    sqlite3_finalize(statement);
    sqlite3_close(db);
    statement = nullptr;
    db = nullptr;
  }
  int64_t Version() {
    int64_t version = last;
    if (statement && sqlite3_step(statement) == SQLITE_ROW)
      version = sqlite3_column_int64(statement, 0);
    if (statement)
      sqlite3_reset(statement);
    return version;
  }
  // Opens the file at the path when it is not the one open, or when the
  // shared memory of its journal is no longer the one the connection uses
  // (the file was replaced under it): true when it did.
  bool Follow() {
    const Identity now = IdentityOf(path);
    const bool present = now.second != 0;
    if (present == (db != nullptr) && (!present || (now == file && IdentityOf(path + "-shm") == shm)))
      return false;
    Close();
    if (!present)
      return true;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &statement, nullptr) != SQLITE_OK) {
      problem = "cannot wait for changes of the registry " + path + ": " + sqlite3_errmsg(db);
      Close();
      return true;
    }
    file = now;
    Version();  // the first read opens the journal's shared memory
    shm = IdentityOf(path + "-shm");
    return true;
  }
};

ChangeWait::ChangeWait(const std::string &) : state_(std::make_unique<State>()) {
  state_->Follow();
}

ChangeWait::~ChangeWait() = default;

std::string ChangeWait::Arm() {
  state_->Follow();
  state_->last = state_->Version();
  return state_->problem;
}

bool ChangeWait::Wait() {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return state_->Follow() || state_->Version() != state_->last;
}

bool ChangeWait::Present() const {
  return state_->db != nullptr;
}

}  // namespace plat
