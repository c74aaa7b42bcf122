// Exported calls of several processes on one hive at once: each call is one
// unit, so no install is lost and no creator gets two keys. Natively the
// processes are forks; under Wine, the test program started again (and, in
// the 64-bit build, half of them the 32-bit build's test program, on the same
// mutex and change counter).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "include/velkor.h"
#include "support/conduit_records.h"
#include "support/registry_fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sqlite3.h>

#include "platform/posix/registry_file.h"
#include "support/child_process.h"
#include "support/hive_file.h"
#endif

namespace {

class Overlap : public testsupport::RegistryTest {};

std::string Creator(int process, int i) {
  char text[8];
  std::snprintf(text, sizeof text, "%c%c%02d", 'a' + process, 'a' + process, i);
  return text;
}

// The key path of every conduit, by creator.
std::vector<std::string> ConduitPaths() {
  CreatorListRecord list[100];
  int32_t count = 100;
  std::vector<std::string> paths;
  if (VkGetCreatorIDList(list, &count) != 0)
    return paths;
  for (int32_t i = 0; i < count; ++i) {
    char path[300];
    int32_t size = sizeof path;
    if (VkGetCreatorRegPath(list[i].creatorText, path, &size) == 0)
      paths.push_back(path);
  }
  return paths;
}

constexpr int kProcesses = 8;
constexpr int kEach = 10;

bool Removed(int i) {
  return i % 3 == 2;
}

// One process's work: installs, sets a value of each, removes every third
// again, and reads a conduit nobody touches; the number of calls that went
// wrong.
int Installs(int process) {
  int failures = 0;
  for (int i = 0; i < kEach; ++i) {
    const std::string creator = Creator(process, i);
    failures += VkInstallCreator(creator.c_str(), i % 2) != 0;
    failures += VkSetCreatorPriority(creator.c_str(), static_cast<uint32_t>(process)) != 0;
    if (Removed(i))
      failures += VkRemoveConduitByCreatorID(creator.c_str()) != 1;
    // Every process tries one shared creator too: one of them gets it.
    const int32_t shared = VkInstallCreator("both", 0);
    failures += shared != 0 && shared != ERR_CREATOR_ALREADY_INSTALLED;
    failures += VkGetCreatorType("keep") != 0;  // a reader never misses it
  }
  return failures;
}

#ifdef _WIN32
constexpr char kGo[] = "Local\\velkor-overlap-go";
constexpr char kProcessVariable[] = "VELKOR_OVERLAP_PROCESS";

// Runs Installs(process) in the test program started again, once kGo is set.
TEST(OverlapChild, Installs) {
  const char *process = std::getenv(kProcessVariable);
  if (!process)
    GTEST_SKIP() << "runs in the processes of Overlap.ProcessesInstallingAtOnceLoseNothing";
  HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, kGo);
  ASSERT_NE(nullptr, go);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(go, 60000));
  CloseHandle(go);
  EXPECT_EQ(0, Installs(std::atoi(process)));
}

// Restores again and again until it is killed, holding the unit nearly
// all the time.
TEST(OverlapChild, RestoresUntilKilled) {
  if (!std::getenv(kProcessVariable))
    GTEST_SKIP() << "runs in the process of Overlap.AKilledHolderStopsNobody";
  HANDLE go = OpenEventA(EVENT_MODIFY_STATE, FALSE, kGo);
  ASSERT_NE(nullptr, go);
  VkRestoreZentrelSettings(1);
  SetEvent(go);  // the first unit is over: the next ones are the kill's
  CloseHandle(go);
  for (;;)
    VkRestoreZentrelSettings(1);
}

// The other bitness's test program as a Windows path ("/a/b" is Wine's
// "Z:\a\b"), or empty when the build names none.
std::string OtherProgram() {
  std::string path = VELKOR_OTHER_TEST_PROGRAM;
  if (!path.empty() && path[0] == '/') {
    for (char &c : path)
      c = c == '/' ? '\\' : c;
    path = "Z:" + path;
  }
  return path;
}

// The test program started again with filter, as one of the processes (the
// other bitness's program when other is set).
HANDLE StartChild(const char *filter, int process, bool other = false) {
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, sizeof program);
  if (other)
    std::snprintf(program, sizeof program, "%s", OtherProgram().c_str());
  SetEnvironmentVariableA(kProcessVariable, std::to_string(process).c_str());
  std::string command = std::string("\"") + program + "\" --gtest_filter=" + filter;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  const BOOL made =
      CreateProcessA(program, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started);
  SetEnvironmentVariableA(kProcessVariable, nullptr);
  if (!made)
    return nullptr;
  CloseHandle(started.hThread);
  return started.hProcess;
}

