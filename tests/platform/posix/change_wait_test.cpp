// The wait for the next change natively, on the registry's own connection
// as a program that shows changes uses it between its units: it follows the
// file at the registry's path when it is deleted and made again or
// replaced, ends again on every later change, makes no file, holds no lock
// between its calls, and says why a file the registry refuses cannot be
// followed.
#ifndef _WIN32
#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "include/velkor.h"
#include "platform/change_wait.h"
#include "platform/posix/registry/registry.h"
#include "support/child_process.h"
#include "support/registry_fixture.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScratchDir;

// Another process sets "v" of "W" to value in the registry file at path.
// Closed, its connection leaves the file whole; else the change is only in
// the file's log, as that of a program still running.
void SetElsewhere(const std::string &path, uint32_t value, bool close = true) {
  const pid_t child = testsupport::Spawn([&] {
    setenv("VELKOR_REGISTRY", path.c_str(), 1);
    plat::posix::ReopenRegistry();
    const int32_t rc = OvSetValueDword("W", "v", value);
    if (close)
      plat::posix::ReopenRegistry();
    return rc == 0 ? 0 : 1;
  });
  ASSERT_EQ(0, testsupport::ExitCode(child));
}

// "v" of "W" as this process reads it; 0 when it has none.
uint32_t ReadHere() {
  uint32_t value = 0;
  OvGetValueDword("W", "v", &value, 0);
  return value;
}

// Whether the wait ends within five seconds.
bool Ends(plat::ChangeWait &wait) {
  for (int i = 0; i < 50; ++i)
    if (wait.Wait())
      return true;
  return false;
}

bool Exists(const std::string &path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

class ChangeWaitTest : public testsupport::RegistryTest {
 protected:
  void TearDown() override { plat::posix::ReopenRegistry(); }
};

// Whatever took the place of the file, the wait ends on it, the new file's
// tree is read, and each later change of it ends the wait again.
TEST_F(ChangeWaitTest, EachLaterChangeEndsTheWaitOnceTheFileIsReplaced) {
  ScratchDir dir;
  const struct {
    const char *what;
    void (*replace)(const std::string &path);  // leaves a file with v = 2 at path
  } cases[] = {
      {"deleted and made again",
       [](const std::string &path) {
         for (const char *suffix : {"", "-wal", "-shm"})
           std::remove((path + suffix).c_str());
         SetElsewhere(path, 2);
       }},
      {"a changed copy renamed over it",
       [](const std::string &path) {
         fs::copy_file(path, path + ".new");
         SetElsewhere(path + ".new", 2);
         ASSERT_EQ(0, std::rename((path + ".new").c_str(), path.c_str()));
       }},
      {"a changed copy copied over it",
       [](const std::string &path) {
         fs::copy_file(path, path + ".new");
         SetElsewhere(path + ".new", 2);
         fs::copy_file(path + ".new", path, fs::copy_options::overwrite_existing);
       }},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.path() + "/" + std::to_string(++n) + ".db";
    testsupport::ScopedEnv registry("VELKOR_REGISTRY", path.c_str());
    plat::posix::ReopenRegistry();
    SetElsewhere(path, 1);
    EXPECT_EQ(1u, ReadHere());  // the registry's connection is open before the wait begins
    plat::ChangeWait wait("");
    ASSERT_EQ("", wait.Arm());
    ASSERT_TRUE(wait.Present());
    EXPECT_EQ(1u, ReadHere());
    EXPECT_FALSE(wait.Wait()) << "nothing changed";
    c.replace(path);
    for (uint32_t value = 2; value <= 4; ++value) {
      if (value > 2)
        SetElsewhere(path, value, false);
      ASSERT_TRUE(Ends(wait)) << "v = " << value << " never ended the wait";
      ASSERT_EQ("", wait.Arm());
      EXPECT_TRUE(wait.Present());
      EXPECT_EQ(value, ReadHere());
    }
  }
}

// Without a file the wait makes none and the tree is absent until another
// process makes it; between the wait's calls no lock is held, so that even
// a checkpoint that needs every reader gone goes through at once.
TEST_F(ChangeWaitTest, AWaitMakesNoFileAndHoldsNothingBetweenItsCalls) {
  ScratchDir dir;
  const std::string path = dir.path() + "/hive/registry.db";
  testsupport::ScopedEnv registry("VELKOR_REGISTRY", path.c_str());
  plat::posix::ReopenRegistry();
  plat::ChangeWait wait("");
  ASSERT_EQ("", wait.Arm());
  EXPECT_FALSE(wait.Present());
  EXPECT_FALSE(wait.Wait());
  EXPECT_FALSE(Exists(dir.path() + "/hive"));
  // An empty file is no hive yet: it is left for whoever makes one.
  ASSERT_EQ(0, mkdir((dir.path() + "/hive").c_str(), 0700));
  std::ofstream(path).close();
  ASSERT_EQ(0, chmod(path.c_str(), 0600));
  EXPECT_FALSE(wait.Wait());
  ASSERT_EQ("", wait.Arm());
  EXPECT_FALSE(wait.Present());
  EXPECT_EQ(0, fs::file_size(path));

  SetElsewhere(path, 1);
  ASSERT_TRUE(Ends(wait));
  ASSERT_EQ("", wait.Arm());
  ASSERT_TRUE(wait.Present());
  EXPECT_EQ(1u, ReadHere());
  SetElsewhere(path, 2);
  ASSERT_TRUE(Ends(wait));
  ASSERT_EQ("", wait.Arm());
  const pid_t child = testsupport::Spawn([&] {
    sqlite3 *db = nullptr;
    int busy = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "BEGIN IMMEDIATE; COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, &busy);
    const int rc = sqlite3_errcode(db);
    sqlite3_close(db);
    return rc == SQLITE_OK && busy == 0 ? 0 : 1;
  });
  EXPECT_EQ(0, testsupport::ExitCode(child));
  EXPECT_EQ(2u, ReadHere());
}

// A file that is not the registry's, there from the start or put in place
// of the one followed, is refused in Arm, saying why, and left as it is.
TEST_F(ChangeWaitTest, AFileThatIsNotARegistryIsRefusedInArm) {
  ScratchDir dir;
  const std::string path = dir.path() + "/registry.db";
  const std::string foreign = dir.path() + "/foreign";
  const std::string text = "no database at all, only some words of text in a file";
  const auto makeForeign = [&] {
    std::ofstream(foreign, std::ios::binary) << text;
    ASSERT_EQ(0, chmod(foreign.c_str(), 0600));
  };
  const std::string refusal = "the registry file is refused: " + path + ": not a VELKOR registry";
  testsupport::ScopedEnv registry("VELKOR_REGISTRY", path.c_str());
  plat::posix::ReopenRegistry();
  makeForeign();
  fs::copy_file(foreign, path);
  {
    plat::ChangeWait wait("");
    EXPECT_EQ(refusal, wait.Arm());
  }
  ASSERT_EQ(0, std::remove(path.c_str()));
  SetElsewhere(path, 1);
  plat::ChangeWait wait("");
  ASSERT_EQ("", wait.Arm());
  EXPECT_EQ(1u, ReadHere());
  makeForeign();
  ASSERT_EQ(0, std::rename(foreign.c_str(), path.c_str()));
  ASSERT_TRUE(Ends(wait));
  EXPECT_EQ(refusal, wait.Arm());
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(text, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

}  // namespace
#endif
