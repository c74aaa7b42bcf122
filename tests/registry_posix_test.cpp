// The posix registry's own promises: a private file, data that outlives the
// connection, and several processes sharing the file, one of them killed at
// any instant, without losing a finished call.
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "include/velkor.h"
#include "platform/call.h"
#include "platform/codepage.h"
#include "platform/posix/registry_db.h"
#include "platform/posix/registry_errors.h"
#include "platform/posix/registry_file.h"
#include "platform/registry.h"
#include "store/store.h"
#include "support/child_process.h"
#include "support/hive_file.h"
#include "support/registry_fixture.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"

namespace {

using plat::RegKey;

constexpr char kRoot[] = "Software\\VelkorTest\\Posix";

using testsupport::ScopedEnv;

// Runs the scope under another code page, chosen again by the code-page
// service; the one before comes back at the end.
class ScopedCodePage {
 public:
  explicit ScopedCodePage(const char *page) : env_(std::in_place, "VELKOR_CODEPAGE", page) {
    plat::ReloadCodePage();
  }
  ~ScopedCodePage() {
    env_.reset();
    plat::ReloadCodePage();
  }

 private:
  std::optional<ScopedEnv> env_;
};

using testsupport::ScratchDir;

// No umask bits for the scope: modes must be what the registry asks for.
class NoUmask {
 public:
  NoUmask() : old_(umask(0)) {}
  ~NoUmask() { umask(old_); }

 private:
  mode_t old_;
};

int ModeOf(const std::string &path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

using testsupport::IntegrityCheck;

bool HasValue(RegKey key, const std::string &name, uint32_t expected) {
  uint32_t type = 0, data = 0, size = sizeof data;
  return plat::KeyQueryValue(key, name.c_str(), &type, &data, &size) == plat::kOk &&
         type == plat::kRegDword && data == expected;
}

bool HasKey(RegKey parent, const std::string &path) {
  RegKey key = nullptr;
  if (plat::KeyOpen(parent, path.c_str(), &key) != plat::kOk)
    return false;
  plat::KeyClose(key);
  return true;
}

class RegistryPosixTest : public testsupport::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    ASSERT_EQ(plat::kOk, plat::KeyCreate(nullptr, kRoot, &root_, nullptr));
  }
  void TearDown() override { plat::KeyClose(root_); }

  RegKey root_ = nullptr;
};

TEST_F(RegistryPosixTest, TheFileIsFoundFromTheEnvironment) {
  ScopedEnv home("HOME", "/home/someone");
  struct Case {
    const char *registry, *config;
    std::string path;
  } cases[] = {
      {"/tmp/x/hive.db", "/tmp/config", "/tmp/x/hive.db"},
      {nullptr, "/tmp/config", "/tmp/config/velkor/registry.db"},
      {"", "/tmp/config", "/tmp/config/velkor/registry.db"},
      {nullptr, "relative/config", "/home/someone/.config/velkor/registry.db"},
      {nullptr, nullptr, "/home/someone/.config/velkor/registry.db"},
  };
  for (const Case &c : cases) {
    ScopedEnv registry("VELKOR_REGISTRY", c.registry);
    ScopedEnv config("XDG_CONFIG_HOME", c.config);
    EXPECT_EQ(c.path, plat::posix::RegistryPath());
  }
}

TEST_F(RegistryPosixTest, TheHiveIsPrivate) {
  ScratchDir dir;
  const std::string &scratch = dir.path();
  ASSERT_FALSE(scratch.empty());
  NoUmask noUmask;
  {
    ScopedEnv registry("VELKOR_REGISTRY", nullptr);
    ScopedEnv config("XDG_CONFIG_HOME", (scratch + "/config").c_str());
    plat::posix::ReopenRegistry();
    RegKey key = nullptr;
    ASSERT_EQ(plat::kOk, plat::KeyCreate(nullptr, "Software", &key, nullptr));
    plat::KeyClose(key);
    EXPECT_EQ(scratch + "/config/velkor/registry.db", plat::posix::RegistryPath());
    EXPECT_EQ(0700, ModeOf(scratch + "/config"));
    EXPECT_EQ(0700, ModeOf(scratch + "/config/velkor"));
    EXPECT_EQ(0600, ModeOf(scratch + "/config/velkor/registry.db"));
    for (const char *suffix : {"-wal", "-shm"}) {
      int mode = ModeOf(scratch + "/config/velkor/registry.db" + suffix);
      EXPECT_TRUE(mode == -1 || mode == 0600) << suffix << " " << mode;
    }
  }
  {
    ScopedEnv registry("VELKOR_REGISTRY", (scratch + "/a/b/hive.db").c_str());
    plat::posix::ReopenRegistry();
    RegKey key = nullptr;
    ASSERT_EQ(plat::kOk, plat::KeyCreate(nullptr, "Software", &key, nullptr));
    plat::KeyClose(key);
    EXPECT_EQ(0700, ModeOf(scratch + "/a"));
    EXPECT_EQ(0700, ModeOf(scratch + "/a/b"));
    EXPECT_EQ(0600, ModeOf(scratch + "/a/b/hive.db"));
    plat::posix::ReopenRegistry();
  }
}

