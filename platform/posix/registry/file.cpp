// The hive's file: where it is, its private modes, and whether it is still
// the file at its path.
#include "platform/posix/registry/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/registry/errors.h"
#include "platform/registry.h"

namespace plat::posix {
namespace {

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

// Makes a path private (0600) by its path alone, without following a link:
// no descriptor of the file is opened, since closing one would drop every
// POSIX lock the process holds on it, SQLite's included.
long MakePrivate(const std::string &path) {
  if (fchmodat(AT_FDCWD, path.c_str(), 0600, AT_SYMLINK_NOFOLLOW) == 0)
    return kOk;
  // Without /proc, fchmodat cannot avoid following; the path was judged a
  // regular file of the user's own just before, and chmod only narrows it.
  if (errno == EOPNOTSUPP && chmod(path.c_str(), 0600) == 0)
    return kOk;
  return FromErrno(errno);
}

// Removes a file and the journals SQLite may have left beside it.
void RemoveWithJournals(const std::string &path) {
  for (const char *suffix : {"", "-journal", "-wal", "-shm"})
    unlink((path + suffix).c_str());
}

// The file a process makes a new hive in before it is in place.
std::string MadeName(const std::string &path, pid_t pid) {
  return path + ".new-" + std::to_string(pid);
}

// Removes what processes that ended while making the hive at path left.
void RemoveLeftovers(const std::string &path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string prefix = MadeName(path.substr(slash == std::string::npos ? 0 : slash + 1), 0);
  const std::string stem = prefix.substr(0, prefix.size() - 1);  // without the pid
  DIR *entries = opendir(dir.c_str());
  if (!entries)
    return;
  std::vector<pid_t> ended;
  while (const dirent *entry = readdir(entries)) {
    const std::string name = entry->d_name;
    if (name.compare(0, stem.size(), stem) != 0)
      continue;
    char *end = nullptr;
    const long pid = std::strtol(name.c_str() + stem.size(), &end, 10);
    if (pid > 0 && *end == '\0' && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      ended.push_back(static_cast<pid_t>(pid));
  }
  closedir(entries);
  for (pid_t pid : ended)
    RemoveWithJournals(MadeName(path, pid));
}

// The user's own file, mode 0600, made whole before it is at the path: made
// under a name of this process's own (mknod, never opened here), switched to
// WAL by prepare, and linked into place only then, so that a process killed
// while making it leaves no file at the path, or a whole one, never one with
// the journal of its first write (which a reader that may not write cannot
// take back). kOk when it was made or another process made it meanwhile.
long MakeFile(const std::string &path, long (*prepare)(const std::string &path)) {
  RemoveLeftovers(path);
  const std::string made = MadeName(path, getpid());
  RemoveWithJournals(made);
  if (mknod(made.c_str(), S_IFREG | 0600, 0) != 0)
    return FromErrno(errno);
  long rc = MakePrivate(made);  // exactly 0600, whatever the umask
  if (rc == kOk && prepare)
    rc = prepare(made);
  if (rc == kOk && link(made.c_str(), path.c_str()) != 0 && errno != EEXIST) {
    // A file system without links: the file is made in place.
    if (errno == EPERM || errno == EOPNOTSUPP || errno == EXDEV)
      rc = mknod(path.c_str(), S_IFREG | 0600, 0) == 0 || errno == EEXIST ? MakePrivate(path)
                                                                          : FromErrno(errno);
    else
      rc = FromErrno(errno);
  }
  RemoveWithJournals(made);
  return rc;
}

// Checks a file of the hive at path (the database, its -wal or -shm) before
// anything is written: kOk and *info when it is the user's own regular file,
// made 0600 when others could read it; kNotFound when nothing is there; else
// kAccessDenied with *refusal saying why. Judged by its path alone: no link
// is followed, and the file is never opened (a close would drop the
// process's POSIX locks on it while a connection of the process holds them).
long CheckFile(const std::string &path, std::string *refusal, struct stat *info) {
  if (lstat(path.c_str(), info) != 0)
    return errno == ENOENT ? kNotFound : FromErrno(errno);
  if (S_ISLNK(info->st_mode)) {
    *refusal = path + ": a symbolic link";
    return kAccessDenied;
  }
  if (!S_ISREG(info->st_mode)) {
    *refusal = path + ": not a regular file";
    return kAccessDenied;
  }
  if (info->st_uid != geteuid()) {
    *refusal = path + ": owned by another user";
    return kAccessDenied;
  }
  if (info->st_mode & (S_IWGRP | S_IWOTH)) {
    *refusal = path + ": writable by other users";
    return kAccessDenied;
  }
  return info->st_mode & 077 ? MakePrivate(path) : kOk;
}

// The default directory as a link: its target must be the user's own, and
// nobody else may write there. kOk, or kAccessDenied with *refusal.
long CheckLinkedDirectory(const std::string &file, std::string *refusal) {
  const std::string dir = file.substr(0, file.rfind('/'));
  struct stat info {};
  if (dir.empty() || lstat(dir.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
    return kOk;
  if (stat(dir.c_str(), &info) != 0)
    return FromErrno(errno);
  if (info.st_uid != geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH))) {
    *refusal = dir + ": a link to a directory other users may write";
    return kAccessDenied;
  }
  return kOk;
}

bool DefaultPath() {
  const char *file = std::getenv("VELKOR_REGISTRY");
  return !file || !*file;
}

// Whether a -wal or -shm file is still the one seen before (*inode; 0 when
// none was), and the one now seen in *inode.
bool SameJournal(const std::string &path, dev_t device, ino_t *inode) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0)
    return errno == ENOENT && *inode == 0;
  if (!S_ISREG(info.st_mode) || info.st_dev != device || (*inode != 0 && info.st_ino != *inode))
    return false;
  *inode = info.st_ino;
  return true;
}

}  // namespace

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