// A process killed while it holds the unit leaves the mutex abandoned: the
// next caller takes it over at once, not after the wait runs out.
TEST_F(Overlap, AKilledHolderStopsNobody) {
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, kGo);
  HANDLE child = StartChild("OverlapChild.RestoresUntilKilled", 0);
  ASSERT_NE(nullptr, child);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready, 60000));
  Sleep(200);
  TerminateProcess(child, 9);
  WaitForSingleObject(child, 60000);
  CloseHandle(child);
  CloseHandle(ready);
  EXPECT_EQ(0, VkInstallCreator("next", 0));
  EXPECT_GE(VkGetConduitCount(), 1);
}

// All processes' results: true when each ran and ended with 0. With
// mixed, every other process is the other bitness's program.
bool RunInstallers(bool mixed = false) {
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, kGo);
  std::vector<HANDLE> children;
  for (int process = 0; process < kProcesses; ++process)
    if (HANDLE child = StartChild("OverlapChild.Installs", process, mixed && process % 2 == 1))
      children.push_back(child);
  SetEvent(go);  // all start at once
  bool ok = children.size() == static_cast<size_t>(kProcesses);
  for (HANDLE child : children) {
    DWORD status = 1;
    ok = WaitForSingleObject(child, 120000) == WAIT_OBJECT_0 && GetExitCodeProcess(child, &status) &&
         status == 0 && ok;
    CloseHandle(child);
  }
  CloseHandle(go);
  return ok;
}
#else
bool RunInstallers() {
  int go[2];
  if (pipe(go) != 0)
    return false;
  std::vector<pid_t> children;
  for (int process = 0; process < kProcesses; ++process) {
    children.push_back(testsupport::Spawn([&, process] {
      close(go[1]);
      char start;
      if (read(go[0], &start, 1) != 0)
        return 2;
      return Installs(process);
    }));
  }
  close(go[0]);
  close(go[1]);  // all start at once
  bool ok = true;
  for (pid_t child : children)
    ok = testsupport::ExitCode(child) == 0 && ok;
  return ok;
}
#endif

// Every process's installs are there once, its removals gone, and no
// number is taken twice.
void ExpectEveryInstallOnce() {
  int kept = 0;
  for (int process = 0; process < kProcesses; ++process) {
    for (int i = 0; i < kEach; ++i) {
      const std::string creator = Creator(process, i);
      if (Removed(i)) {
        EXPECT_EQ(ERR_NOT_FOUND, VkGetCreatorType(creator.c_str())) << creator;
        continue;
      }
      ++kept;
      uint32_t priority = 99;
      EXPECT_EQ(0, VkGetCreatorPriority(creator.c_str(), &priority)) << creator;
      EXPECT_EQ(static_cast<uint32_t>(process), priority) << creator;
    }
  }
  EXPECT_EQ(kept + 2, VkGetConduitCount());
  // One key per creator and no number twice.
  const std::vector<std::string> paths = ConduitPaths();
  EXPECT_EQ(paths.size(), std::set<std::string>(paths.begin(), paths.end()).size());
}

TEST_F(Overlap, ProcessesInstallingAtOnceLoseNothing) {
  ASSERT_EQ(0, VkInstallCreator("keep", 0));  // touched by nobody
  EXPECT_TRUE(RunInstallers());
  ExpectEveryInstallOnce();
}

#ifdef _WIN32
// 32- and 64-bit processes at once on one catalogue: one mutex and one change
// counter serve both. Run by the 64-bit build, whose preset names the 32-bit
// build's test program (VELKOR_OTHER_TEST_PROGRAM).
TEST_F(Overlap, BothBitnessesInstallingAtOnceLoseNothing) {
  if (OtherProgram().empty())
    GTEST_SKIP() << "the build names no test program of the other bitness (VELKOR_OTHER_TEST_PROGRAM)";
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(OtherProgram().c_str()))
      << OtherProgram() << " is missing: build the win32 preset first";
  ASSERT_EQ(0, VkInstallCreator("keep", 0));
  // The other program's view of the catalogue is kept across these calls
  // only while the shared counter proves it current.
  ASSERT_EQ(1, VkGetConduitCount());
  EXPECT_TRUE(RunInstallers(true));
  ExpectEveryInstallOnce();
}
#endif

#ifndef _WIN32
using testsupport::ExitCode;
using testsupport::Spawn;