TEST_F(RegistryPosixTest, DataOutlivesTheConnection) {
  RegKey key = nullptr;
  ASSERT_EQ(plat::kOk, plat::KeyCreate(root_, "Kept\\Deeper", &key, nullptr));
  for (const char *name : {"zeta", "alpha", "mid"})
    ASSERT_EQ(plat::kOk, plat::KeySetDword(key, name, 42));
  ASSERT_EQ(plat::kOk, plat::KeySetString(key, "text", "still here"));

  plat::posix::ReopenRegistry();
  // Handles of the closed connection are dead, and closing them frees them.
  char name[16];
  uint32_t size = sizeof name;
  EXPECT_EQ(plat::kInvalidHandle, plat::KeyEnumValue(key, 0, name, &size));
  EXPECT_EQ(plat::kInvalidHandle, plat::KeySetDword(key, "late", 1));
  EXPECT_EQ(plat::kOk, plat::KeyClose(key));
  EXPECT_EQ(plat::kOk, plat::KeyClose(root_));
  root_ = nullptr;

  ASSERT_EQ(plat::kOk, plat::KeyOpen(nullptr, "Software\\VelkorTest\\Posix\\Kept\\Deeper", &key));
  std::vector<std::string> values;
  for (uint32_t i = 0;; ++i) {
    size = sizeof name;
    if (plat::KeyEnumValue(key, i, name, &size) != plat::kOk)
      break;
    values.push_back(name);
  }
  EXPECT_EQ((std::vector<std::string>{"zeta", "alpha", "mid", "text"}), values);
  EXPECT_TRUE(HasValue(key, "mid", 42));
  char text[16];
  uint32_t type = 0;
  size = sizeof text;
  ASSERT_EQ(plat::kOk, plat::KeyQueryValue(key, "text", &type, text, &size));
  EXPECT_STREQ("still here", text);
  plat::KeyClose(key);
  EXPECT_EQ("ok", IntegrityCheck(plat::posix::RegistryPath()));
}

using testsupport::ExitCode;
using testsupport::Spawn;

// The calls of a unit take effect together or not at all, what a failing
// call keeps of its work included.
TEST_F(RegistryPosixTest, AUnitIsOneTransaction) {
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "rolled back");
    ASSERT_EQ(plat::kOk, plat::BeginCall(plat::CallAccess::kWrite));
    RegKey key = nullptr;
    ASSERT_EQ(plat::kOk, plat::KeyCreate(root_, "Batch\\Inner", &key, nullptr));
    ASSERT_EQ(plat::kOk, plat::KeySetDword(key, "one", 1));
    // A name too long fails after making its parent, which stays.
    std::string tooLong = "M\\" + std::string(257, 'n');
    RegKey failed = nullptr;
    EXPECT_EQ(plat::kInvalidParameter, plat::KeyCreate(root_, tooLong.c_str(), &failed, nullptr));
    EXPECT_TRUE(HasKey(root_, "M"));
    EXPECT_TRUE(HasValue(key, "one", 1));
    plat::KeyClose(key);
    ASSERT_EQ(plat::kOk, plat::EndCall(commit));
    EXPECT_EQ(commit, HasKey(root_, "Batch\\Inner"));
    EXPECT_EQ(commit, HasKey(root_, "M"));
  }
  // Another process sees the unit's work only once it is committed.
  ASSERT_EQ(plat::kOk, plat::BeginCall(plat::CallAccess::kWrite));
  RegKey key = nullptr;
  ASSERT_EQ(plat::kOk, plat::KeyCreate(root_, "Pending", &key, nullptr));
  plat::KeyClose(key);
  std::string path = plat::posix::RegistryPath();
  sqlite3 *db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr));
  auto count = [db] {
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM keys WHERE CAST(name AS TEXT) = 'Pending'", -1, &stmt,
                       nullptr);
    int n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return n;
  };
  EXPECT_EQ(0, count());
  ASSERT_EQ(plat::kOk, plat::EndCall(true));
  EXPECT_EQ(1, count());
  sqlite3_close(db);
}

// When SQLite takes a unit's transaction back under it (as it may on a
// full disk), the calls after that fail rather than commit one by one, and
// the unit's end is a failure: nothing of the unit is in the file.
TEST_F(RegistryPosixTest, AUnitWhoseTransactionSQLiteTookBackKeepsNothing) {
  ASSERT_EQ(plat::kOk, plat::BeginCall(plat::CallAccess::kWrite));
  RegKey key = nullptr;
  ASSERT_EQ(plat::kOk, plat::KeyCreate(root_, "Before", &key, nullptr));
  plat::KeyClose(key);
  sqlite3 *db = plat::posix::State().db;
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr));
  EXPECT_NE(plat::kOk, plat::KeyCreate(root_, "After", &key, nullptr));
  EXPECT_NE(plat::kOk, plat::KeySetDword(root_, "after", 1));
  EXPECT_NE(plat::kOk, plat::EndCall(true));
  EXPECT_FALSE(HasKey(root_, "Before"));
  EXPECT_FALSE(HasKey(root_, "After"));
  EXPECT_FALSE(HasValue(root_, "after", 1));
  // The next unit works as ever.
  ASSERT_EQ(plat::kOk, plat::BeginCall(plat::CallAccess::kWrite));
  ASSERT_EQ(plat::kOk, plat::KeyCreate(root_, "Next", &key, nullptr));
  plat::KeyClose(key);
  ASSERT_EQ(plat::kOk, plat::EndCall(true));
  EXPECT_TRUE(HasKey(root_, "Next"));
}

