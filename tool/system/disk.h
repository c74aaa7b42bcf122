// Files the tool reads and writes, by UTF-8 paths; every failure says why
// in words.
#pragma once
#include <string>

namespace tool {

// The whole file; fails (exit 1) naming the path and the reason.
std::string ReadWholeFile(const std::string &path);
// A file read a piece at a time, as often as need be: standard input ("-")
// or a path that is no regular file (a pipe) is copied to a temporary file
// as it is first read, so that Rewind reads the same bytes again.
class InputFile {
 public:
  // Fails (exit 1) naming the path and the reason.
  explicit InputFile(const std::string &path);
  InputFile(const InputFile &) = delete;
  InputFile &operator=(const InputFile &) = delete;
  ~InputFile();
  // Up to size bytes into buffer; 0 at the end. Fails with the reason.
  size_t Read(char *buffer, size_t size);
  // The next Read starts at the first byte again.
  void Rewind();

 private:
  [[noreturn]] void Failed(const std::string &reason);
  std::string path_;
  int fd_ = -1, copy_ = -1;
  bool own_ = false, fromCopy_ = false;
};

// Puts bytes at path whole or not at all: written to a temporary file
// beside it, then renamed over it. A path that is no regular file (a
// device) is written directly. Fails (exit 1) with the reason, the old
// file as it was.
void WriteWholeFile(const std::string &path, const std::string &bytes);

// The same a piece at a time: what is appended goes to the temporary file
// (or the device) as it comes, and Commit puts it in place. A sink that
// ends without Commit removes its temporary file: the old file stays.
class FileSink {
 public:
  explicit FileSink(const std::string &path);
  FileSink(const FileSink &) = delete;
  FileSink &operator=(const FileSink &) = delete;
  ~FileSink();
  void Append(const std::string &bytes);
  void Commit();

 private:
  [[noreturn]] void Failed(const std::string &reason);
  std::string path_, temporary_;
  int fd_ = -1;
  bool device_ = false, exists_ = false;
  unsigned mode_ = 0;
};

// What is at a path, natively.
enum class PathKind { kMissing, kFile, kDirectory, kOther, kUnreachable };
PathKind KindOf(const std::string &path, std::string *reason);

}  // namespace tool
