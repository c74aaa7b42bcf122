#include "tool/system/disk.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tool/output/failure.h"
#include "tool/output/text.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tool {
namespace {

#ifdef _WIN32
std::wstring Wide(const std::string &path) {
  std::u16string wide;
  Utf8ToUtf16(path, &wide);
  return std::wstring(wide.begin(), wide.end());
}
using Stat = struct _stat64;
int StatPath(const std::string &path, Stat *info) {
  // The run-time library finds no directory named with a separator at its end.
  std::string trimmed = path;
  while (trimmed.size() > 1 && (trimmed.back() == '\\' || trimmed.back() == '/') &&
         trimmed[trimmed.size() - 2] != ':')
    trimmed.pop_back();
  return _wstat64(Wide(trimmed).c_str(), info);
}
int OpenPath(const std::string &path, int flags, int mode) {
  return _wopen(Wide(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, mode);
}
int ReadFd(int fd, char *buffer, size_t size) {
  return _read(fd, buffer, static_cast<unsigned>(size));
}
int WriteFd(int fd, const char *data, size_t size) {
  return _write(fd, data, static_cast<unsigned>(size));
}
int CloseFd(int fd) {
  return _close(fd);
}
int SyncFd(int fd) {
  return _commit(fd);
}
int RemovePath(const std::string &path) {
  return _wunlink(Wide(path).c_str());
}
bool RenamePath(const std::string &from, const std::string &to, std::string *reason) {
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  *reason = "the rename failed (error " + std::to_string(GetLastError()) + ")";
  return false;
}
unsigned long ProcessId() {
  return GetCurrentProcessId();
}
#else
using Stat = struct stat;
int StatPath(const std::string &path, Stat *info) {
  return stat(path.c_str(), info);
}
int OpenPath(const std::string &path, int flags, int mode) {
  return open(path.c_str(), flags | O_CLOEXEC, mode);
}
ssize_t ReadFd(int fd, char *buffer, size_t size) {
  return read(fd, buffer, size);
}
ssize_t WriteFd(int fd, const char *data, size_t size) {
  return write(fd, data, size);
}
int CloseFd(int fd) {
  return close(fd);
}
int SyncFd(int fd) {
  return fsync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : -1;
}
int RemovePath(const std::string &path) {
  return unlink(path.c_str());
}
bool RenamePath(const std::string &from, const std::string &to, std::string *reason) {
  if (rename(from.c_str(), to.c_str()) == 0)
    return true;
  *reason = std::strerror(errno);
  return false;
}
unsigned long ProcessId() {
  return static_cast<unsigned long>(getpid());
}
#endif

// Writes all of bytes to fd; false with errno's reason.
bool WriteAll(int fd, const std::string &bytes, std::string *reason) {
  size_t at = 0;
  while (at < bytes.size()) {
    auto done = WriteFd(fd, bytes.data() + at, std::min<size_t>(bytes.size() - at, 1 << 20));
    if (done < 0 && errno == EINTR)
      continue;
    if (done <= 0) {
      *reason = std::strerror(done < 0 ? errno : EIO);
      return false;
    }
    at += static_cast<size_t>(done);
  }
  return true;
}

}  // namespace

PathKind KindOf(const std::string &path, std::string *reason) {
  Stat info{};
  if (StatPath(path, &info) != 0) {
    *reason = std::strerror(errno);
    return errno == ENOENT ? PathKind::kMissing : PathKind::kUnreachable;
  }
  if (S_ISDIR(info.st_mode))
    return PathKind::kDirectory;
  return S_ISREG(info.st_mode) ? PathKind::kFile : PathKind::kOther;
}

namespace {

// Fails unless path names something that can be read as a file; its kind.
PathKind CheckReadable(const std::string &path) {
  std::string reason;
  const PathKind kind = KindOf(path, &reason);
  switch (kind) {
    case PathKind::kMissing:
      Refuse("cannot read " + path + ": there is no such file");
    case PathKind::kDirectory:
      Refuse("cannot read " + path + ": it is a directory");
    case PathKind::kUnreachable:
      Refuse("cannot read " + path + ": " + reason);
    default:
      return kind;
  }
}

// A temporary file that is gone once it is closed; -1 with errno.
int OpenTemporary() {
#ifdef _WIN32
  wchar_t directory[MAX_PATH + 1], name[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, directory);
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(directory, L"vlk", 0, name) == 0) {
    errno = EACCES;
    return -1;
  }
  return _wopen(name, _O_RDWR | _O_BINARY | _O_NOINHERIT | _O_TRUNC | _O_TEMPORARY, _S_IREAD | _S_IWRITE);
#else
  const char *directory = std::getenv("TMPDIR");
  std::string name = std::string(directory && *directory ? directory : "/tmp") + "/velkor-XXXXXX";
  const int fd = mkostemp(&name[0], O_CLOEXEC);
  if (fd >= 0)
    unlink(name.c_str());
  return fd;
#endif
}

}  // namespace