// A unit taken back gives the row ids of the keys it made again: a handle
// kept on such a key finds it deleted, and never the key made next.
TEST_F(RegistryPosixTest, AHandleOnAKeyOfAUnitTakenBackFindsItDeleted) {
  ASSERT_EQ(plat::kOk, plat::BeginCall(plat::CallAccess::kWrite));
  RegKey gone = nullptr, kept = nullptr, next = nullptr;
  ASSERT_EQ(plat::kOk, plat::KeyCreate(root_, "Kept", &kept, nullptr));
  ASSERT_EQ(plat::kOk, plat::KeyCreate(root_, "Gone", &gone, nullptr));
  ASSERT_EQ(plat::kOk, plat::EndCall(false));
  ASSERT_EQ(plat::kOk, plat::KeyCreate(root_, "Next", &next, nullptr));
  EXPECT_EQ(plat::kKeyDeleted, plat::KeySetDword(gone, "v", 1));
  EXPECT_EQ(plat::kKeyDeleted, plat::KeySetDword(kept, "v", 1));
  uint32_t subkeys = 9;
  EXPECT_EQ(plat::kKeyDeleted, plat::KeyQueryInfo(gone, &subkeys, nullptr, nullptr, nullptr));
  EXPECT_FALSE(HasValue(next, "v", 1));
  // A key that was there before the unit stays reachable through its handle.
  EXPECT_EQ(plat::kOk, plat::KeySetDword(root_, "v", 2));
  for (RegKey key : {gone, kept, next})
    plat::KeyClose(key);
}

// The keys named name in the file at path alone: a copy of the file without
// its write-ahead log, as a copy made after the programs ended would be.
int KeysNamedInTheFileAlone(const std::string &path, const std::string &name) {
  ScratchDir dir;
  const std::string copy = dir.path() + "/copy.db";
  {
    std::ifstream in(path, std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
  }
  sqlite3 *db = nullptr;
  int n = -1;
  if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM keys WHERE CAST(name AS TEXT) = ?1", -1, &stmt,
                           nullptr) == SQLITE_OK &&
        sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      n = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return n;
}

long SizeOf(const std::string &path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : 0;
}

// A program that ends leaves what it wrote in the file itself, whether
// another process still has the file open or not; with none, the log goes.
TEST_F(RegistryPosixTest, AProgramThatEndsLeavesTheFileWhole) {
  const std::string path = plat::posix::RegistryPath();
  for (bool alone : {false, true}) {
    SCOPED_TRACE(alone ? "the file open nowhere else" : "the file open in this process too");
    // The child opens its own connection, and this process its own after
    // the fork or none.
    plat::posix::ReopenRegistry();
    int go[2];
    ASSERT_EQ(0, pipe(go));
    const std::string name = alone ? "EndedAlone" : "Ended";
    const pid_t pid = fork();
    if (pid == 0) {
      close(go[1]);
      char start;
      if (read(go[0], &start, 1) != 1)
        _exit(2);
      RegKey key = nullptr;
      const bool made =
          plat::KeyCreate(nullptr, (std::string(kRoot) + "\\" + name).c_str(), &key, nullptr) == plat::kOk;
      plat::KeyClose(key);
      std::exit(made ? 0 : 1);  // as a program ends, its exit work run
    }
    close(go[0]);
    if (!alone) {
      EXPECT_TRUE(HasKey(nullptr, kRoot));
    }
    ASSERT_EQ(1, write(go[1], "g", 1));
    close(go[1]);
    ASSERT_EQ(0, testsupport::ExitCode(pid));
    EXPECT_EQ(1, KeysNamedInTheFileAlone(path, name));
    if (alone) {
      EXPECT_EQ(0, SizeOf(path + "-wal"));
    }
  }
}

// One large unit leaves no large log behind it for the rest of a run: once
// checkpointed, the log starts again and is cut back.
TEST_F(RegistryPosixTest, TheLogIsCutBackAfterALargeUnit) {
  const std::string wal = plat::posix::RegistryPath() + "-wal";
  const long kBound = 4L << 20;
  const std::string data(4000, 'x');
  ASSERT_EQ(plat::kOk, plat::BeginCall(plat::CallAccess::kWrite));
  for (int i = 0; i < 2000; ++i)
    ASSERT_EQ(plat::kOk, plat::KeySetValue(root_, ("v" + std::to_string(i)).c_str(), plat::kRegBinary,
                                           data.data(), static_cast<uint32_t>(data.size())));
  ASSERT_EQ(plat::kOk, plat::EndCall());
  EXPECT_GT(SizeOf(wal), kBound);
  for (uint32_t i = 0; i < 10; ++i)
    ASSERT_EQ(plat::kOk, plat::KeySetDword(root_, "small", i));
  EXPECT_LE(SizeOf(wal), kBound);
}

