// The tool's operating-system services natively (see os.h).
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "frame/client.h"
#include "tool/system/os.h"

namespace tool {
namespace {

// Converts text from one character set to another; false when a sequence
// does not convert (then *out holds what did, and '?' for it when lossy).
bool Iconv(const char *from, const char *to, const std::string &text, std::string *out, bool lossy) {
  out->clear();
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1))
    return false;
  char *in = const_cast<char *>(text.data());
  size_t inLeft = text.size();
  bool whole = true;
  // iconv moves in and inLeft forward itself, so each pass starts where the last one stopped, with
  // an empty buffer. The output may be longer than 256 bytes because it is gathered in out piece
  // by piece.
  while (inLeft > 0) {
    char buffer[256];
    char *at = buffer;
    size_t room = sizeof buffer;
    size_t rc = iconv(cd, &in, &inLeft, &at, &room);
    out->append(buffer, static_cast<size_t>(at - buffer));
    // E2BIG means only that the buffer is full: what fitted is already appended and the next pass
    // goes on. Any other error leaves in at the sequence that did not convert.
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      whole = false;
      if (!lossy)
        break;
      *out += '?';
      // One byte is stepped over by hand, because iconv does not move past a bad sequence. Without
      // this step the lossy loop would meet the same byte for ever.
      ++in;
      --inLeft;
    }
  }
  iconv_close(cd);
  return whole;
}

std::atomic<bool> *interruptedFlag = nullptr;

// Does no more than set the flag, since little else may be done inside a signal handler; the
// running code has to look at the flag itself.
extern "C" void OnSignal(int) {
  if (interruptedFlag)
    *interruptedFlag = true;
}

}  // namespace

bool RegistryIsFile() {
  return true;
}

bool MayAccess(const std::string &path, bool write, std::string *reason) {
  if (access(path.c_str(), write ? R_OK | W_OK : R_OK) == 0)
    return true;
  *reason = std::strerror(errno);
  return false;
}

// The last argument, 1, replaces a value the environment already has; with 0 the old one would
// stay.
void SetEnvironment(const std::string &name, const std::string &value) {
  setenv(name.c_str(), value.c_str(), 1);
}

bool UnitTakesBack() {
  return true;
}

// The address of a static is a non-null pointer that stays the same for the whole run, which
// serves as a handle where there is no module handle to ask for.
void *ProgramModule() {
  static int anchor;
  return &anchor;
}

int MessageCodePage() {
  return client::CodePage();
}

// The conversion is strict: an argument with one bad sequence is passed on with its original
// bytes, not half converted.
std::vector<std::string> Arguments(int argc, char **argv) {
  std::vector<std::string> args;
  const std::string charset = TerminalCharset();
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    std::string converted;
    if (!charset.empty() && Iconv(charset.c_str(), "UTF-8", arg, &converted, false))
      arg = converted;
    args.push_back(arg);
  }
  return args;
}

// Worked out once, at the first call. setlocale has to come before nl_langinfo, as a program
// starts in the C locale and would be told that one's character set. Only LC_CTYPE is set, so
// number formats stay as they were.
std::string TerminalCharset() {
  static const std::string charset = [] {
    std::setlocale(LC_CTYPE, "");
    const std::string name = nl_langinfo(CODESET);
    // The C locale's ASCII is taken as UTF-8, of which it is a part.
    if (name.empty() || name == "UTF-8" || name == "utf8" || name == "ANSI_X3.4-1968" || name == "ASCII")
      return std::string();
    return name;
  }();
  return charset;
}

// A lossy conversion that ran on some text leaves at least a '?', so false with an empty out means
// iconv_open knew no such conversion; the text then goes out unconverted.
std::string ToTerminal(const std::string &text) {
  const std::string charset = TerminalCharset();
  std::string out;
  if (!charset.empty() && (Iconv("UTF-8", charset.c_str(), text, &out, true) || !out.empty()))
    return out;
  return text;
}

void BinaryStandardStreams() {}

void BinaryStandardInput() {}