InputFile::InputFile(const std::string &path) : path_(path) {
  bool copy = path == "-";
  if (copy) {
    fd_ = 0;
#ifdef _WIN32
    _setmode(0, _O_BINARY);
#endif
  } else {
    copy = CheckReadable(path) != PathKind::kFile;
    fd_ = OpenPath(path, O_RDONLY, 0);
    if (fd_ < 0)
      Refuse("cannot read " + path + ": " + std::strerror(errno));
    own_ = true;
  }
  if (copy && (copy_ = OpenTemporary()) < 0)
    Failed(std::string("no temporary file for its copy: ") + std::strerror(errno));
}

InputFile::~InputFile() {
  if (own_ && fd_ >= 0)
    CloseFd(fd_);
  if (copy_ >= 0)
    CloseFd(copy_);
}

void InputFile::Failed(const std::string &reason) {
  Refuse("cannot read " + (path_ == "-" ? std::string("standard input") : path_) + ": " + reason);
}

size_t InputFile::Read(char *buffer, size_t size) {
  const int from = fromCopy_ ? copy_ : fd_;
  size = std::min<size_t>(size, 1 << 20);
  for (;;) {
    auto got = ReadFd(from, buffer, size);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      Failed(std::strerror(errno));
    std::string reason;
    if (got > 0 && copy_ >= 0 && !fromCopy_ &&
        !WriteAll(copy_, std::string(buffer, static_cast<size_t>(got)), &reason))
      Failed("its copy in a temporary file: " + reason);
    return static_cast<size_t>(got);
  }
}

void InputFile::Rewind() {
  const int fd = copy_ >= 0 ? copy_ : fd_;
#ifdef _WIN32
  const bool moved = _lseeki64(fd, 0, SEEK_SET) == 0;
#else
  const bool moved = lseek(fd, 0, SEEK_SET) == 0;
#endif
  if (!moved)
    Failed(std::strerror(errno));
  fromCopy_ = copy_ >= 0;
}

std::string ReadWholeFile(const std::string &path) {
  CheckReadable(path);
  int fd = OpenPath(path, O_RDONLY, 0);
  if (fd < 0)
    Refuse("cannot read " + path + ": " + std::strerror(errno));
  std::string bytes;
  char buffer[65536];
  for (;;) {
    auto got = ReadFd(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      const int error = errno;
      CloseFd(fd);
      Refuse("cannot read " + path + ": " + std::strerror(error));
    }
    if (got == 0)
      break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  CloseFd(fd);
  return bytes;
}

FileSink::FileSink(const std::string &path) : path_(path) {
  std::string reason;
  const PathKind kind = KindOf(path, &reason);
  if (kind == PathKind::kDirectory)
    Refuse("cannot write " + path + ": it is a directory; nothing was written");
  if (kind == PathKind::kOther) {
    // A device or pipe: no file to replace, so the bytes go straight in.
    device_ = true;
    fd_ = OpenPath(path, O_WRONLY, 0);
    if (fd_ < 0)
      Refuse("cannot write " + path + ": " + std::strerror(errno));
    return;
  }
  Stat old{};
  exists_ = kind == PathKind::kFile && StatPath(path, &old) == 0;
  mode_ = exists_ ? static_cast<unsigned>(old.st_mode & 07777) : 0;
  temporary_ = path + ".velkor-" + std::to_string(ProcessId()) + ".tmp";
  fd_ = OpenPath(temporary_, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd_ < 0)
    Refuse("cannot write " + path + ": " + temporary_ + ": " + std::strerror(errno) +
           "; nothing was written");
}

FileSink::~FileSink() {
  if (fd_ >= 0)
    CloseFd(fd_);
  if (!temporary_.empty())
    RemovePath(temporary_);
}

void FileSink::Failed(const std::string &reason) {
  if (fd_ >= 0)
    CloseFd(fd_);
  fd_ = -1;
  if (device_)
    Refuse("cannot write " + path_ + ": " + reason);
  RemovePath(temporary_);
  temporary_.clear();
  Refuse("cannot write " + path_ + ": " + reason +
         (exists_ ? "; the file is as it was" : "; nothing was written"));
}

void FileSink::Append(const std::string &bytes) {
  std::string reason;
  if (!WriteAll(fd_, bytes, &reason))
    Failed(reason);
}

void FileSink::Commit() {
  std::string reason;
#ifndef _WIN32
  // The new file keeps the old one's permissions.
  if (!device_ && exists_ && fchmod(fd_, mode_) != 0)
    Failed(std::strerror(errno));
#endif
  if (!device_ && SyncFd(fd_) != 0)
    Failed(std::strerror(errno));
  const int closed = CloseFd(fd_);
  fd_ = -1;
  if (closed != 0)
    Failed(std::strerror(errno));
  if (device_)
    return;
  if (!RenamePath(temporary_, path_, &reason))
    Failed(reason);
  temporary_.clear();
}

void WriteWholeFile(const std::string &path, const std::string &bytes) {
  FileSink sink(path);
  sink.Append(bytes);
  sink.Commit();
}

}  // namespace tool
