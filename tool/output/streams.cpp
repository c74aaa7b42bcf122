#include "tool/output/streams.h"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <vector>

#include "tool/output/failure.h"
#include "tool/output/text.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tool {
namespace {

struct Piece {
  bool bytes;
  std::string data;
};

std::ostringstream &Text() {
  static std::ostringstream text;
  return text;
}

std::vector<Piece> &Pieces() {
  static std::vector<Piece> pieces;
  return pieces;
}

void TakeText() {
  std::string text = Text().str();
  if (!text.empty())
    Pieces().push_back({false, std::move(text)});
  Text().str("");
}

#ifdef _WIN32
std::string LastErrorText() {
  DWORD error = GetLastError();
  wchar_t *text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
  std::wstring wide(text ? text : L"", length);
  LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.'))
    wide.pop_back();
  if (wide.empty())
    return "error " + std::to_string(error);
  return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

// Writes to a console in Unicode, elsewhere the bytes; false with the
// reason on failure.
bool Write(DWORD which, const Piece &piece, std::string *reason) {
  HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    std::u16string wide;
    if (piece.bytes || !Utf8ToUtf16(piece.data, &wide))
      wide = [&] {
        std::u16string w;
        Utf8ToUtf16(Utf8(piece.data), &w);
        return w;
      }();
    size_t at = 0;
    while (at < wide.size()) {
      DWORD done = 0;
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
  while (at < piece.data.size()) {
    DWORD done = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(piece.data.size() - at, 1 << 20));
    if (!WriteFile(handle, piece.data.data() + at, chunk, &done, nullptr) || done == 0) {
      *reason = LastErrorText();
      return false;
    }
    at += done;
  }
  return true;
}

bool Close(std::string *) {
  return true;  // a handle's writes are done when WriteFile returns
}

constexpr DWORD kOut = STD_OUTPUT_HANDLE;
constexpr DWORD kErr = STD_ERROR_HANDLE;
#else
bool Write(int fd, const Piece &piece, std::string *reason) {
  const std::string data = piece.bytes ? piece.data : ToTerminal(piece.data);
  size_t at = 0;
  while (at < data.size()) {
    ssize_t done = write(fd, data.data() + at, data.size() - at);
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

bool Close(std::string *reason) {
  if (close(1) != 0 && errno != EINTR) {
    *reason = std::strerror(errno);
    return false;
  }
  return true;
}

constexpr int kOut = 1;
constexpr int kErr = 2;
#endif

bool WriteAll(std::string *reason) {
  TakeText();
  std::vector<Piece> pieces;
  pieces.swap(Pieces());
  for (const Piece &piece : pieces)
    if (!Write(kOut, piece, reason))
      return false;
  return true;
}

}  // namespace

std::ostream &Out() {
  return Text();
}

void OutBytes(const std::string &bytes) {
  TakeText();
  Pieces().push_back({true, bytes});
}

void FinishOutput() {
  std::string reason;
  if (!WriteAll(&reason) || !Close(&reason))
    Refuse("cannot write standard output: " + reason);
}

void AbandonOutput() {
  std::string reason;
  WriteAll(&reason);
}

void FlushOutput() {
  std::string reason;
  if (!WriteAll(&reason))
    Refuse("cannot write standard output: " + reason);
}

bool OutputEmpty() {
  return Pieces().empty() && Text().tellp() <= 0;
}

void DiscardOutput() {
  Text().str("");
  Pieces().clear();
}

void ErrorLine(const std::string &text) {
  std::string reason;
  Write(kErr, {false, text + "\n"}, &reason);
}

}  // namespace tool