long MakeRegistryFile(const std::string &path, bool make, long (*prepare)(const std::string &path),
                      std::string *refusal, FileIdentity *identity) {
  refusal->clear();
  long rc = make ? MakeParents(path) : kOk;
  if (rc == kOk && DefaultPath())
    rc = CheckLinkedDirectory(path, refusal);
  struct stat info {};
  if (rc == kOk && (rc = CheckFile(path, refusal, &info)) == kNotFound && make &&
      (rc = MakeFile(path, prepare)) == kOk)
    rc = CheckFile(path, refusal, &info);
  if (rc == kOk && !make && info.st_size == 0)
    rc = kNotFound;
  if (rc != kOk)
    return rc == kNotFound && make ? kCantOpen : rc;
  for (const char *suffix : {"-wal", "-shm"}) {
    struct stat journal {};
    rc = CheckFile(path + suffix, refusal, &journal);
    if (rc != kOk && rc != kNotFound)
      return rc;
  }
  *identity = FileIdentity{info.st_dev, info.st_ino, info.st_size, 0, 0};
  return kOk;
}

void RemoveStaleJournals(const std::string &path, const FileIdentity &identity) {
  const struct {
    const char *suffix;
    ino_t inode;
  } journals[] = {{"-wal", identity.wal}, {"-shm", identity.shm}};
  for (const auto &journal : journals) {
    struct stat info {};
    const std::string file = path + journal.suffix;
    if (journal.inode != 0 && lstat(file.c_str(), &info) == 0 && info.st_dev == identity.device &&
        info.st_ino == journal.inode)
      unlink(file.c_str());
  }
}

std::string ResolvedPath(const std::string &path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0)
    return path;
  char resolved[PATH_MAX];
  if (!realpath(path.substr(0, slash).c_str(), resolved))
    return path;
  return resolved + path.substr(slash);
}

bool StillAtPath(const std::string &path, FileIdentity *identity) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_dev != identity->device ||
      info.st_ino != identity->inode || info.st_nlink == 0 || info.st_size < identity->size)
    return false;
  identity->size = info.st_size;
  return SameJournal(path + "-wal", info.st_dev, &identity->wal) &&
         SameJournal(path + "-shm", info.st_dev, &identity->shm);
}

}  // namespace plat::posix
