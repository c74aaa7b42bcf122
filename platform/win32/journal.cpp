// The journals of a command's undo live in the user's local application
// data, VELKOR below it; each name starts with the logon session's number,
// as the catalogue's mutex is the session's.
#include "platform/journal.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace plat {

std::string JournalDirectory() {
  char base[MAX_PATH];
  const DWORD got = GetEnvironmentVariableA("LOCALAPPDATA", base, sizeof base);
  if (got == 0 || got >= sizeof base)
    return "";
  const std::string directory = std::string(base) + "\\VELKOR";
  if (!CreateDirectoryA(directory.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return "";
  return directory;
}

std::string JournalSessionPrefix() {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return "journal-" + std::to_string(session) + "-";
}

std::string NewJournalName() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  char time[32];
  snprintf(time, sizeof time, "%08lx%08lx", static_cast<unsigned long>(now.dwHighDateTime),
           static_cast<unsigned long>(now.dwLowDateTime));
  return JournalSessionPrefix() + time + "-" + std::to_string(GetCurrentProcessId()) + ".bin";
}

std::vector<std::string> FilesStartingWith(const std::string &directory, const std::string &prefix) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((directory + "\\" + prefix + "*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do
      names.push_back(found.cFileName);
    while (FindNextFileA(find, &found));
    FindClose(find);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool FlushToDisk(std::FILE *file) {
  if (std::fflush(file) != 0)
    return false;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
}

bool TruncateFile(std::FILE *file, uint64_t size) {
  return std::fflush(file) == 0 && _chsize_s(_fileno(file), static_cast<__int64>(size)) == 0 &&
         FlushToDisk(file);
}

bool RemoveFile(const std::string &path) {
  return DeleteFileA(path.c_str()) != 0;
}

char PathSeparator() {
  return '\\';
}

}  // namespace plat