TEST_F(RegistryPosixTest, TwoProcessesWritingAtOnceLoseNothing) {
  const int kEach = 300;
  int go[2];
  ASSERT_EQ(0, pipe(go));
  std::vector<pid_t> children;
  for (int child = 0; child < 2; ++child) {
    children.push_back(Spawn([&, child] {
      close(go[1]);
      char start;
      if (read(go[0], &start, 1) != 1)
        return 2;
      int failures = 0;
      for (int i = 0; i < kEach; ++i) {
        std::string name = "p" + std::to_string(child) + "-" + std::to_string(i);
        RegKey key = nullptr;
        // The handle on the root was opened before the fork.
        if (plat::KeyCreate(root_, name.c_str(), &key, nullptr) != plat::kOk ||
            plat::KeySetDword(root_, name.c_str(), static_cast<uint32_t>(i)) != plat::kOk)
          ++failures;
        plat::KeyClose(key);
      }
      return failures == 0 ? 0 : 1;
    }));
  }
  close(go[0]);
  ASSERT_EQ(2, write(go[1], "gg", 2));
  close(go[1]);
  for (pid_t pid : children)
    EXPECT_EQ(0, ExitCode(pid));

  uint32_t subkeys = 0, values = 0;
  ASSERT_EQ(plat::kOk, plat::KeyQueryInfo(root_, &subkeys, nullptr, &values, nullptr));
  EXPECT_EQ(2u * kEach, subkeys);
  EXPECT_EQ(2u * kEach, values);
  int missing = 0;
  for (int child = 0; child < 2; ++child)
    for (int i = 0; i < kEach; ++i) {
      std::string name = "p" + std::to_string(child) + "-" + std::to_string(i);
      missing += !HasValue(root_, name, static_cast<uint32_t>(i)) + !HasKey(root_, name);
    }
  EXPECT_EQ(0, missing);
  EXPECT_EQ("ok", IntegrityCheck(plat::posix::RegistryPath()));
}

TEST_F(RegistryPosixTest, AKilledWriterLeavesEveryFinishedCall) {
  for (int round : {1, 40, 250}) {
    SCOPED_TRACE("killed after " + std::to_string(round) + " reports");
    std::string section = "Round" + std::to_string(round);
    int reports[2];
    ASSERT_EQ(0, pipe(reports));
    pid_t pid = Spawn([&] {
      close(reports[0]);
      RegKey key = nullptr;
      if (plat::KeyCreate(root_, section.c_str(), &key, nullptr) != plat::kOk)
        return 1;
      for (int32_t i = 0;; ++i) {
        std::string name = "w" + std::to_string(i);
        RegKey sub = nullptr;
        if (plat::KeySetDword(key, name.c_str(), static_cast<uint32_t>(i)) != plat::kOk ||
            plat::KeyCreate(key, name.c_str(), &sub, nullptr) != plat::kOk)
          return 1;
        plat::KeyClose(sub);
        if (write(reports[1], &i, sizeof i) != sizeof i)
          return 1;
      }
    });
    close(reports[1]);
    int32_t last = -1, report = 0;
    while (last + 1 < round && read(reports[0], &report, sizeof report) == sizeof report)
      last = report;
    kill(pid, SIGKILL);
    EXPECT_EQ(128 + SIGKILL, ExitCode(pid));
    while (read(reports[0], &report, sizeof report) == sizeof report)
      last = report;
    close(reports[0]);
    ASSERT_GE(last + 1, round);

    EXPECT_EQ("ok", IntegrityCheck(plat::posix::RegistryPath()));
    RegKey key = nullptr;
    ASSERT_EQ(plat::kOk, plat::KeyOpen(root_, section.c_str(), &key));
    int missing = 0;
    for (int32_t i = 0; i <= last; ++i) {
      std::string name = "w" + std::to_string(i);
      missing += !HasValue(key, name, static_cast<uint32_t>(i)) + !HasKey(key, name);
    }
    EXPECT_EQ(0, missing);
    // The registry goes on working on the same file.
    EXPECT_EQ(plat::kOk, plat::KeySetDword(key, "after", 1));
    plat::KeyClose(key);
  }
}

// The continuation of an enumeration notices a change made by another process.
TEST_F(RegistryPosixTest, EnumerationSeesAnotherProcessesChanges) {
  for (const char *name : {"b1", "b2", "b3", "b4", "b5", "b6"}) {
    RegKey key = nullptr;
    ASSERT_EQ(plat::kOk, plat::KeyCreate(root_, name, &key, nullptr));
    plat::KeyClose(key);
  }
  char name[16];
  uint32_t size = sizeof name;
  for (uint32_t i = 0; i < 3; ++i) {
    size = sizeof name;
    ASSERT_EQ(plat::kOk, plat::KeyEnumSubkey(root_, i, name, &size));
  }
  EXPECT_STREQ("b3", name);
  pid_t pid = Spawn([&] {
    RegKey key = nullptr;
    bool ok = plat::KeyCreate(root_, "a0", &key, nullptr) == plat::kOk;
    plat::KeyClose(key);
    return ok && plat::KeyDeleteSubkey(root_, "b5") == plat::kOk ? 0 : 1;
  });
  ASSERT_EQ(0, ExitCode(pid));
  std::vector<std::string> rest;
  for (uint32_t i = 3;; ++i) {
    size = sizeof name;
    if (plat::KeyEnumSubkey(root_, i, name, &size) != plat::kOk)
      break;
    rest.push_back(name);
  }
  EXPECT_EQ((std::vector<std::string>{"b3", "b4", "b6"}), rest);
}

