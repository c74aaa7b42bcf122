// Files for the journal of a command's undo: where they live, a name of
// this process's own, and the few file operations a durable journal needs.
// Paths are UTF-8 (under Windows turned into the wide names the system
// takes, so that any user's folder serves).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat {

// The directory of the user's journals, made when missing; "" where
// commands keep none (natively: the unit takes a change back) or it cannot
// be had.
std::string JournalDirectory();
// The start of the names of this logon session's journals: the journals of
// one session share its catalogue's unit.
std::string JournalSessionPrefix();
// A name for a new journal of this process, after the session's prefix.
std::string NewJournalName();
// The names of the files in directory starting with prefix, sorted.
std::vector<std::string> FilesStartingWith(const std::string &directory, const std::string &prefix);
// What was written to file reaches the disk before this returns.
bool FlushToDisk(std::FILE *file);
// The file ends at size, durably.
bool TruncateFile(std::FILE *file, uint64_t size);
bool RemoveFile(const std::string &path);
// std::fopen of a UTF-8 path.
std::FILE *OpenFile(const std::string &path, const char *mode);
// The separator between a directory and a name.
char PathSeparator();

}  // namespace plat
