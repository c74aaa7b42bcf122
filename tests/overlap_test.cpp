// Exported calls of several processes on one hive at once: each call is one
// unit, so no install is lost and no creator gets two keys. Natively the
// processes are forks; under Wine, the test program started again (and, in
// the 64-bit build, half of them the 32-bit build's test program, on the same
// mutex and change counter).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "include/velkor.h"
#include "platform/faults.h"
#include "support/conduit_records.h"
#include "support/registry_fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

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

// The texts every record of the kill tests carries: a conduit with fewer is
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

#ifndef _WIN32
using testsupport::ExitCode;
using testsupport::Spawn;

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
    // A kill before the first call made the file leaves none: an empty hive,
    // with nothing acknowledged.
    struct stat file {};
    if (stat(plat::posix::RegistryPath().c_str(), &file) != 0) {
      ASSERT_EQ(0, serial) << "calls acknowledged, and no file after kill " << round;
      continue;
    }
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

// Writers killed at random moments of the calls that make an entry in more
// than one registry write, one table row each: after every kill, each entry
// a caller sees holds every value its call gave it, and every entry a call
// was seen to make or take away is so, but for the call the kill cut into.
// An entry cut short before its identifier is no entry: the writer's next
// call makes it again on the next free number.

// Whether a value of that name is in the section, of either type.
bool HasValue(const std::string &section, const char *name) {
  char text[300] = {};
  int32_t size = sizeof text;
  return OvGetValueString(section.c_str(), name, text, &size, "\x01") != 0 || std::strcmp(text, "\x01") != 0;
}

// The numbered keys below the root of one prefix holding `first` (the first
// value their call writes) but not `id`: calls a kill cut short.
int CutShort(const std::string &prefix, const char *first, const char *id) {
  int cut = 0;
  for (int n = 0; n < 100; ++n) {
    const std::string section = prefix + std::to_string(n);
    cut += HasValue(section, first) && !HasValue(section, id);
  }
  return cut;
}

std::vector<std::string> ListedConduits() {
  CreatorListRecord list[100];
  int32_t count = 100;
  std::vector<std::string> creators;
  if (VkGetCreatorIDList(list, &count) == 0)
    for (int32_t i = 0; i < count; ++i)
      creators.emplace_back(list[i].creatorText, 4);
  return creators;
}

std::vector<std::string> ListedUiModules() {
  CreatorListRecord list[100];
  int32_t count = 100;
  std::vector<std::string> creators;
  if (UiGetCreatorIDList(list, &count) == 0)
    for (int32_t i = 0; i < count; ++i)
      creators.emplace_back(list[i].creatorText, 4);
  return creators;
}

// The values of the conduit named in `names` that it lacks, as "creator value".
void MissingConduitValues(const std::string &creator, const std::vector<const char *> &names,
                          std::vector<std::string> *missing) {
  for (const char *name : names) {
    char text[300] = {};
    int32_t size = sizeof text;
    uint32_t number = 0;
    const bool there =
        VkGetCreatorValueString(creator.c_str(), name, text, &size, "\x01") == 0
            ? std::strcmp(text, "\x01") != 0
            : VkGetCreatorValueDword(creator.c_str(), name, &number, 0xDEAD) == 0 && number != 0xDEAD;
    if (!there)
      missing->push_back(creator + " " + name);
  }
}

uint32_t KillInstallId(int i) {
  return 1000u + static_cast<uint32_t>(i / 2);
}

InstallConduitRecord KillInstallRecord(uint32_t id) {
  InstallConduitRecord record;
  std::memset(&record, 0, sizeof record);
  std::strcpy(record.directory, "dir");
  std::strcpy(record.extensions, "ext");
  record.mask = 7;
  std::strcpy(record.module, "im.dll");
  record.creatorId = id;
  std::strcpy(record.name, "install");
  return record;
}

// The factory entries the restore makes, with the values it gives each when
// every factory file is there.
struct FactoryEntry {
  const char *creator;
  bool ui;
  std::vector<const char *> values;
};

