// How the registry's file is made, and how it is known again.
#pragma once
#include <sys/types.h>

#include <string>

#include "platform/posix/registry/registry.h"

namespace plat::posix {

// Which file an open hive is, so that a file moved, replaced or cut short
// under its holder is noticed: the file and its -wal and -shm (0: none seen).
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;  // the largest seen: the file never shrinks while in use
  ino_t wal = 0;
  ino_t shm = 0;
};

// Makes the missing directories above path, each with mode 0700, and the
// file itself, if missing, with mode 0600: it is the user's own hive; a new
// file is given to prepare (made under another name) before it is at the
// path, so that it is there whole or not at all. An
// existing file readable by others is made 0600, and so are its -wal and
// -shm. Refused, with *refusal saying why, before anything is written: a
// symbolic link, anything but a regular file, a file of another user or one
// that others may write, and, where the path is the default one, a directory
// of another user or that others may write. A Windows error; *identity is
// the file's on success. Without make nothing is made: kNotFound when no
// file is there, or only an empty one (which the opening would write a new
// hive into).
long MakeRegistryFile(const std::string &path, bool make, long (*prepare)(const std::string &path),
                      std::string *refusal, FileIdentity *identity);

// Removes the -wal and -shm at path that are still those of identity, while
// its connection holds them open: SQLite would take them for the journal of
// the file now at path.
void RemoveStaleJournals(const std::string &path, const FileIdentity &identity);

// path with its directory resolved: SQLite opens that without following a
// link, the directory having been judged already.
std::string ResolvedPath(const std::string &path);

// Whether the file at path, with its -wal and -shm, is still the one of
// identity (whose largest size and journal files are brought up to date).
bool StillAtPath(const std::string &path, FileIdentity *identity);

}  // namespace plat::posix
