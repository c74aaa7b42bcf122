// The hive's file: where it is, and its private modes.
#include "platform/posix/registry_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/registry_errors.h"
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

long MakeRegistryFile(const std::string &path) {
  long rc = MakeParents(path);
  return rc == kOk ? MakeFile(path) : rc;
}

}  // namespace plat::posix