// Under code page 932 a double-byte character is one character: its second
// byte is never folded as a letter. A lone lead byte ending a name is a
// character of its own, never one that 932 has (0xF7 is no U+00F7, the
// division sign 0x8180).
TEST_F(RegistryPosixTest, DoubleByteNamesUnderCodePage932) {
  ScopedCodePage page("932");
  RegKey key = nullptr;
  ASSERT_EQ(plat::kOk, plat::KeyCreate(nullptr, kRoot, &key, nullptr));
  RegKey made = nullptr;
  bool created = false;
  for (const char *name : {"\x82\x61", "\x82\x41", "AB\x83\x61", "ab\x83\x61", "x\xf7", "x\x81\x80"}) {
    ASSERT_EQ(plat::kOk, plat::KeyCreate(key, name, &made, &created));
    plat::KeyClose(made);
  }
  uint32_t subkeys = 0;
  ASSERT_EQ(plat::kOk, plat::KeyQueryInfo(key, &subkeys, nullptr, nullptr, nullptr));
  EXPECT_EQ(5u, subkeys);
  // 200 double-byte characters are a name of 200 characters: within the limits.
  std::string wide;
  for (int i = 0; i < 200; ++i)
    wide += "\x82\xa0";
  EXPECT_EQ(plat::kOk, plat::KeyCreate(key, wide.c_str(), &made, &created));
  plat::KeyClose(made);
  plat::KeyClose(key);
  plat::posix::ReopenRegistry();
}

// A file written before a double-byte character whose second byte is 0x5C
// was kept in its name holds such a name split at that byte, one key below
// another: the section "X" + katakana so made "X\x83", "X" + so + "C" its
// subkey "C". Paths reach those keys as before, to read and to write; a
// name found in neither form is made whole, and the whole name comes first
// where both exist.
TEST_F(RegistryPosixTest, DoubleByteNamesAnOlderFileSplitAreReachedAsBefore) {
  ScopedCodePage page("932");
  RegKey desktop = nullptr;
  ASSERT_EQ(plat::kOk, plat::KeyCreate(nullptr, "Software\\Norvale\\Orvik Desktop", &desktop, nullptr));
  RegKey whole = nullptr;  // made after the change, before the older "Y\x83"
  ASSERT_EQ(plat::kOk, plat::KeyCreate(desktop, "Y\x83\x5c", &whole, nullptr));
  EXPECT_EQ(plat::kOk, plat::KeySetDword(whole, "v", 9));
  plat::KeyClose(whole);
  // The older file's keys, each made below the one before, with "v" = i.
  const std::vector<std::vector<const char *>> older = {
      {"X\x83"}, {"X\x83", "C"}, {"\x83", "\x83", "D"}, {"Y\x83"}, {"Zentrel Manager"}};
  for (size_t i = 0; i < older.size(); ++i) {
    RegKey key = desktop;
    for (const char *name : older[i]) {
      RegKey sub = nullptr;
      ASSERT_EQ(plat::kOk, plat::KeyCreate(key, name, &sub, nullptr));
      if (key != desktop)
        plat::KeyClose(key);
      key = sub;
    }
    ASSERT_EQ(plat::kOk, plat::KeySetDword(key, "v", static_cast<uint32_t>(i)));
    plat::KeyClose(key);
  }

  const struct {
    const char *section;
    uint32_t v;
  } reads[] = {
      {"X\x83\x5c", 0},
      {"X\x83", 0},
      {"X\x83\x5c\\", 0},
      {"X\x83\x5c"
       "C",
       1},
      {"X\x83\x5c\\C", 1},
      {"\x83\x5c\x83\x5c\\D", 2},
      {"Y\x83", 3},
      {"Y\x83\x5c", 9},
  };
  for (const auto &r : reads) {
    uint32_t v = 99;
    EXPECT_EQ(0, OvGetValueDword(r.section, "v", &v, 99)) << r.section;
    EXPECT_EQ(r.v, v) << r.section;
  }
  // Writes go where the reads find the keys.
  EXPECT_EQ(0, OvSetValueDword("X\x83\x5c"
                               "C",
                               "w", 5));
  RegKey x = nullptr, c = nullptr;
  ASSERT_EQ(plat::kOk, plat::KeyOpen(desktop, "X\x83", &x));
  ASSERT_EQ(plat::kOk, plat::KeyOpen(x, "C", &c));
  uint32_t type = 0, w = 0, bytes = sizeof w;
  EXPECT_EQ(plat::kOk, plat::KeyQueryValue(c, "w", &type, &w, &bytes));
  EXPECT_EQ(5u, w);
  plat::KeyClose(c);
  // A name in neither form is one key.
  EXPECT_EQ(0, OvSetValueDword("X\x83\x5c"
                               "E",
                               "w", 6));
  EXPECT_EQ(plat::kNotFound, plat::KeyOpen(x, "E", &c));
  EXPECT_TRUE(HasKey(desktop,
                     "X\x83\x5c"
                     "E"));
  plat::KeyClose(x);
  // The walk of every key goes through the older keys to the last.
  std::vector<std::string> paths;
  EXPECT_EQ(0, store::ForEachKeyPath(store::kNameBufferSize, [&](const char *path, int32_t) {
              paths.push_back(path);
              return true;
            }));
  EXPECT_EQ(9u, paths.size());
  EXPECT_EQ(1, std::count(paths.begin(), paths.end(),
                          "\x83\x5c\x83\x5c"
                          "D"));
  EXPECT_EQ(1, std::count(paths.begin(), paths.end(), "Zentrel Manager"));
  plat::KeyClose(desktop);
}