const std::vector<FactoryEntry> &Factory() {
  static const std::vector<FactoryEntry> entries = {
      {"kvla", true, {"Directory", "File0", "Module"}},
      {"kvla", false, {"Priority", "Directory", "Remote0", "File0", "Conduit", "Module"}},
      {"pren", true, {"Directory", "File0", "Module"}},
      {"pren", false, {"Priority", "Directory", "Remote0", "File0", "Conduit", "Module"}},
      {"wost", true, {"Directory", "File0", "Module"}},
      {"wost", false, {"Priority", "Directory", "Remote0", "File0", "Conduit", "Module"}},
      {"gabi", true, {"Directory", "File0", "Module"}},
      {"gabi", false, {"Priority", "Directory", "Remote0", "File0", "Conduit", "Module"}},
      {"tupo",
       false,
       {"Priority", "Directory", "Remote0", "Name", "File0", "Conduit", "Module", "Arguments", "Integrate"}},
      {"rimo",
       false,
       {"Priority", "Directory", "Remote0", "Name", "File0", "Arguments", "Integrate", "Conduit"}},
      {"Sajo", false, {"Priority", "Name", "Module", "Arguments", "Integrate"}},
  };
  return entries;
}

const char *const kFactoryFiles[] = {"kvla20.dll",  "kvlcn20.dll",  "pren20.dll",   "prncn30.dll",
                                     "wost20.dll",  "wstcn20.dll",  "gabi20.dll",   "gabcn30.dll",
                                     "tupcn20.dll", "Tupolarn.exe", "rimo20.dll",   "Sajoxer.exe",
                                     "hulcn20.dll", "qzt20.dll",    "SajoXerN.dll", "GlintSignal.dll"};

std::string EntryName(const FactoryEntry &entry) {
  return std::string(entry.ui ? "ui " : "conduit ") + entry.creator;
}

struct KillRow {
  const char *name;
  // The writer's i-th call: true when it did what it does, or found it done
  // by the call a kill cut short before it.
  bool (*call)(int i);
  // The entries the i-th call leaves there (made) or gone.
  void (*effect)(int i, std::vector<std::string> *made, std::vector<std::string> *gone);
  bool (*present)(const std::string &entry);
  // What callers see of an entry without every value its call gave it.
  std::vector<std::string> (*halfMade)();
  // The keys calls cut short left.
  int (*cutShort)();
  // Kills come up to this many milliseconds after the writer starts.
  int latestKill;
};

