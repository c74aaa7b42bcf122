// Exported calls as units natively: the registry's lock held and one
// transaction of the connection open from the call's beginning to its end
// (a write transaction for calls that may write). Other processes wait for
// a writing unit as for any writer; a killed process's unit rolls back.
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <string>

#include "platform/impl.h"
#include "platform/posix/registry/db.h"
#include "platform/posix/registry/errors.h"
#include "platform/posix/registry/registry.h"
#include "platform/proof.h"

namespace plat::impl {

using posix::Registry;

namespace {

// Outermost units of this process whose writes were taken back: a rollback,
// or a commit that failed.
std::atomic<uint64_t> unitsUndone{0};

// Opens the unit's transaction, or joins the one open; the lock is held.
long Begin(Registry &registry, CallAccess access) {
  if (registry.callDepth > 0) {
    ++registry.callDepth;
    return kOk;
  }
  const bool write = access == CallAccess::kWrite;
  long rc = registry.Open();
  if (rc == kOk && (rc = posix::BeginTransaction(registry, write)) == posix::kFoldsChanged) {
    posix::Statement(registry, posix::kRollback).Run();
    if ((rc = registry.AdoptCodePage()) == kOk)
      rc = posix::BeginTransaction(registry, write);
  }
  if (rc != kOk) {
    if (registry.db && !sqlite3_get_autocommit(registry.db))
      posix::Statement(registry, posix::kRollback).Run();
    return rc == posix::kFoldsChanged ? kBusy : rc;
  }
  registry.callDepth = 1;
  registry.cache.UnitBegun();
  return kOk;
}

}  // namespace

long BeginCall(CallAccess access) {
  Registry *registry = nullptr;
  bool locked = false;
  long rc = kOk;
  try {
    registry = &posix::State();
    registry->mutex.lock();
    locked = true;
    rc = Begin(*registry, access);
  } catch (...) {
    rc = kOutOfMemory;
  }
  if (rc != kOk && locked)
    registry->mutex.unlock();
  return rc;
}

long EndCall(bool keep) {
  long rc = kOk;
  try {
    Registry &registry = posix::State();
    if (--registry.callDepth == 0) {
      if (registry.db && !sqlite3_get_autocommit(registry.db)) {
        rc = posix::Statement(registry, keep ? posix::kCommit : posix::kRollback).Run();
        // A commit that fails takes everything back.
        if (rc != kOk && !sqlite3_get_autocommit(registry.db))
          posix::Statement(registry, posix::kRollback).Run();
        if (!keep || rc != kOk)
          ++unitsUndone;
      } else if (registry.db) {
        // SQLite took the transaction back under the unit: nothing of it is
        // kept, and calls after that failed, so a commit is no success.
        if (keep)
          rc = posix::kRegistryIo;
        ++unitsUndone;
      }
      const bool committed = keep && rc == kOk;
      if (!committed)
        posix::ForgetKeysTakenBack(registry);
      registry.cache.UnitEnded(committed);
    }
    registry.mutex.unlock();
  } catch (...) {
    rc = kOutOfMemory;
  }
  return rc;
}

}  // namespace plat::impl

namespace plat {

uint64_t OpenUnit() {
  try {
    posix::Registry &registry = posix::State();
    std::lock_guard<std::recursive_mutex> hold(registry.mutex);
    return registry.cache.OpenUnit();
  } catch (...) {
    return 0;
  }
}

// The connection, the version of the file its transaction reads (which
// moves with every commit of another connection, and only then) and the
// units this process took back; the unit's transaction keeps the version
// still while it lasts. The connection's own kept writes all pass the seam
// (WritesMade), so a kept view they were made in stays exact.
HiveMark MarkHive(const char *) {
  HiveMark mark;
  try {
    posix::Registry &registry = posix::State();
    std::lock_guard<std::recursive_mutex> hold(registry.mutex);
    if (registry.callDepth == 0 || !registry.db || sqlite3_get_autocommit(registry.db))
      return mark;
    posix::Statement version(registry, posix::kDataVersion);
    if (version.Step() != SQLITE_ROW)
      return mark;
    mark.words[0] = registry.opens;
    mark.words[1] = static_cast<uint64_t>(version.IntAt(0));
    mark.words[2] = impl::unitsUndone.load();
    mark.valid = true;
  } catch (...) {
    mark.valid = false;
  }
  return mark;
}

}  // namespace plat

namespace plat::posix {

bool WaitMark::operator==(const WaitMark &other) const {
  for (int i = 0; i < 6; ++i)
    if (words[i] != other.words[i])
      return false;
  return present == other.present;
}

// The connection, the version of the file it reads (which every commit of
// another connection moves), this process's own writes (which leave the
// version alone), and the file's size and time of change: a copy over the
// file moves no version, and neither do the pages the connection keeps of
// the file, which are then let go.
std::string MarkForWait(WaitMark *mark) {
  *mark = WaitMark();
  try {
    Registry &registry = State();
    std::lock_guard<std::recursive_mutex> hold(registry.mutex);
    long rc = registry.Open(false);
    if (rc == kBusy)  // the file replaced while it was being opened, say
      rc = registry.Open(false);
    if (rc == kNotFound)
      return "";
    if (rc != kOk) {
      if (!registry.refusal.empty())
        return "the registry file is refused: " + registry.refusal;
      return "cannot wait for changes of the registry " + RegistryPath() + " (error " + std::to_string(rc) +
             ")";
    }
    struct stat info {};
    if (lstat(registry.path.c_str(), &info) != 0)
      return "";  // gone since: absent
    // When the file itself changed since the last mark (a checkpoint, or a
    // copy over it, which no commit shows), the pages the connection keeps
    // of it are let go; inside a unit they stand while it lasts.
    static struct {
      uint64_t opens = 0;
      off_t size = 0;
      struct timespec changed {};
    } seen;
    if (registry.callDepth == 0 && seen.opens == registry.opens &&
        (seen.size != info.st_size || seen.changed.tv_sec != info.st_mtim.tv_sec ||
         seen.changed.tv_nsec != info.st_mtim.tv_nsec))
      sqlite3_db_release_memory(registry.db);
    seen.opens = registry.opens;
    seen.size = info.st_size;
    seen.changed = info.st_mtim;
    int64_t version = 0;
    {
      Statement read(registry, kDataVersion);  // reset as it goes: no transaction stays open
      if (read.Step() != SQLITE_ROW)
        return "cannot wait for changes of the registry " + registry.path + ": " +
               sqlite3_errmsg(registry.db);
      version = read.IntAt(0);
    }
    mark->present = true;
    mark->words[0] = registry.opens;
    mark->words[1] = static_cast<uint64_t>(version);
    mark->words[2] = WritesMade().all;
    mark->words[3] = static_cast<uint64_t>(info.st_size);
    mark->words[4] = static_cast<uint64_t>(info.st_mtim.tv_sec);
    mark->words[5] = static_cast<uint64_t>(info.st_mtim.tv_nsec);
    return "";
  } catch (...) {
    return "cannot wait for changes of the registry: out of memory";
  }
}

}  // namespace plat::posix
