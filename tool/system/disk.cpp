/*
 * Reads input that may be needed twice and replaces output files in one step. InputFile is read to
 * its end, rewound and read again; what is not a regular file is copied to a temporary file during
 * the first pass, and the second pass reads that copy. FileSink gathers appended bytes in a
 * temporary file that takes the target's name only in Commit, while a device or pipe gets them
 * directly. Errors end in Refuse with the path in the message.
 */
#include "tool/system/disk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tool/output/failure.h"
#include "tool/system/os.h"

namespace tool {
namespace {

// Writes all of bytes to fd; false with errno's reason.
bool WriteAll(int fd, const std::string &bytes, std::string *reason) {
  size_t at = 0;
  while (at < bytes.size()) {
    // A write may take fewer bytes than asked, so at moves on by what was taken and the loop
    // offers the rest, at most 1 MiB at a time.
    auto done = WriteFd(fd, bytes.data() + at, std::min<size_t>(bytes.size() - at, 1 << 20));
    if (done < 0 && errno == EINTR)
      continue;
    // A write of 0 bytes sets no errno and would repeat forever, so it counts as an I/O error.
    if (done <= 0) {
      *reason = std::strerror(done < 0 ? errno : EIO);
      return false;
    }
    at += static_cast<size_t>(done);
  }
  return true;
}

}  // namespace

// Sets reason only when the status cannot be had; only ENOENT means missing, so a directory that
// may not be searched gives kUnreachable.
PathKind KindOf(const std::string &path, std::string *reason) {
  FileStatus status;
  if (StatusOf(path, &status) != 0) {
    *reason = std::strerror(errno);
    return errno == ENOENT ? PathKind::kMissing : PathKind::kUnreachable;
  }
  if (status.directory)
    return PathKind::kDirectory;
  return status.regular ? PathKind::kFile : PathKind::kOther;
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

}  // namespace

InputFile::InputFile(const std::string &path) : path_(path) {
  bool copy = path == "-";
  if (copy) {
    fd_ = 0;
    BinaryStandardInput();
  } else {
    // A pipe or device may not give its bytes a second time, so only a regular file goes without a
    // copy.
    copy = CheckReadable(path) != PathKind::kFile;
    fd_ = OpenPath(path, OpenFor::kRead);
    if (fd_ < 0)
      Refuse("cannot read " + path + ": " + std::strerror(errno));
    own_ = true;
  }
  if (copy && (copy_ = OpenTemporary()) < 0)
    Failed(std::string("no temporary file for its copy: ") + std::strerror(errno));
}

// Standard input is not owned and stays open.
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
    // Each piece of the first pass goes into the copy before the caller gets it; after Rewind the
    // bytes come from the copy and are not written again.
    if (got > 0 && copy_ >= 0 && !fromCopy_ &&
        !WriteAll(copy_, std::string(buffer, static_cast<size_t>(got)), &reason))
      Failed("its copy in a temporary file: " + reason);
    return static_cast<size_t>(got);
  }
}

// With a copy, the second pass holds only what the first one read, so Read must have returned 0
// before this call if the whole input is wanted again.
void InputFile::Rewind() {
  const int fd = copy_ >= 0 ? copy_ : fd_;
  if (!SeekToStart(fd))
    Failed(std::strerror(errno));
  fromCopy_ = copy_ >= 0;
}

std::string ReadWholeFile(const std::string &path) {
  CheckReadable(path);
  int fd = OpenPath(path, OpenFor::kRead);
  if (fd < 0)
    Refuse("cannot read " + path + ": " + std::strerror(errno));
  std::string bytes;
  char buffer[65536];
  for (;;) {
    auto got = ReadFd(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      // Kept before CloseFd, which may change errno.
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
    fd_ = OpenPath(path, OpenFor::kWrite);
    if (fd_ < 0)
      Refuse("cannot write " + path + ": " + std::strerror(errno));
    return;
  }
  FileStatus old;
  exists_ = kind == PathKind::kFile && StatusOf(path, &old) == 0;
  mode_ = exists_ ? old.mode : 0;
  // The temporary file lies beside the target, so the rename stays within one directory; the
  // process number keeps two running commands from sharing a name.
  temporary_ = path + ".velkor-" + std::to_string(ProcessId()) + ".tmp";
  fd_ = OpenPath(temporary_, OpenFor::kCreate);
  if (fd_ < 0)
    Refuse("cannot write " + path + ": " + temporary_ + ": " + std::strerror(errno) +
           "; nothing was written");
}

// Without a successful Commit this drops the temporary file and leaves the target as it was; for a
// device temporary_ is empty and nothing is removed.
FileSink::~FileSink() {
  if (fd_ >= 0)
    CloseFd(fd_);
  if (!temporary_.empty())
    RemovePath(temporary_);
}

void FileSink::Failed(const std::string &reason) {
  if (fd_ >= 0)
    CloseFd(fd_);
  // Cleared, like temporary_ below, so that the destructor does not close or remove a second time.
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
  // The new file keeps the old one's permissions.
  if (!device_ && exists_ && SetPermissions(fd_, mode_) != 0)
    Failed(std::strerror(errno));
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (!device_ && SyncFd(fd_) != 0)
    Failed(std::strerror(errno));
  const int closed = CloseFd(fd_);
  // Reset before the result is tested, because Failed would otherwise close the descriptor again.
  fd_ = -1;
  if (closed != 0)
    Failed(std::strerror(errno));
  if (device_)
    return;
  if (!RenameReplacing(temporary_, path_, &reason))
    Failed(reason);
  // The name now belongs to no file of this sink, so the destructor must not remove it.
  temporary_.clear();
}

void WriteWholeFile(const std::string &path, const std::string &bytes) {
  FileSink sink(path);
  sink.Append(bytes);
  sink.Commit();
}

}  // namespace tool