const KillRow kKillRows[] = {
    {"VkInstallConduit",
     [](int i) {
       const std::string creator = Creator(i / 200 % 26, i / 2 % 100);
       if (i % 2 == 0) {
         const int rc = InstallWholeRecord(creator);
         return rc == 0 || rc == ERR_CREATOR_ALREADY_INSTALLED;
       }
       const int32_t removed = VkRemoveConduitByCreatorID(creator.c_str());
       return removed > 0 || removed == ERR_NOT_FOUND;
     },
     [](int i, std::vector<std::string> *made, std::vector<std::string> *gone) {
       (i % 2 == 0 ? made : gone)->push_back(Creator(i / 200 % 26, i / 2 % 100));
     },
     [](const std::string &creator) { return VkGetCreatorType(creator.c_str()) >= 0; },
     [] {
       std::vector<const char *> names(std::begin(kRecordValues), std::end(kRecordValues));
       names.push_back("Priority");
       std::vector<std::string> missing;
       for (const std::string &creator : ListedConduits())
         MissingConduitValues(creator, names, &missing);
       return missing;
     },
     [] { return CutShort("Component", "Priority", "Creator"); }, 30},
    {"ImRegister",
     [](int i) {
       const uint32_t id = KillInstallId(i);
       const int32_t rc = i % 2 == 0 ? ImRegister(KillInstallRecord(id)) : ImUnregisterID(id);
       return rc == 0 || rc == (i % 2 == 0 ? ERR_INSTALL_ID_IN_USE : ERR_NOT_FOUND);
     },
     [](int i, std::vector<std::string> *made, std::vector<std::string> *gone) {
       (i % 2 == 0 ? made : gone)->push_back(std::to_string(KillInstallId(i)));
     },
     [](const std::string &id) {
       uint32_t word = 0;
       return ImGetDWord(static_cast<uint32_t>(std::stoul(id)), "CreatorID", &word, 0) == 0;
     },
     [] {
       // Every key a scan takes, by its number.
       std::vector<std::string> missing;
       for (int n = 0; n < 100; ++n) {
         const std::string key = "InstallConduit" + std::to_string(n);
         uint32_t id = 0;
         if (OvGetZentrelValueDword(key.c_str(), "CreatorID", &id, 0) != 0 || id == 0)
           continue;
         for (const char *name : {"Directory", "Extensions", "Module", "Name", "Mask"})
           if (!HasValue("Zentrel Manager\\" + key, name))
             missing.push_back(key + " " + name);
       }
       return missing;
     },
     [] { return CutShort("Zentrel Manager\\InstallConduit", "Directory", "CreatorID"); }, 30},
    // A repair makes again the one factory entry each removal before it
    // took away (the first makes them all).
    {"VkRestoreZentrelSettings",
     [](int i) {
       if (i % 2 == 0)
         return VkRestoreZentrelSettings(0) == 0;
       const FactoryEntry &entry = Factory()[static_cast<size_t>(i / 2) % Factory().size()];
       if (entry.ui) {
         const int32_t rc = UiRemoveByCreatorID(entry.creator);
         return rc == 0 || rc == ERR_INVALID_CREATOR_ID;
       }
       const int32_t removed = VkRemoveConduitByCreatorID(entry.creator);
       return removed > 0 || removed == ERR_NOT_FOUND;
     },
     [](int i, std::vector<std::string> *made, std::vector<std::string> *gone) {
       if (i % 2 == 0) {
         for (const FactoryEntry &entry : Factory())
           made->push_back(EntryName(entry));
       } else {
         gone->push_back(EntryName(Factory()[static_cast<size_t>(i / 2) % Factory().size()]));
       }
     },
     [](const std::string &entry) {
       const std::string creator = entry.substr(entry.find(' ') + 1);
       if (entry[0] == 'c')
         return VkGetCreatorType(creator.c_str()) >= 0;
       uint32_t word = 0;
       return UiGetCreatorDword(creator.c_str(), "Creator", &word, 0) == 0;
     },
     [] {
       std::vector<std::string> missing;
       for (const std::string &creator : ListedConduits())
         for (const FactoryEntry &entry : Factory())
           if (!entry.ui && creator == entry.creator)
             MissingConduitValues(creator, entry.values, &missing);
       for (const std::string &creator : ListedUiModules()) {
         for (const char *name : {"Directory", "File0", "Module"}) {
           char text[300] = {};
           int32_t size = sizeof text;
           if (UiGetCreatorString(creator.c_str(), name, text, &size, "\x01") != 0 ||
               std::strcmp(text, "\x01") == 0)
             missing.push_back("ui " + creator + " " + name);
         }
       }
       return missing;
     },
     [] {
       return CutShort("Component", "Priority", "Creator") + CutShort("Application", "Priority", "Creator") +
              CutShort("UiModule", "Directory", "Creator");
     },
     300},
};
constexpr int kKillRowCount = static_cast<int>(sizeof kKillRows / sizeof kKillRows[0]);

// The writer: acknowledges its start ("r") and then each call (its number,
// after "!" when it went wrong) in the file at ackPath, line by line, until
// it is killed. The library's file name planted in factory makes the
// restore find its factory files there.
int CallUntilKilled(int row, int first, const std::string &ackPath, const std::string &factory) {
  faults::PlantModuleFileName((factory + "\\VELKOR.dll").c_str());
  std::FILE *ack = std::fopen(ackPath.c_str(), "wb");
  if (!ack)
    return 2;
  std::fputs("r\n", ack);
  std::fflush(ack);
  for (int i = first;; ++i) {
    const bool ok = kKillRows[row].call(i);
    std::fprintf(ack, "%s%d\n", ok ? "" : "!", i);
    std::fflush(ack);
  }
}

std::string ReadWhole(const std::string &path) {
  std::string text;
  if (std::FILE *file = std::fopen(path.c_str(), "rb")) {
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
      text.append(chunk, n);
    std::fclose(file);
  }
  return text;
}

// A path as the library sees it: a backslash between names.
std::string Shown(const std::filesystem::path &path) {
  std::string text = path.string();
  for (char &c : text)
    if (c == '/')
      c = '\\';
  return text;
}

#ifdef _WIN32
constexpr char kWriterVariable[] = "VELKOR_KILLED_WRITER";

// The writer in the test program started again: "row first ackPath factory".
TEST(OverlapChild, CallsUntilKilled) {
  const char *orders = std::getenv(kWriterVariable);
  if (!orders)
    GTEST_SKIP() << "runs in the processes of Overlap.AProcessKilledInsideACallLeavesNoHalfMadeEntry";
  std::istringstream words(orders);
  int row = 0, first = 0;
  std::string ackPath, factory;
  words >> row >> first >> ackPath >> factory;
  std::exit(CallUntilKilled(row, first, ackPath, factory));
}

