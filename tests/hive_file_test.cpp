// The native hive is the file at its path, and the user's own: files and
// links it refuses before writing, modes it tightens, a file moved or
// replaced under a process that holds it, and first calls of several
// processes at once on a file not yet made.
#ifndef _WIN32
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "include/velkor.h"
#include "platform/posix/registry_file.h"
#include "support/child_process.h"
#include "support/registry_fixture.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::ScopedEnv;

using testsupport::ScratchDir;

bool Exists(const std::string &path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

mode_t ModeOf(const std::string &path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The bytes of a regular file; nothing for anything else, which is not read.
std::string Bytes(const std::string &path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return "";
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A registry file of the library's at path, made by another process.
void MakeRegistry(const std::string &path, uint32_t value) {
  const pid_t child = testsupport::Spawn([&] {
    setenv("VELKOR_REGISTRY", path.c_str(), 1);
    const int32_t rc = OvSetValueDword("Made", "v", value);
    plat::posix::ReopenRegistry();  // closed: the file alone holds it all
    return rc == 0 ? 0 : 1;
  });
  ASSERT_EQ(0, testsupport::ExitCode(child));
}

// What another process reads as the value "v" of section at the path the
// registry now names; 0 when it has none.
uint32_t ReadElsewhere(const char *section) {
  int pipes[2];
  if (pipe(pipes) != 0)
    return 0;
  const pid_t child = testsupport::Spawn([&] {
    uint32_t value = 0;
    OvGetValueDword(section, "v", &value, 0);
    return write(pipes[1], &value, sizeof value) == sizeof value ? 0 : 1;
  });
  uint32_t value = 0;
  close(pipes[1]);
  if (testsupport::ExitCode(child) != 0 || read(pipes[0], &value, sizeof value) != sizeof value)
    value = 0;
  close(pipes[0]);
  return value;
}

class HiveFile : public testsupport::RegistryTest {
 protected:
  void TearDown() override { plat::posix::ReopenRegistry(); }
};

// Whatever stands at the registry path, nothing is written before it is
// judged, and each refusal says why.
TEST_F(HiveFile, WhatIsNotTheUsersOwnFileIsRefusedBeforeAnyWrite) {
  ScratchDir dir;
  const std::string base = dir.path() + "/";
  const bool root = geteuid() == 0;
  const struct {
    const char *what;
    std::function<std::string()> make;  // the registry path
    const char *reason;                 // after the path the refusal names
    bool needsRoot;
  } cases[] = {
      {"a symbolic link to a registry",
       [&] {
         MakeRegistry(base + "target.db", 1);
         if (symlink((base + "target.db").c_str(), (base + "link.db").c_str()) != 0)
           return std::string();
         return base + "link.db";
       },
       ": a symbolic link", false},
      {"a dangling symbolic link",
       [&] {
         if (symlink((base + "nowhere.db").c_str(), (base + "dangling.db").c_str()) != 0)
           return std::string();
         return base + "dangling.db";
       },
       ": a symbolic link", false},
      {"a device", [] { return std::string("/dev/null"); }, ": not a regular file", false},
      {"a fifo",
       [&] {
         if (mkfifo((base + "fifo.db").c_str(), 0600) != 0)
           return std::string();
         return base + "fifo.db";
       },
       ": not a regular file", false},
      {"a directory",
       [&] {
         if (mkdir((base + "dir.db").c_str(), 0700) != 0)
           return std::string();
         return base + "dir.db";
       },
       ": not a regular file", false},
      {"a registry writable by its group",
       [&] {
         MakeRegistry(base + "group.db", 1);
         chmod((base + "group.db").c_str(), 0620);
         return base + "group.db";
       },
       ": writable by other users", false},
      {"a registry writable by others",
       [&] {
         MakeRegistry(base + "others.db", 1);
         chmod((base + "others.db").c_str(), 0602);
         return base + "others.db";
       },
       ": writable by other users", false},
      {"a registry of another user",
       [&] {
         MakeRegistry(base + "theirs.db", 1);
         if (chown((base + "theirs.db").c_str(), 65534, 65534) != 0)
           return std::string();
         return base + "theirs.db";
       },
       ": owned by another user", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && !root)
      continue;
    const std::string path = c.make();
    ASSERT_FALSE(path.empty());
    const std::string before = Bytes(path);
    const mode_t mode = ModeOf(path);
    ScopedEnv registry("VELKOR_REGISTRY", path.c_str());
    plat::posix::ReopenRegistry();
    EXPECT_EQ(ERR_REGISTRY_ACCESS, OvSetValueDword("Section", "v", 1));
    EXPECT_EQ(path + c.reason, plat::posix::RegistryRefusal());
    plat::posix::ReopenRegistry();
    EXPECT_EQ(mode, ModeOf(path));
    if (path != "/dev/null") {
      EXPECT_EQ(before, Bytes(path));
    }
    for (const char *suffix : {"-journal", "-wal", "-shm"})
      EXPECT_FALSE(Exists(path + suffix)) << suffix;
  }
  ScopedEnv registry("VELKOR_REGISTRY", (base + "target.db").c_str());
  plat::posix::ReopenRegistry();
  EXPECT_EQ(1u, ReadElsewhere("Made")) << "the link's target was written";
}

TEST_F(HiveFile, AJournalFileThatIsALinkIsRefused) {
  ScratchDir dir;
  const std::string path = dir.path() + "/r.db";
  MakeRegistry(path, 1);
  std::ofstream(dir.path() + "/elsewhere") << "x";
  ASSERT_EQ(0, symlink((dir.path() + "/elsewhere").c_str(), (path + "-wal").c_str()));
  ScopedEnv registry("VELKOR_REGISTRY", path.c_str());
  plat::posix::ReopenRegistry();
  EXPECT_EQ(ERR_REGISTRY_ACCESS, OvSetValueDword("Section", "v", 1));
  EXPECT_EQ(path + "-wal: a symbolic link", plat::posix::RegistryRefusal());
  EXPECT_EQ("x", Bytes(dir.path() + "/elsewhere"));
}

// A registry others may read is made the user's alone, and so are its
// journal files.
TEST_F(HiveFile, AFileOthersMayReadIsMadePrivate) {
  ScratchDir dir;
  const std::string path = dir.path() + "/r.db";
  MakeRegistry(path, 1);
  std::ofstream(path + "-shm");
  ASSERT_EQ(0, chmod(path.c_str(), 0644));
  ASSERT_EQ(0, chmod((path + "-shm").c_str(), 0644));
  ScopedEnv registry("VELKOR_REGISTRY", path.c_str());
  plat::posix::ReopenRegistry();
  EXPECT_EQ(0, OvSetValueDword("Section", "v", 2));
  EXPECT_EQ("", plat::posix::RegistryRefusal());
  for (const char *suffix : {"", "-wal", "-shm"})
    EXPECT_EQ(0600u, ModeOf(path + suffix)) << suffix;
}

// Every mode of the file and of each journal, as the opening finds it: a
// file others may write, or of another user, or that is a link or no regular
// file, is refused with nothing changed; one others may only read becomes
// the user's alone; the user's own modes stay.
TEST_F(HiveFile, EachModeOfTheFileAndItsJournalsIsKeptTightenedOrRefused) {
  const bool root = geteuid() == 0;
  enum Setup { kMode, kLink, kDirectory, kOtherOwner };
  const struct {
    Setup setup;
    mode_t mode;         // kMode: the mode given
    const char *reason;  // nullptr: the call succeeds
    mode_t after;        // the mode then, when it succeeds
  } kinds[] = {
      {kMode, 0600, nullptr, 0600},
      {kMode, 0640, nullptr, 0600},
      {kMode, 0644, nullptr, 0600},
      {kMode, 0604, nullptr, 0600},
      {kMode, 0610, nullptr, 0600},
      {kMode, 0601, nullptr, 0600},
      {kMode, 0620, ": writable by other users", 0},
      {kMode, 0602, ": writable by other users", 0},
      {kMode, 0660, ": writable by other users", 0},
      {kMode, 0666, ": writable by other users", 0},
      {kLink, 0, ": a symbolic link", 0},
      {kDirectory, 0, ": not a regular file", 0},
      {kOtherOwner, 0, ": owned by another user", 0},
  };
  ScratchDir dir;
  int n = 0;
  for (const char *suffix : {"", "-wal", "-shm"}) {
    for (const auto &kind : kinds) {
      const char *const setups[] = {"mode", "link", "directory", "other owner"};
      char trace[64];
      std::snprintf(trace, sizeof trace, "file%s %s %04o", suffix, setups[kind.setup],
                    static_cast<unsigned>(kind.mode));
      SCOPED_TRACE(trace);
      if (kind.setup == kOtherOwner && !root)
        continue;
      const std::string path = dir.path() + "/m" + std::to_string(++n) + ".db";
      const std::string file = path + suffix;
      MakeRegistry(path, 1);
      if (*suffix && kind.setup != kLink && kind.setup != kDirectory)
        // Not empty, which SQLite would make 0600 itself; no journal it reads.
        std::ofstream(file.c_str()) << "x";
      switch (kind.setup) {
        case kMode:
          ASSERT_EQ(0, chmod(file.c_str(), kind.mode));
          break;
        case kLink:
          std::ofstream((path + ".target").c_str()) << "x";
          if (!*suffix) {
            ASSERT_EQ(0, rename(path.c_str(), (path + ".target").c_str()));
          }
          ASSERT_EQ(0, symlink((path + ".target").c_str(), file.c_str()));
          break;
        case kDirectory:
          if (!*suffix) {
            ASSERT_EQ(0, unlink(path.c_str()));
          }
          ASSERT_EQ(0, mkdir(file.c_str(), 0700));
          break;
        case kOtherOwner:
          ASSERT_EQ(0, chown(file.c_str(), 65534, 65534));
          break;
      }
      const std::string before = Bytes(path);
      const mode_t mode = ModeOf(file);
      ScopedEnv registry("VELKOR_REGISTRY", path.c_str());
      plat::posix::ReopenRegistry();
      const int32_t rc = OvSetValueDword("Section", "v", 2);
      if (kind.reason) {
        EXPECT_EQ(ERR_REGISTRY_ACCESS, rc);
        EXPECT_EQ(file + kind.reason, plat::posix::RegistryRefusal());
        plat::posix::ReopenRegistry();
        EXPECT_EQ(mode, ModeOf(file));
        EXPECT_EQ(before, Bytes(path));
      } else {
        EXPECT_EQ(0, rc) << plat::posix::RegistryRefusal();
        EXPECT_EQ(kind.after, ModeOf(file));
        plat::posix::ReopenRegistry();
        EXPECT_EQ(2u, ReadElsewhere("Section"));
      }
    }
  }
}

// A program with a connection of its own on the registry file calls the
// library, and another program comes and goes: the first one's locks on
// the file and its journals stand throughout (the library's opening judges
// the files by path), so the second one neither takes the journals for
// unused nor removes them, and every write of the first is in the file.
TEST_F(HiveFile, AProgramsOwnConnectionKeepsItsLocksAcrossTheLibrarysOpening) {
  ScratchDir dir;
  const std::string path = dir.path() + "/r.db";
  MakeRegistry(path, 1);
  ScopedEnv registry("VELKOR_REGISTRY", path.c_str());
  plat::posix::ReopenRegistry();
  constexpr int kRows = 10;
  int ready[2], done[2];
  ASSERT_EQ(0, pipe(ready));
  ASSERT_EQ(0, pipe(done));
  const pid_t host = testsupport::Spawn([&] {
    close(ready[0]);
    close(done[1]);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_busy_timeout(db, 10000) != SQLITE_OK ||
        sqlite3_exec(db, "CREATE TABLE host(n INTEGER); INSERT INTO host VALUES (1);", nullptr, nullptr,
                     nullptr) != SQLITE_OK)
      return 2;
    uint32_t value = 0;
    if (OvGetValueDword("Made", "v", &value, 0) != 0 || value != 1)
      return 3;  // the library's first opening in this process
    if (write(ready[1], "r", 1) != 1)
      return 4;
    char byte;
    if (read(done[0], &byte, 1) != 1)  // the other program has come and gone
      return 5;
    for (int i = 2; i <= kRows; ++i) {
      const std::string insert = "INSERT INTO host VALUES (" + std::to_string(i) + ")";
      if (sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return 6;
    }
    if (write(ready[1], "w", 1) != 1)
      return 7;
    read(done[0], &byte, 1);  // held open until the rows were read elsewhere
    sqlite3_close(db);
    return 0;
  });
  close(ready[1]);
  close(done[0]);
  char byte = 0;
  ASSERT_EQ(1, read(ready[0], &byte, 1));
  const pid_t visitor = testsupport::Spawn([] {
    const int32_t rc = OvSetValueDword("Visitor", "v", 5);
    plat::posix::ReopenRegistry();  // its connection closed: the last one, were the host's locks gone
    return rc == 0 ? 0 : 1;
  });
  EXPECT_EQ(0, testsupport::ExitCode(visitor));
  ASSERT_EQ(1, write(done[1], "d", 1));
  ASSERT_EQ(1, read(ready[0], &byte, 1));
  // Read by a fresh process while the host still holds its connection.
  int counted[2];
  ASSERT_EQ(0, pipe(counted));
  const pid_t reader = testsupport::Spawn([&] {
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT count(*) FROM host", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      rows = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return write(counted[1], &rows, sizeof rows) == sizeof rows ? 0 : 1;
  });
  EXPECT_EQ(0, testsupport::ExitCode(reader));
  int rows = -1;
  close(counted[1]);
  EXPECT_EQ(static_cast<ssize_t>(sizeof rows), read(counted[0], &rows, sizeof rows));
  close(counted[0]);
  EXPECT_EQ(kRows, rows) << "committed writes of the program lost";
  close(done[1]);
  EXPECT_EQ(0, testsupport::ExitCode(host));
  close(ready[0]);
  EXPECT_EQ(5u, ReadElsewhere("Visitor"));
}

// The default directory may be a link, to a directory of the user's own
// that nobody else may write.
TEST_F(HiveFile, ADefaultDirectoryLinkedToWhereOthersWriteIsRefused) {
  ScratchDir dir;
  ScopedEnv registry("VELKOR_REGISTRY", nullptr);
  ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
  const std::string open = dir.path() + "/open", own = dir.path() + "/own";
  ASSERT_EQ(0, mkdir(open.c_str(), 0700));
  ASSERT_EQ(0, chmod(open.c_str(), 0777));
  ASSERT_EQ(0, mkdir(own.c_str(), 0700));
  const std::string link = dir.path() + "/velkor";

  ASSERT_EQ(0, symlink(open.c_str(), link.c_str()));
  plat::posix::ReopenRegistry();
  EXPECT_EQ(ERR_REGISTRY_ACCESS, OvSetValueDword("Section", "v", 1));
  EXPECT_EQ(link + ": a link to a directory other users may write", plat::posix::RegistryRefusal());
  EXPECT_FALSE(Exists(open + "/registry.db"));

  ASSERT_EQ(0, unlink(link.c_str()));
  ASSERT_EQ(0, symlink(own.c_str(), link.c_str()));
  plat::posix::ReopenRegistry();
  EXPECT_EQ(0, OvSetValueDword("Section", "v", 1)) << plat::posix::RegistryRefusal();
  EXPECT_TRUE(Exists(own + "/registry.db"));
}

// A process holds the registry open while the file at its path is taken
// away or replaced; its next write is either in the file at the path, as
// another process reads it, or a failure.
TEST_F(HiveFile, AWriteAfterTheFileMovedReachesTheFileAtThePathOrFails) {
  ScratchDir dir;
  const struct {
    const char *what;
    void (*change)(const std::string &dir, const std::string &path);
  } cases[] = {
      {"deleted with its journal files",
       [](const std::string &, const std::string &path) {
         for (const char *suffix : {"", "-wal", "-shm"})
           std::remove((path + suffix).c_str());
       }},
      {"only the file deleted",
       [](const std::string &, const std::string &path) { std::remove(path.c_str()); }},
      {"renamed over by another registry",
       [](const std::string &dir, const std::string &path) {
         MakeRegistry(dir + "/other.db", 9);
         std::rename((dir + "/other.db").c_str(), path.c_str());
       }},
      {"truncated", [](const std::string &, const std::string &path) { (void)truncate(path.c_str(), 0); }},
      {"its directory moved and made anew",
       [](const std::string &dir, const std::string &) {
         std::rename((dir + "/hive").c_str(), (dir + "/hive.old").c_str());
         mkdir((dir + "/hive").c_str(), 0700);
       }},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string caseDir = dir.path() + "/" + std::to_string(++n);
    ASSERT_EQ(0, mkdir(caseDir.c_str(), 0700));
    const std::string path = caseDir + "/hive/registry.db";
    ScopedEnv registry("VELKOR_REGISTRY", path.c_str());
    plat::posix::ReopenRegistry();
    ASSERT_EQ(0, OvSetValueDword("Before", "v", 1));
    c.change(caseDir, path);
    const int32_t rc = OvSetValueDword("After", "v", 5);
    if (rc == 0) {
      EXPECT_EQ(5u, ReadElsewhere("After")) << "acknowledged and nowhere to be found";
    } else {
      EXPECT_EQ(ERR_REGISTRY_ACCESS, rc);
    }
    if (std::string(c.what) == "renamed over by another registry") {
      EXPECT_EQ(9u, ReadElsewhere("Made"));
    }
  }
}

// A new hive is made whole under a name of the making process's own and only
// then put at its path: a maker killed part-way leaves nothing at the path,
// and what it left under its own name goes with the next making.
TEST_F(HiveFile, ANewFileIsAtItsPathWholeOrNotAtAll) {
  ScratchDir dir;
  const std::string path = dir.path() + "/r.db";
  const pid_t ended = testsupport::Spawn([] { return 0; });
  ASSERT_EQ(0, testsupport::ExitCode(ended));
  const std::string left = path + ".new-" + std::to_string(ended);
  std::ofstream(left.c_str()) << "half";
  std::ofstream((left + "-journal").c_str()) << "half";
  const std::string alive = path + ".new-" + std::to_string(getpid());
  ScopedEnv registry("VELKOR_REGISTRY", path.c_str());
  plat::posix::ReopenRegistry();
  ASSERT_EQ(0, OvSetValueDword("Section", "v", 3));
  for (const char *suffix : {"", "-journal"})
    EXPECT_FALSE(Exists(left + suffix)) << suffix;
  EXPECT_FALSE(Exists(alive));
  EXPECT_FALSE(Exists(path + "-journal"));
  EXPECT_EQ(0600u, ModeOf(path));
  plat::posix::ReopenRegistry();
  EXPECT_EQ(3u, ReadElsewhere("Section"));
}

// Eight processes make their first call at one moment on a file that does
// not exist yet: making it, switching it to WAL and marking it waits like
// any other busy case. Ten rounds.
TEST_F(HiveFile, FirstCallsOfEightProcessesAtOnceAllSucceed) {
  ScratchDir dir;
  constexpr int kProcesses = 8, kRounds = 10;
  int failed = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string path = dir.path() + "/r" + std::to_string(round) + ".db";
    ScopedEnv registry("VELKOR_REGISTRY", path.c_str());
    plat::posix::ReopenRegistry();
    int event[2];
    ASSERT_EQ(0, pipe(event));
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
      children.push_back(testsupport::Spawn([&, i] {
        close(event[1]);
        char byte;
        if (read(event[0], &byte, 1) != 0)  // the parent's end closing is the event
          return 2;
        return OvSetValueDword("First", ("v" + std::to_string(i)).c_str(), 1) == 0 ? 0 : 1;
      }));
    }
    close(event[0]);
    close(event[1]);
    for (pid_t child : children)
      failed += testsupport::ExitCode(child) == 0 ? 0 : 1;
  }
  EXPECT_EQ(0, failed) << "of " << kProcesses * kRounds << " first calls";
}

// Rows a damaged or crafted file may hold, below the desktop root (its row
// id is ?1; ?2 is the id of the conduit's key).
const struct {
  const char *what;
  const char *sql;
} kDamages[] = {
    {"a key with an empty name", "INSERT INTO keys(parent, name, fold) VALUES (?1, x'', randomblob(8))"},
    {"a key named with a backslash",
     "INSERT INTO keys(parent, name, fold) VALUES (?1, 'Component1\\x', randomblob(8))"},
    {"a key with a NUL in its name",
     "INSERT INTO keys(parent, name, fold) VALUES (?1, x'41004200', randomblob(8))"},
    {"a key name over the limit",
     "INSERT INTO keys(parent, name, fold) VALUES (?1, CAST(printf('%.300c', 'x') AS BLOB), randomblob(8))"},
    {"the hive's own row below the conduit's key",
     "UPDATE keys SET parent = ?2, name = 'Loop', fold = x'004C' WHERE id = 1"},
    {"the desktop root below its own conduit key", "UPDATE keys SET parent = ?2 WHERE id = ?1"},
};

void Damage(const std::string &path, const char *sql) {
  sqlite3 *db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
  sqlite3_stmt *stmt = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr)) << sqlite3_errmsg(db);
  const char *ids =
      "SELECT (SELECT id FROM keys WHERE name = CAST('Orvik Desktop' AS BLOB)), (SELECT id FROM keys WHERE "
      "name = "
      "'Component0')";
  sqlite3_stmt *find = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, ids, -1, &find, nullptr));
  ASSERT_EQ(SQLITE_ROW, sqlite3_step(find));
  sqlite3_bind_int64(stmt, 1, sqlite3_column_int64(find, 0));
  sqlite3_bind_int64(stmt, 2, sqlite3_column_int64(find, 1));
  sqlite3_finalize(find);
  EXPECT_EQ(SQLITE_DONE, sqlite3_step(stmt)) << sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

