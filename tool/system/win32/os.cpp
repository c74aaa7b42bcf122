// The tool's operating-system services on Windows (see os.h).
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tool/output/text.h"
#include "tool/system/os.h"

// The C runtime's arguments in UTF-16, split as it splits them for main
// (msvcrt.dll's own export; its last argument points to an int, the new
// mode of the runtime's heap).
extern "C" int __wgetmainargs(int *argc, wchar_t ***argv, wchar_t ***env, int expandWildcards, int *newMode);

namespace tool {
namespace {

std::wstring Wide(const std::string &text) {
  std::u16string wide;
  Utf8ToUtf16(text, &wide);
  // wchar_t has 16 bits on Windows, so each UTF-16 unit is copied as it is and surrogate pairs
  // stay intact.
  return std::wstring(wide.begin(), wide.end());
}

std::string LastErrorText() {
  // Read before any other call, which could replace the thread's last error.
  DWORD error = GetLastError();
  wchar_t *text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
  // When no message is found, text is still null and length 0, so wide is empty and the error's
  // number is given below. LocalFree accepts the null pointer.
  std::wstring wide(text ? text : L"", length);
  LocalFree(text);
  // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
  // is denied", fit to stand inside a longer message.
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.'))
    wide.pop_back();
  if (wide.empty())
    return "error " + std::to_string(error);
  return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

std::atomic<bool> *interruptedFlag = nullptr;

// The system calls this on a thread of its own, hence the atomic flag. TRUE says the event was
// handled; with FALSE the default handler would run next and end the process.
BOOL WINAPI OnControl(DWORD) {
  if (interruptedFlag)
    *interruptedFlag = true;
  return TRUE;
}

}  // namespace

bool RegistryIsFile() {
  return false;
}

bool MayAccess(const std::string &path, bool write, std::string *reason) {
  // The modes add up: 04 asks for reading, 02 for writing, so 06 needs both.
  if (_waccess(Wide(path).c_str(), write ? 06 : 04) == 0)
    return true;
  *reason = std::strerror(errno);
  return false;
}

void SetEnvironment(const std::string &name, const std::string &value) {
  // _wputenv takes name and value as one "name=value" text; an empty value removes the variable
  // instead of setting it empty.
  _wputenv(Wide(name + "=" + value).c_str());
}

bool UnitTakesBack() {
  return false;
}

void *ProgramModule() {
  // The library is part of the program: the program's module is its own.
  return GetModuleHandleA(nullptr);
}

int MessageCodePage() {
  return static_cast<int>(GetACP());
}

std::vector<std::string> Arguments(int argc, char **argv) {
  std::vector<std::string> args;
  int count = 0, newMode = 0;
  wchar_t **wide = nullptr, **environment = nullptr;
  // The 0 leaves wildcards unexpanded, so an argument such as *.reg arrives as it was typed. If
  // the call fails, main's own arguments are used as they are.
  if (__wgetmainargs(&count, &wide, &environment, 0, &newMode) == 0 && wide) {
    for (int i = 0; i < count && wide[i]; ++i) {
      const std::wstring arg(wide[i]);
      args.push_back(Utf16ToUtf8(std::u16string(arg.begin(), arg.end())));
    }
  } else {
    for (int i = 0; i < argc; ++i)
      args.push_back(argv[i]);
  }
  return args;
}

std::string TerminalCharset() {
  return "";
}

std::string ToTerminal(const std::string &text) {
  return text;
}

void BinaryStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

void BinaryStandardInput() {
  // In text mode the run-time would turn "\r\n" into "\n" and take a Ctrl-Z byte for the end,
  // cutting binary input short.
  _setmode(0, _O_BINARY);
}

void FileSizeLimitFailsWrites() {}

bool WriteStream(Stream stream, const std::string &data, bool bytes, std::string *reason) {
  HANDLE handle = GetStdHandle(stream == Stream::kOut ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  // Succeeds only for a console, so it doubles as the test: a file or a pipe fails it and gets the
  // raw bytes further down.
  if (GetConsoleMode(handle, &mode)) {
    std::u16string wide;
    // For bytes the UTF-8 reading is not even tried. Where it is tried and fails, the lambda's
    // result replaces whatever was left in wide.
    if (bytes || !Utf8ToUtf16(data, &wide))
      wide = [&] {
        std::u16string w;
        Utf8ToUtf16(Utf8(data), &w);
        return w;
      }();
    size_t at = 0;
    while (at < wide.size()) {
      DWORD done = 0;
      // Counts here are UTF-16 units, not bytes: 10000 units go out as 8192 and then 1808, if each
      // call takes all it is given.
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - at, 8192));
      if (!WriteConsoleW(handle, reinterpret_cast<const wchar_t *>(wide.data() + at), chunk, &done,
                         nullptr) ||
          done == 0) {
        *reason = LastErrorText();
        return false;
      }
      at += done;
    }
    return true;
  }
  size_t at = 0;
  while (at < data.size()) {
    DWORD done = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - at, 1 << 20));
    // done == 0 counts as a failure, since at would not move and the loop would never end. The
    // pieces of at most 1 MiB keep the count well within a DWORD.
    if (!::WriteFile(handle, data.data() + at, chunk, &done, nullptr) || done == 0) {
      *reason = LastErrorText();
      return false;
    }
    at += done;
  }
  return true;
}