// Names of 1252 that 932 reads otherwise: a katakana and a lone lead byte,
// lead bytes that take the next character as their trail, a lone final lead.
const char *const kLatinNames[] = {"\xC9t\xE9", "\xE9t\xE9\x8A", "Na\xEFve", "\xFF\x9C"};

// Each subkey and value listed under key opens and reads as it was made:
// subkey i holds the value "n" = i, and the value named as subkey i is i.
void ExpectEveryNameReachable(RegKey key) {
  const size_t count = std::size(kLatinNames);
  uint32_t subkeys = 0, values = 0;
  ASSERT_EQ(plat::kOk, plat::KeyQueryInfo(key, &subkeys, nullptr, &values, nullptr));
  EXPECT_EQ(count, subkeys);
  EXPECT_EQ(count, values);
  char name[32];
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t size = sizeof name;
    ASSERT_EQ(plat::kOk, plat::KeyEnumSubkey(key, i, name, &size));
    RegKey sub = nullptr;
    uint32_t index = 0, type = 0, bytes = sizeof index;
    EXPECT_EQ(plat::kOk, plat::KeyOpen(key, name, &sub)) << name;
    EXPECT_EQ(plat::kOk, plat::KeyQueryValue(sub, "n", &type, &index, &bytes)) << name;
    ASSERT_LT(index, count);
    EXPECT_STREQ(kLatinNames[index], name);
    plat::KeyClose(sub);
    size = sizeof name;
    ASSERT_EQ(plat::kOk, plat::KeyEnumValue(key, i, name, &size));
    index = count;
    bytes = sizeof index;
    EXPECT_EQ(plat::kOk, plat::KeyQueryValue(key, name, &type, &index, &bytes)) << name;
    EXPECT_TRUE(index < count && std::strcmp(kLatinNames[index], name) == 0) << name;
  }
}

void ExecSql(const std::string &path, const char *sql) {
  sqlite3 *db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr));
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql, nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