void FileSizeLimitFailsWrites() {
  // The signal's default action ends the process; once it is ignored, write returns -1 with EFBIG,
  // which WriteStream reports.
  signal(SIGXFSZ, SIG_IGN);
}

bool WriteStream(Stream stream, const std::string &text, bool bytes, std::string *reason) {
  const int fd = stream == Stream::kOut ? 1 : 2;
  const std::string data = bytes ? text : ToTerminal(text);
  size_t at = 0;
  // write may take only part: of 10 bytes it may take 4, and the next pass starts at byte 4. EINTR
  // before anything was written is simply tried again.
  while (at < data.size()) {
    ssize_t done = write(fd, data.data() + at, data.size() - at);
    if (done < 0 && errno == EINTR)
      continue;
    // A result of 0 sets no errno, so EIO stands in for the reason; going round again could loop
    // without end.
    if (done <= 0) {
      *reason = std::strerror(done < 0 ? errno : EIO);
      return false;
    }
    at += static_cast<size_t>(done);
  }
  return true;
}

bool CloseStandardOutput(std::string *reason) {
  if (close(1) != 0 && errno != EINTR) {
    *reason = std::strerror(errno);
    return false;
  }
  return true;
}

void ShowOnError(const std::string &line) {
  if (write(2, line.data(), line.size()) < 0)
    return;
}

bool ErrorIsTerminal() {
  return isatty(2) == 1;
}

// stat follows symbolic links, so a link is reported as what it points to.
int StatusOf(const std::string &path, FileStatus *status) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0)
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
  // 0666 is lessened by the umask, and only a new file gets it.
  return open(path.c_str(), flags | O_CLOEXEC, what == OpenFor::kCreate ? 0666 : 0);
}

std::ptrdiff_t ReadFd(int fd, char *buffer, size_t size) {
  return read(fd, buffer, size);
}

std::ptrdiff_t WriteFd(int fd, const char *data, size_t size) {
  return write(fd, data, size);
}

int CloseFd(int fd) {
  return close(fd);
}

int SyncFd(int fd) {
  // The conditional covers the whole chain of ||, and errno is looked at only when fsync failed.
  return fsync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : -1;
}

bool SeekToStart(int fd) {
  return lseek(fd, 0, SEEK_SET) == 0;
}

int SetPermissions(int fd, unsigned mode) {
  // fchmod is not subject to the umask, so the file gets exactly these bits, unlike at open.
  return fchmod(fd, mode);
}

int RemovePath(const std::string &path) {
  return unlink(path.c_str());
}

bool RenameReplacing(const std::string &from, const std::string &to, std::string *reason) {
  // rename works only within one file system, so from has to lie on the same one as to.
  if (rename(from.c_str(), to.c_str()) == 0)
    return true;
  *reason = std::strerror(errno);
  return false;
}

int OpenTemporary() {
  const char *directory = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkostemp writes the name it chose over the X's in place, so
  // the unlink below meets the real file; the open descriptor keeps the contents until it is
  // closed.
  std::string name = std::string(directory && *directory ? directory : "/tmp") + "/velkor-XXXXXX";
  const int fd = mkostemp(&name[0], O_CLOEXEC);
  if (fd >= 0)
    unlink(name.c_str());
  return fd;
}

unsigned long ProcessId() {
  return static_cast<unsigned long>(getpid());
}

// Either slash may lead, and each backslash becomes a slash: "\a\b" gives "/a/b". When the path is
// refused, *native is untouched.
bool NativeAbsolutePath(const std::string &path, std::string *native) {
  if (path.empty() || (path[0] != '/' && path[0] != '\\'))
    return false;
  *native = path;
  std::replace(native->begin(), native->end(), '\\', '/');
  return true;
}

void CatchInterrupt(std::atomic<bool> *interrupted) {
  // Stored before the handlers are installed, so that the first signal already finds it. The
  // action's flags are zero, without SA_RESTART: a blocked read or write may return EINTR.
  interruptedFlag = interrupted;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace tool