// A file with rows the registry could never have made: every walk passes
// over them, none goes round a cycle, and nobody crashes, the tool neither.
TEST_F(HiveFile, DamagedRowsAreWalkedPastWithoutACrash) {
  ScratchDir dir;
  int n = 0;
  for (const auto &damage : kDamages) {
    SCOPED_TRACE(damage.what);
    const std::string path = dir.path() + "/d" + std::to_string(++n) + ".db";
    ScopedEnv registry("VELKOR_REGISTRY", path.c_str());
    plat::posix::ReopenRegistry();
    ASSERT_EQ(0, VkInstallCreator("abcd", 0));
    ASSERT_EQ(0, UiInstallCreator("uimo"));
    ASSERT_EQ(0, NmRegister("n.dll"));
    plat::posix::ReopenRegistry();
    Damage(path, damage.sql);
    const bool rootMoved = std::string(damage.sql).find("WHERE id = ?1") != std::string::npos;
    const pid_t child = testsupport::Spawn([&] {
      CreatorListRecord list[100];
      int32_t count = 100;
      int32_t notifiers = 0;
      const int32_t conduits = VkGetConduitCount();
      const int32_t listed = VkGetCreatorIDList(list, &count);
      const int32_t uis = UiGetCount();
      NmGetCount(&notifiers);
      VkRestoreZentrelSettings(1);
      // What can still be reached is found; the desktop root below its own
      // key cannot be reached at all.
      if (rootMoved)
        return 0;
      return conduits == 1 && listed == 0 && count == 1 && uis == 1 && notifiers == 1 ? 0 : 1;
    });
    EXPECT_EQ(0, testsupport::ExitCode(child));
    for (const char *command : {"conduit list", "export"}) {
      const std::string line = std::string(VELKOR_TOOL_FILE) + " " + command + " >/dev/null 2>&1";
      const int status = std::system(line.c_str());
      EXPECT_FALSE(WIFSIGNALED(status)) << command;
      EXPECT_NE(128 + 11, WEXITSTATUS(status)) << command;
    }
  }
}

}  // namespace
#endif