std::string FileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keys and values named under 1252 stay reachable under 932, however the
// page changes: every name is folded again under the page in use, and again
// under 1252 when it comes back.
TEST_F(RegistryPosixTest, NamesMadeUnderOneCodePageAreReachableUnderAnother) {
  enum Change { kReopened, kSwitchedWhileOpen, kOlderFileReopened, kFoldedByAnotherProcess };
  const struct {
    Change change;
    const char *what;
  } cases[] = {
      {kReopened, "the file reopened under 932"},
      {kSwitchedWhileOpen, "932 chosen with the file open"},
      {kOlderFileReopened, "a file without a record of its page reopened under 932"},
      {kFoldedByAnotherProcess, "another process folding the file under 932"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = std::string(kRoot) + "\\Names" + std::to_string(c.change);
    RegKey key = nullptr;
    ASSERT_EQ(plat::kOk, plat::KeyCreate(nullptr, path.c_str(), &key, nullptr));
    for (uint32_t i = 0; i < std::size(kLatinNames); ++i) {
      RegKey sub = nullptr;
      ASSERT_EQ(plat::kOk, plat::KeyCreate(key, kLatinNames[i], &sub, nullptr));
      ASSERT_EQ(plat::kOk, plat::KeySetDword(sub, "n", i));
      ASSERT_EQ(plat::kOk, plat::KeySetDword(key, kLatinNames[i], i));
      plat::KeyClose(sub);
    }
    plat::KeyClose(key);
    {
      std::optional<ScopedCodePage> page;
      if (c.change == kOlderFileReopened) {
        plat::posix::ReopenRegistry();
        ExecSql(plat::posix::RegistryPath(), "DROP TABLE meta; PRAGMA user_version = 1;");
      }
      if (c.change == kReopened)
        plat::posix::ReopenRegistry();
      if (c.change == kFoldedByAnotherProcess) {
        ASSERT_EQ(0, ExitCode(Spawn([] {
                    ScopedCodePage inChild("932");
                    return HasKey(nullptr, kRoot) ? 0 : 1;
                  })));
      } else {
        page.emplace("932");
      }
      ASSERT_EQ(plat::kOk, plat::KeyOpen(nullptr, path.c_str(), &key));
      ExpectEveryNameReachable(key);
      plat::KeyClose(key);
    }
    // Back under 1252, where accented letters fold to their capitals.
    ASSERT_EQ(plat::kOk, plat::KeyOpen(nullptr, path.c_str(), &key));
    ExpectEveryNameReachable(key);
    EXPECT_TRUE(HasKey(key, "\xE9T\xC9"));
    EXPECT_TRUE(HasValue(key, "\xC9T\xC9", 0));
    plat::KeyClose(key);
  }
}

// A file whose 932 names were folded by the rule before, which compared
// double-byte characters by their bytes, is folded again when opened: its
// full-width letters then compare without case. Two siblings that only the
// old rule kept apart make the opening refuse the page, changing nothing.
TEST_F(RegistryPosixTest, FilesOfTheEarlierDoubleByteFoldAreFoldedAgain) {
  const std::string oneKey = std::string(kRoot) + "\\One", twoKeys = std::string(kRoot) + "\\Two";
  {
    ScopedCodePage page("932");
    RegKey key = nullptr;
    ASSERT_EQ(plat::kOk, plat::KeyCreate(nullptr, (oneKey + "\\\x82\x60\x82\x81").c_str(), &key, nullptr));
    plat::KeyClose(key);
    plat::posix::ReopenRegistry();
    // As the earlier rule left it: each double-byte name folded as its bytes.
    ExecSql(plat::posix::RegistryPath(),
            "UPDATE keys SET fold = name WHERE name = x'82608281';"
            "UPDATE meta SET value = 932 WHERE name = 'fold_code_page';");
    EXPECT_TRUE(HasKey(nullptr, oneKey + "\\\x82\x81\x82\x60"));  // full-width aA for Aa

    // Ａ and ａ as two keys, which the earlier rule allowed.
    ASSERT_EQ(plat::kOk, plat::KeyCreate(nullptr, (twoKeys + "\\\x82\x60").c_str(), &key, nullptr));
    plat::KeyClose(key);
    plat::posix::ReopenRegistry();
    ExecSql(plat::posix::RegistryPath(),
            "INSERT INTO keys(parent, name, fold) SELECT parent, x'8281', x'8281' FROM keys "
            "WHERE name = x'8260';"
            "UPDATE keys SET fold = name WHERE name = x'8260';"
            "UPDATE meta SET value = 932 WHERE name = 'fold_code_page';");
    const std::string before = FileBytes(plat::posix::RegistryPath());
    RegKey refused = nullptr;
    EXPECT_EQ(plat::posix::kNamesCollide, plat::KeyOpen(nullptr, kRoot, &refused));
    plat::posix::ReopenRegistry();
    EXPECT_EQ(before, FileBytes(plat::posix::RegistryPath()));
  }
}

// Names apart under 932 that fold alike under 1252: opening the file under
// 1252 is refused, as long as the two are siblings, and changes nothing;
// under 932 it works on.
TEST_F(RegistryPosixTest, ACodePageThatWouldMergeTwoNamesIsRefused) {
  const struct {
    const char *what;
    bool values;
    const char *a, *b;
  } cases[] = {
      {"two subkeys", false, "\x82\x61", "\x82\x41"},  // a trail byte is no letter in 932
      {"two values", true, "\xE9", "\xC9"},            // a lone lead byte and a katakana in 932
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::CleanRegistry();
    auto make = [&](const std::string &path, const char *name) {
      RegKey key = nullptr;
      ASSERT_EQ(plat::kOk, plat::KeyCreate(nullptr, path.c_str(), &key, nullptr));
      RegKey sub = nullptr;
      if (c.values)
        ASSERT_EQ(plat::kOk, plat::KeySetDword(key, name, 1));
      else
        ASSERT_EQ(plat::kOk, plat::KeyCreate(key, name, &sub, nullptr));
      plat::KeyClose(sub);
      plat::KeyClose(key);
    };
    auto has = [&](const char *path, const char *name) {
      RegKey key = nullptr;
      bool found = plat::KeyOpen(nullptr, path, &key) == plat::kOk &&
                   (c.values ? HasValue(key, name, 1) : HasKey(key, name));
      plat::KeyClose(key);
      return found;
    };
    const std::string apart = std::string(kRoot) + "\\Apart", clash = std::string(kRoot) + "\\Clash";
    {
      ScopedCodePage page("932");
      make(apart + "\\One", c.a);
      make(apart + "\\Two", c.b);
    }
    ASSERT_TRUE(has((apart + "\\Two").c_str(), c.a));  // under different parents: no clash
    std::string before;
    {
      ScopedCodePage page("932");
      make(clash, c.a);
      make(clash, c.b);
      plat::posix::ReopenRegistry();
      before = FileBytes(plat::posix::RegistryPath());
    }
    RegKey key = nullptr;
    EXPECT_EQ(plat::posix::kNamesCollide, plat::KeyOpen(nullptr, kRoot, &key));
    EXPECT_EQ(plat::posix::kNamesCollide, plat::KeyCreate(nullptr, "Software\\New", &key, nullptr));
    plat::posix::ReopenRegistry();
    EXPECT_EQ(before, FileBytes(plat::posix::RegistryPath()));
    ScopedCodePage page("932");
    EXPECT_TRUE(has(clash.c_str(), c.a));
    EXPECT_TRUE(has(clash.c_str(), c.b));
    EXPECT_TRUE(has((apart + "\\One").c_str(), c.a));
  }
}

// A database made here as another program would, from sql.
void MakeDatabase(const std::string &path, const std::string &sql) {
  sqlite3 *db = nullptr;
  ASSERT_EQ(SQLITE_OK,
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

int PragmaOf(const std::string &path, const char *pragma) {
  sqlite3 *db = nullptr;
  int value = -1;
  sqlite3_stmt *stmt = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, pragma, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
    value = sqlite3_column_int(stmt, 0);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return value;
}

bool Exists(const std::string &path) {
  return access(path.c_str(), F_OK) == 0;
}

// The library's file as it is now, then as the versions before the mark
// left it: with its mark taken off, at version 2 or at version 1.
std::string LibraryFile(const std::string &path, int version) {
  ScopedEnv registry("VELKOR_REGISTRY", path.c_str());
  plat::posix::ReopenRegistry();
  RegKey key = nullptr;
  EXPECT_EQ(plat::kOk, plat::KeyCreate(nullptr, "Software\\Kept", &key, nullptr));
  EXPECT_EQ(plat::kOk, plat::KeySetDword(key, "n", 7));
  plat::KeyClose(key);
  plat::posix::ReopenRegistry();
  if (version <= 2)
    ExecSql(path, "PRAGMA application_id = 0;");
  if (version == 1)
    ExecSql(path, "DROP TABLE meta; PRAGMA user_version = 1;");
  return path;
}

const char kOtherProgram[] =
    "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT); INSERT INTO notes VALUES (1, 'x');";

TEST_F(RegistryPosixTest, AFileThatIsNotTheLibrarysIsRefusedUnchanged) {
  ScratchDir dir;
  using plat::posix::kNewerRegistry;
  using plat::posix::kNotRegistry;
  const struct {
    const char *what;
    void (*make)(const std::string &path);
    long error;
    const char *reason;
  } cases[] = {
      {"another program's database", [](const std::string &path) { MakeDatabase(path, kOtherProgram); },
       kNotRegistry, "not a VELKOR registry"},
      {"another program's database in WAL mode",
       [](const std::string &path) {
         MakeDatabase(path, std::string("PRAGMA journal_mode = WAL;") + kOtherProgram);
       },
       kNotRegistry, "not a VELKOR registry"},
      {"the library's tables and one more, unmarked",
       [](const std::string &path) { ExecSql(LibraryFile(path, 2), kOtherProgram); }, kNotRegistry,
       "not a VELKOR registry"},
      {"the library's tables under another program's mark",
       [](const std::string &path) { ExecSql(LibraryFile(path, 2), "PRAGMA application_id = 1234;"); },
       kNotRegistry, "not a VELKOR registry"},
      {"no database at all", [](const std::string &path) { std::ofstream(path) << "plain text\n"; },
       kNotRegistry, "not a VELKOR registry"},
      {"the library's mark with a newer version",
       [](const std::string &path) { ExecSql(LibraryFile(path, 3), "PRAGMA user_version = 3;"); },
       kNewerRegistry, "made by a newer version of VELKOR"},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.path() + "/file" + std::to_string(++n) + ".db";
    c.make(path);
    const std::string before = FileBytes(path);
    ASSERT_FALSE(before.empty());

    ScopedEnv registry("VELKOR_REGISTRY", path.c_str());
    plat::posix::ReopenRegistry();
    RegKey key = nullptr;
    EXPECT_EQ(c.error, plat::KeyCreate(nullptr, "Software\\New", &key, nullptr));
    EXPECT_EQ(c.error, plat::KeyOpen(nullptr, "Software", &key));
    EXPECT_EQ(path + ": " + c.reason, plat::posix::RegistryRefusal());
    // The library's own calls fail as on any registry failure.
    EXPECT_EQ(ERR_REGISTRY_ACCESS, OvSetValueDword("Section", "v", 1));
    uint32_t value = 0;
    EXPECT_EQ(ERR_REGISTRY_ACCESS, OvGetValueDword("Section", "v", &value, 0));
    plat::posix::ReopenRegistry();
    EXPECT_EQ(before, FileBytes(path));
    for (const char *suffix : {"-wal", "-shm", "-journal"})
      EXPECT_FALSE(Exists(path + suffix)) << suffix;
  }
}

TEST_F(RegistryPosixTest, TheLibrarysOwnFilesAreUsedAndMarked) {
  ScratchDir dir;
  const struct {
    const char *what;
    int version;  // of the library's file made first; 0: none, -1: an empty file
    bool kept;    // whether the key made before is still there
  } cases[] = {
      {"a file that does not exist", 0, false},
      {"an empty file", -1, false},
      {"a file of version 2 without the mark", 2, true},
      {"a file of version 1 without the mark", 1, true},
      {"a file of this version", 3, true},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.path() + "/file" + std::to_string(++n) + ".db";
    if (c.version == -1)
      std::ofstream{path};
    else if (c.version > 0)
      LibraryFile(path, c.version);
    ScopedEnv registry("VELKOR_REGISTRY", path.c_str());
    plat::posix::ReopenRegistry();
    RegKey key = nullptr;
    EXPECT_EQ(c.kept, HasKey(nullptr, "Software\\Kept"));
    ASSERT_EQ(plat::kOk, plat::KeyCreate(nullptr, "Software\\New", &key, nullptr));
    plat::KeyClose(key);
    EXPECT_EQ("", plat::posix::RegistryRefusal());
    plat::posix::ReopenRegistry();
    EXPECT_EQ(plat::posix::kApplicationId, PragmaOf(path, "PRAGMA application_id"));
    EXPECT_EQ(2, PragmaOf(path, "PRAGMA user_version"));
    EXPECT_EQ("ok", IntegrityCheck(path));
  }
}

}  // namespace
#endif
