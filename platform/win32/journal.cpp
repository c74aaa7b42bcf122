// The journals of a command's undo live in the user's local application
// data, VELKOR below it; each name starts with the logon session's number,
// as the catalogue's mutex is the session's. Names go to the system wide.
#include "platform/journal.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace plat {
namespace {

std::wstring Wide(const std::string &text) {
  std::wstring wide(text.size() + 1, L'\0');
  // UTF-8 never needs more UTF-16 units than it has bytes, so the buffer suffices. The resize
  // drops the unused tail, and a failed conversion, which returns 0, leaves an empty string.
  wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                                      &wide[0], static_cast<int>(wide.size()))));
  return wide;
}

std::string Utf8(const wchar_t *wide) {
  // With length -1 the size counts the terminator: 0 is a failure and 1 an empty text. The
  // terminator is written into the string and then popped.
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1)
    return "";
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], size, nullptr, nullptr);
  text.pop_back();
  return text;
}

}  // namespace

std::string JournalDirectory() {
  wchar_t base[MAX_PATH];
  const DWORD got = GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, which means base was not filled.
  if (got == 0 || got >= MAX_PATH)
    return "";
  const std::wstring directory = std::wstring(base) + L"\\VELKOR";
  // Creates the last level only; a directory that is already there counts as success.
  if (!CreateDirectoryW(directory.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return "";
  return Utf8(directory.c_str());
}

std::string JournalSessionPrefix() {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return "journal-" + std::to_string(session) + "-";
}

// The time is 16 hex digits, high half first: halves 0x01DA0000 and 0x5 give "01da000000000005".
// The fixed width makes the names of one session sort by time, and the process id separates
// processes that read the same time.
std::string NewJournalName() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  char time[32];
  snprintf(time, sizeof time, "%08lx%08lx", static_cast<unsigned long>(now.dwHighDateTime),
           static_cast<unsigned long>(now.dwLowDateTime));
  return JournalSessionPrefix() + time + "-" + std::to_string(GetCurrentProcessId()) + ".bin";
}

// Returns bare names without the directory, and an empty list when nothing matches or the search
// fails. The search itself promises no order, hence the sort.
std::vector<std::string> FilesStartingWith(const std::string &directory, const std::string &prefix) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(Wide(directory + "\\" + prefix + "*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do
      names.push_back(Utf8(found.cFileName));
    while (FindNextFileW(find, &found));
    FindClose(find);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool FlushToDisk(std::FILE *file) {
  // The C library's buffer must reach the system first, since FlushFileBuffers knows nothing of
  // bytes still held in the stream.
  if (std::fflush(file) != 0)
    return false;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
}

bool TruncateFile(std::FILE *file, uint64_t size) {
  // Pending writes go out before the cut; left in the stream, they could land after it and
  // lengthen the file again.
  return std::fflush(file) == 0 && _chsize_s(_fileno(file), static_cast<__int64>(size)) == 0 &&
         FlushToDisk(file);
}

bool RemoveFile(const std::string &path) {
  return DeleteFileW(Wide(path).c_str()) != 0;
}

std::FILE *OpenFile(const std::string &path, const char *mode) {
  return _wfopen(Wide(path).c_str(), Wide(mode).c_str());
}

char PathSeparator() {
  return '\\';
}

}  // namespace plat