// The texts every record of the kill test carries: a conduit with fewer is
// half made.
const char *const kRecordValues[] = {"Conduit",  "Directory", "File0",      "Remote0",
                                     "Username", "Name",      "Information"};

int InstallWholeRecord(const std::string &creator) {
  testsupport::RecordImage image(creator.c_str(), 0, 2);
  image.Text(&ConduitInfoRecord::conduitOffset, "c.dll")
      .Text(&ConduitInfoRecord::directoryOffset, "dir")
      .Text(&ConduitInfoRecord::fileOffset, "f.dat")
      .Text(&ConduitInfoRecord::remoteOffset, "remote")
      .Text(&ConduitInfoRecord::userOffset, "user")
      .Text(&ConduitInfoRecord::nameOffset, "name")
      .Text(&ConduitInfoRecord::infoOffset, "info");
  void *block = image.Block();
  const int rc = VkInstallConduit(block);
  testsupport::CallerFree(block);
  return rc;
}

// A writer killed at random moments of its installs and removals: every call
// it saw succeed is in the hive, and no conduit is half made.
TEST_F(Overlap, AWriterKilledAtAnyMomentLeavesNoHalfMadeConduit) {
  std::mt19937 random(20261224);
  std::map<std::string, bool> acknowledged;  // creator: installed (true) or removed
  int serial = 0;
  for (int round = 0; round < 60; ++round) {
    int done[2];
    ASSERT_EQ(0, pipe(done));
    const int first = serial;
    pid_t child = Spawn([&] {
      close(done[0]);
      // Installs, and removes every other one again: the table stays small.
      for (int i = first;; ++i) {
        const int made = i - i % 2;
        const std::string creator = Creator(made / 100 % 26, made % 100);
        std::string line;
        if (i % 2 == 0) {
          // Already there: the install a kill cut short had been made.
          const int rc = InstallWholeRecord(creator);
          line = (rc == 0 || rc == ERR_CREATOR_ALREADY_INSTALLED ? "+" : "!") + creator;
        } else {
          const int32_t removed = VkRemoveConduitByCreatorID(creator.c_str());
          line = (removed > 0 ? "-" : removed == ERR_NOT_FOUND ? "=" : "!") + creator;
        }
        line += "\n";
        if (write(done[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
          return 3;
      }
    });
    close(done[1]);
    usleep(1000 + random() % 20000);
    kill(child, SIGKILL);
    EXPECT_EQ(128 + SIGKILL, ExitCode(child));
    std::string reported;
    char chunk[4096];
    for (ssize_t n; (n = read(done[0], chunk, sizeof chunk)) > 0;)
      reported.append(chunk, static_cast<size_t>(n));
    close(done[0]);
    // Each whole line is an acknowledged call; the one in flight may or may
    // not have happened.
    size_t at = 0;
    for (size_t end; (end = reported.find('\n', at)) != std::string::npos; at = end + 1, ++serial) {
      const std::string line = reported.substr(at, end - at);
      ASSERT_NE('!', line[0]) << "a call failed: " << line;
      const std::string creator = line.substr(1);
      ASSERT_NE('=', line[0]) << creator << " was lost";
      acknowledged[creator] = line[0] == '+';
    }
    // The next writer begins again with the install of the pair in flight.
    serial -= serial % 2;
    ASSERT_EQ("ok", testsupport::IntegrityCheck(plat::posix::RegistryPath())) << "after kill " << round;
  }
  // Every acknowledged call stands, but for the pair the last kill cut into;
  // every conduit there is whole.
  const std::string inFlight = Creator(serial / 100 % 26, serial % 100);
  for (const auto &[creator, installed] : acknowledged) {
    if (installed && creator != inFlight) {
      EXPECT_GE(VkGetCreatorType(creator.c_str()), 0) << creator;
    }
  }
  CreatorListRecord list[100];
  int32_t count = 100;
  ASSERT_EQ(0, VkGetCreatorIDList(list, &count));
  for (int32_t i = 0; i < count; ++i) {
    for (const char *value : kRecordValues) {
      char text[64];
      int32_t size = sizeof text;
      EXPECT_EQ(0, VkGetCreatorValueString(list[i].creatorText, value, text, &size, "<missing>"));
      EXPECT_STRNE("<missing>", text) << list[i].creatorText << " " << value;
    }
  }
  const std::vector<std::string> paths = ConduitPaths();
  EXPECT_EQ(paths.size(), std::set<std::string>(paths.begin(), paths.end()).size());
}

#endif

}  // namespace
