// Natively a command's unit takes its change back: no journal directory.
// The file operations serve the journal's tests.
#include "platform/journal.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>

namespace plat {

std::string JournalDirectory() {
  return "";
}

std::string JournalSessionPrefix() {
  return "journal-";
}

// The process id alone tells names apart: process 4242 gets journal-4242.bin, and the same again
// on a second call.
std::string NewJournalName() {
  return JournalSessionPrefix() + std::to_string(getpid()) + ".bin";
}

std::vector<std::string> FilesStartingWith(const std::string &directory, const std::string &prefix) {
  std::vector<std::string> names;
  // A directory that can't be opened gives an empty list, just as one without matches does.
  if (DIR *dir = opendir(directory.c_str())) {
    while (const dirent *entry = readdir(dir))
      if (std::string name = entry->d_name; name.compare(0, prefix.size(), prefix) == 0)
        names.push_back(name);
    closedir(dir);
  }
  // readdir promises no order. Names sort as text, so journal-10.bin comes before journal-9.bin.
  std::sort(names.begin(), names.end());
  return names;
}

bool FlushToDisk(std::FILE *file) {
  // fsync sees only what has left stdio's buffer, so fflush must come first.
  return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

bool TruncateFile(std::FILE *file, uint64_t size) {
  // Flushing first keeps buffered bytes from being written after the cut and growing the file
  // again.
  return std::fflush(file) == 0 && ftruncate(fileno(file), static_cast<off_t>(size)) == 0 &&
         fsync(fileno(file)) == 0;
}

bool RemoveFile(const std::string &path) {
  return unlink(path.c_str()) == 0;
}

std::FILE *OpenFile(const std::string &path, const char *mode) {
  return std::fopen(path.c_str(), mode);
}

char PathSeparator() {
  return '/';
}

}  // namespace plat
