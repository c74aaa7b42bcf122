// What the tool asks of the operating system, each service in the tool's
// own terms. One source file for each system defines them all:
// tool/system/posix/os.cpp natively, tool/system/win32/os.cpp on Windows;
// the build compiles the one of its system.
#pragma once
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace tool {

// The registry and its unit.

// Whether the registry is a file of the user's (natively), which
// --registry and VELKOR_REGISTRY name and each command checks first; on
// Windows it is the system's own.
bool RegistryIsFile();
// Whether the file at path can be read, and written too when write is
// true; false with the reason in words.
bool MayAccess(const std::string &path, bool write, std::string *reason);
// Sets the environment variable name to value for the rest of the run.
void SetEnvironment(const std::string &name, const std::string &value);
// Whether ending a unit without keeping takes its writes back (natively).
bool UnitTakesBack();
// The module the library is attached as: the program's own.
void *ProgramModule();
// The registry's code page's number, as messages name it.
int MessageCodePage();

// Texts at the tool's boundary.

// The command line's arguments in UTF-8: natively converted from the
// terminal's character set, on Windows read from the wide command line.
std::vector<std::string> Arguments(int argc, char **argv);
// The terminal's encoding natively: "" for UTF-8, else the locale's
// character set, as iconv names it. "" on Windows.
std::string TerminalCharset();
// text (UTF-8) in the terminal's encoding natively; unconvertible
// characters become '?'. Unchanged on Windows.
std::string ToTerminal(const std::string &text);

// Standard streams.

// Standard output and error without line-end translation (Windows' text
// mode): the same bytes in both builds.
void BinaryStandardStreams();
// Standard input the same.
void BinaryStandardInput();
// A write past a file-size limit fails, which the tool then says, instead
// of ending the run (natively).
void FileSizeLimitFailsWrites();

enum class Stream { kOut, kErr };
// Writes all of data to the stream; false with the reason. A text (bytes
// false) is UTF-8 and goes out in the terminal's form: natively its
// character set, to a Windows console as Unicode. Bytes go out as they are,
// but to a Windows console as text in the registry's code page (so does a
// text that is not UTF-8).
bool WriteStream(Stream stream, const std::string &data, bool bytes, std::string *reason);
// Closes standard output, so that a write that is only found to fail then
// is told; false with the reason.
bool CloseStandardOutput(std::string *reason);
// Writes line to standard error, a courtesy: a failed write changes nothing.
void ShowOnError(const std::string &line);
// Whether standard error is a terminal (a console on Windows).
bool ErrorIsTerminal();

// Files, by UTF-8 paths. Descriptors are the C run-time's; each -1 failure
// leaves the reason in errno.

struct FileStatus {
  bool directory = false, regular = false;
  unsigned mode = 0;  // the permission bits
};
// 0, or -1 with errno.
int StatusOf(const std::string &path, FileStatus *status);
enum class OpenFor {
  kRead,   // an existing file, to read
  kWrite,  // an existing file (a device), to write
  kCreate  // a new file, to write; fails when there is one
};
// A descriptor not passed on to other programs, in binary mode; -1.
int OpenPath(const std::string &path, OpenFor what);
// Bytes read or written, 0 at the end, or -1.
std::ptrdiff_t ReadFd(int fd, char *buffer, size_t size);
std::ptrdiff_t WriteFd(int fd, const char *data, size_t size);
int CloseFd(int fd);
// What was written to fd is on the disk; 0 also where the file cannot be
// made so (natively a device, a read-only file system), else -1.
int SyncFd(int fd);
// The next read or write at fd is at its first byte; false on failure.
bool SeekToStart(int fd);
// Gives fd's file the permission bits mode (natively; nothing on Windows):
// 0 or -1.
int SetPermissions(int fd, unsigned mode);
// 0 or -1.
int RemovePath(const std::string &path);
// Puts the file from over to, replacing what was there in one step; false
// with the reason in words.
bool RenameReplacing(const std::string &from, const std::string &to, std::string *reason);
// A temporary file, read and written, that is gone once it is closed; -1.
int OpenTemporary();
// The process's id, to name the files it makes.
unsigned long ProcessId();
// Whether path is absolute, one of whose existence can be tested; *native
// is then its form for the file calls.
bool NativeAbsolutePath(const std::string &path, std::string *native);

// Stopping.

// From now on an interrupt (natively SIGINT or SIGTERM, on Windows Ctrl-C
// and its kin) sets *interrupted and does not end the process.
void CatchInterrupt(std::atomic<bool> *interrupted);

}  // namespace tool