// Starts the writer and kills it delay milliseconds after it acknowledged
// its start; false when it did not start.
bool KillWriterAfter(int row, int first, const std::string &ackPath, const std::string &factory, int delay) {
  const std::string orders =
      std::to_string(row) + " " + std::to_string(first) + " " + ackPath + " " + factory;
  SetEnvironmentVariableA(kWriterVariable, orders.c_str());
  HANDLE child = StartChild("OverlapChild.CallsUntilKilled", 0);
  SetEnvironmentVariableA(kWriterVariable, nullptr);
  if (!child)
    return false;
  bool started = false;
  for (int waited = 0; waited < 60000 && !started; ++waited) {
    started = ReadWhole(ackPath).rfind("r\n", 0) == 0;
    if (!started)
      Sleep(1);
  }
  if (started)
    Sleep(static_cast<DWORD>(delay));
  TerminateProcess(child, 9);
  WaitForSingleObject(child, 60000);
  CloseHandle(child);
  return started;
}
#else
bool KillWriterAfter(int row, int first, const std::string &ackPath, const std::string &factory, int delay) {
  const pid_t child = Spawn([&] { return CallUntilKilled(row, first, ackPath, factory); });
  bool started = false;
  for (int waited = 0; waited < 60000 && !started; ++waited) {
    started = ReadWhole(ackPath).rfind("r\n", 0) == 0;
    if (!started)
      usleep(1000);
  }
  if (started)
    usleep(static_cast<useconds_t>(delay) * 1000);
  kill(child, SIGKILL);
  return ExitCode(child) == 128 + SIGKILL && started;
}
#endif

TEST_F(Overlap, AProcessKilledInsideACallLeavesNoHalfMadeEntry) {
  namespace fs = std::filesystem;
  const fs::path scratch =
      fs::temp_directory_path() / ("velkor-killed-" + std::to_string(std::random_device()()));
  fs::create_directories(scratch);
  for (const char *file : kFactoryFiles)
    std::fclose(std::fopen((scratch / file).string().c_str(), "wb"));
  const std::string ackPath = (scratch / "ack").string();
  std::mt19937 random(20270103);
  constexpr int kRounds = 20;
  for (int row = 0; row < kKillRowCount; ++row) {
    const KillRow &killed = kKillRows[row];
    testsupport::CleanRegistry();
    std::map<std::string, bool> there;  // as the calls acknowledged leave them
    int next = 0;                       // the call the last kill cut into
    int cut = 0;
    for (int round = 0; round < kRounds; ++round) {
      std::remove(ackPath.c_str());
      ASSERT_TRUE(KillWriterAfter(row, next, ackPath, Shown(scratch),
                                  static_cast<int>(random() % static_cast<unsigned>(killed.latestKill))))
          << killed.name << " round " << round;
      const std::string acked = ReadWhole(ackPath);
      std::set<std::string> changed;
      size_t at = 0;
      for (size_t end; (end = acked.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = acked.substr(at, end - at);
        if (line == "r")
          continue;
        ASSERT_NE('!', line[0]) << killed.name << ": call " << line << " went wrong";
        std::vector<std::string> made, gone;
        killed.effect(std::stoi(line), &made, &gone);
        for (const std::string &entry : made)
          there[entry] = true, changed.insert(entry);
        for (const std::string &entry : gone)
          there[entry] = false, changed.insert(entry);
        next = std::stoi(line) + 1;
      }
      // The call in flight may or may not have been made.
      std::vector<std::string> made, gone;
      killed.effect(next, &made, &gone);
      std::set<std::string> inFlight(made.begin(), made.end());
      inFlight.insert(gone.begin(), gone.end());
      for (const auto &[entry, isThere] : there) {
        if (inFlight.count(entry) || (!isThere && !changed.count(entry)))
          continue;
        EXPECT_EQ(isThere, killed.present(entry)) << killed.name << " " << entry << " after kill " << round;
      }
      const std::vector<std::string> halfMade = killed.halfMade();
      EXPECT_TRUE(halfMade.empty()) << killed.name << " after kill " << round << ": " << halfMade.front();
    }
    cut = killed.cutShort();
    std::printf("%s: %d calls in %d kills, %d cut short before the identifier\n", killed.name, next, kRounds,
                cut);
  }
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
}

}  // namespace