bool CloseStandardOutput(std::string *) {
  return true;  // a handle's writes are done when WriteFile returns
}

void ShowOnError(const std::string &line) {
  DWORD written = 0;
  ::WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written,
              nullptr);
}

bool ErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

int StatusOf(const std::string &path, FileStatus *status) {
  // The run-time library finds no directory named with a separator at its end.
  std::string trimmed = path;
  // "C:\dir\" becomes "C:\dir", but "C:\" stays whole, because "C:" alone means the drive's
  // current directory. A lone separator stays too.
  while (trimmed.size() > 1 && (trimmed.back() == '\\' || trimmed.back() == '/') &&
         trimmed[trimmed.size() - 2] != ':')
    trimmed.pop_back();
  struct _stat64 info {};
  if (_wstat64(Wide(trimmed).c_str(), &info) != 0)
    return -1;
  status->directory = S_ISDIR(info.st_mode);
  status->regular = S_ISREG(info.st_mode);
  status->mode = static_cast<unsigned>(info.st_mode & 07777);
  return 0;
}

int OpenPath(const std::string &path, OpenFor what) {
  const int flags = what == OpenFor::kRead    ? O_RDONLY
                    : what == OpenFor::kWrite ? O_WRONLY
                                              : O_WRONLY | O_CREAT | O_EXCL;
  // _O_BINARY keeps line ends as they are at this descriptor, and _O_NOINHERIT does what O_CLOEXEC
  // does natively. _O_EXCL's refusal of an existing file leaves EEXIST in errno.
  return _wopen(Wide(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, what == OpenFor::kCreate ? 0666 : 0);
}

std::ptrdiff_t ReadFd(int fd, char *buffer, size_t size) {
  // The run-time takes an unsigned count and returns an int, so size has to stay within INT_MAX;
  // the same holds for WriteFd.
  return _read(fd, buffer, static_cast<unsigned>(size));
}

std::ptrdiff_t WriteFd(int fd, const char *data, size_t size) {
  return _write(fd, data, static_cast<unsigned>(size));
}

int CloseFd(int fd) {
  return _close(fd);
}

int SyncFd(int fd) {
  return _commit(fd);
}

bool SeekToStart(int fd) {
  return _lseeki64(fd, 0, SEEK_SET) == 0;
}

// Reports success, so a caller that copies the old file's mode can go on as it does natively.
int SetPermissions(int, unsigned) {
  return 0;
}

int RemovePath(const std::string &path) {
  return _wunlink(Wide(path).c_str());
}

bool RenameReplacing(const std::string &from, const std::string &to, std::string *reason) {
  // Without MOVEFILE_REPLACE_EXISTING an existing target would make the move fail.
  // MOVEFILE_WRITE_THROUGH returns only once the move is on the disk. Copying is not allowed for,
  // so both paths have to be on one volume.
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  *reason = "the rename failed (error " + std::to_string(GetLastError()) + ")";
  return false;
}

int OpenTemporary() {
  wchar_t directory[MAX_PATH + 1], name[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, directory);
  // With 0 as its number, GetTempFileNameW picks a free name and creates the file itself, which is
  // why the open below has no _O_CREAT. These calls do not set errno, so it is set by hand for the
  // caller.
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(directory, L"vlk", 0, name) == 0) {
    errno = EACCES;
    return -1;
  }
  // _O_TEMPORARY deletes the file when its last descriptor is closed, the counterpart of the early
  // unlink natively.
  return _wopen(name, _O_RDWR | _O_BINARY | _O_NOINHERIT | _O_TRUNC | _O_TEMPORARY, _S_IREAD | _S_IWRITE);
}

unsigned long ProcessId() {
  return GetCurrentProcessId();
}

bool NativeAbsolutePath(const std::string &path, std::string *native) {
  // Takes "C:\x", "C:/x" and paths that begin with two backslashes. "C:x" and "\x" are refused, as
  // they depend on the current directory or drive. The size is tested first, so the indexing stays
  // in range.
  if (!(path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) &&
      path.compare(0, 2, "\\\\") != 0)
    return false;
  *native = path;
  return true;
}

void CatchInterrupt(std::atomic<bool> *interrupted) {
  // Stored before the handler is registered, so that the first event already finds the flag.
  interruptedFlag = interrupted;
  SetConsoleCtrlHandler(OnControl, TRUE);
}

}  // namespace tool
