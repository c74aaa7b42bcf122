// The velkor command as its users run it: a process with arguments, its exit
// status, standard output and standard error; the registry it works on is
// the test's own (natively a fresh file, under Wine the desktop root made
// empty). In the win32 build, Wine's own regedit reads the tool's files and
// writes files the tool reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "frame/client.h"
#include "include/velkor.h"
#include "platform/call.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "store/raw_values.h"
#include "store/registry_key.h"
#include "support/code_page_932.h"
#include "support/registry_fixture.h"
#include "support/registry_keys.h"
#include "support/scoped_env.h"
#include "tool/regfile/limits.h"
#include "tool/regfile/regfile.h"
#include "tool/regfile/transfer.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using Json = nlohmann::json;  // objects compare without regard to the order of their fields
using namespace std::string_literals;

// What a finished child left behind. A status of -1 means it gave no exit code: it was not
// started, or natively a signal ended it. Spawn fills out only when standard output went to the
// test's own file; a caller who names another file finds out empty.
struct Result {
  int status = -1;
  std::string out, err;
};

// A file that cannot be opened reads as "", the same as an empty one. Tests that must tell the two
// apart open a stream themselves and ask whether it is good. Binary mode keeps "\r\n" as two
// bytes, which the comparisons of .reg files count on.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// a child is started to read it. An older file of that name is replaced.
void WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The files TempPath named, removed after each test.
std::set<std::string> &MadeFiles() {
  // One set for the whole process: TempPath adds to it and the fixture's TearDown empties it.
  // Being a set, it takes a name asked for twice, as the tests often do, without listing it twice.
  // A test that makes a file elsewhere can insert the path by hand, as SlashWordsAreArguments
  // does.
  static std::set<std::string> files;
  return files;
}

// A file of this test process's own: ctest runs test processes side by side.
std::string TempPath(const std::string &name) {
#ifdef _WIN32
  const unsigned long process = GetCurrentProcessId();
#else
  const unsigned long process = static_cast<unsigned long>(getpid());
#endif
  // The process number keeps parallel runs apart, but within one process the same name gives the
  // same path. So tests may call TempPath again to refer to a file, and Spawn reuses its "stdout"
  // and "stderr" files from run to run: their contents are read into the Result before the next
  // run replaces them.
  std::string path = testing::TempDir() + "velkor-tool-" + std::to_string(process) + "-" + name;
  MadeFiles().insert(path);
  return path;
}

// How a child runs: natively its standard output may go elsewhere, and its
// files may be limited in size.
struct SpawnOptions {
  std::string out;          // the file of standard output; "" for one of the test's own
  long fileLimit = -1;      // bytes, natively
  std::string in;           // the file of standard input; "" for the test's own
  bool unwritable = false;  // standard output fails every write
};

// Runs program with args, its output caught in files.
Result Spawn(const std::string &program, const std::vector<std::string> &args,
             const SpawnOptions &options = {}) {
  // Standard error is caught in the test's own file whatever the options say, so a test that sends
  // standard output to a full device can still read the message about it.
  const std::string out = options.out.empty() ? TempPath("stdout") : options.out, err = TempPath("stderr");
  Result result;
#ifdef _WIN32
  // The wide command line, as a user's shell passes it (arguments are UTF-8 here).
  auto wide = [](const std::string &text) {
    // UTF-8 never yields more UTF-16 units than it has bytes, so the byte count is room enough:
    // "é" is two bytes and one unit. The extra character keeps the buffer from being empty when
    // the argument is; the conversion then returns 0 and the resize leaves an empty string.
    std::wstring w(text.size() + 1, L'\0');
    w.resize(MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &w[0],
                                 static_cast<int>(w.size())));
    return w;
  };
  // Quoted as the command line's splitter reads it back: backslashes before
  // a quote doubled.
  auto quoted = [](const std::wstring &arg) {
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (wchar_t c : arg) {
      if (c == L'\\') {
        ++slashes;
        continue;
      }
      out.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
      slashes = 0;
      out += c;
    }
    return out.append(2 * slashes, L'\\') + L"\"";
  };
  std::wstring line = quoted(wide(program));
  for (const std::string &arg : args)
    line += L" " + quoted(wide(arg));
  // The third field makes the handles inheritable. Together with the TRUE given to CreateProcessW
  // it is what lets the child write to the files opened here.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE files[2];
  const std::string *paths[2] = {&out, &err};
  for (int i = 0; i < 2; ++i)
    files[i] = CreateFileA(paths[i]->c_str(), i == 0 && options.unwritable ? GENERIC_READ : GENERIC_WRITE,
                           FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  HANDLE input = options.in.empty() ? nullptr
                                    : CreateFileA(options.in.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit,
                                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  startup.hStdInput = input ? input : GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = files[0];
  startup.hStdError = files[1];
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into its command line, so it gets the string's own mutable buffer and
  // not c_str(). The program name is left null, which makes Windows take it from the first quoted
  // word and search the usual places; "regedit.exe" and "reg.exe" are found that way. When the
  // start fails, status stays -1.
  if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(files[0]);
  CloseHandle(files[1]);
  if (input)
    CloseHandle(input);
#else
  // From here two processes run the code. The child sets up its descriptors and limits and then
  // becomes the program; the test process skips the block and waits. Nothing in the child's branch
  // may return into the test, or the test would go on twice.
  pid_t pid = fork();
  if (pid == 0) {
    // /dev/full accepts being opened and then fails each write with "no space left", which is how
    // the tests provoke a lost report. The ordinary file is truncated, so it holds this run's
    // output alone.
    dup2(options.unwritable ? open("/dev/full", O_WRONLY)
                            : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
         1);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    if (!options.in.empty())
      dup2(open(options.in.c_str(), O_RDONLY), 0);
    if (options.fileLimit >= 0) {
      struct rlimit limit {};
      // The soft and the hard limit are set alike, so an ordinary process cannot raise it again.
      // It counts for any file the child writes, its captured output as well as an export's. By
      // default a write past it also raises SIGXFSZ, which would end the child by a signal and
      // leave status at -1.
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.fileLimit);
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &arg : args)
      argv.push_back(const_cast<char *>(arg.c_str()));
    // execv finds the end of the arguments by this null pointer. The pointers before it refer to
    // the strings of program and args, which stay alive until the new program replaces the
    // process.
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv failed. _exit skips the exit handlers and buffered streams copied
    // from the test process, which exit would run and flush a second time. The 127 then shows up
    // as the status of the run.
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    result.status = WEXITSTATUS(status);
#endif
  // A file named by the caller is not read back. For /dev/full that matters: reading it yields
  // zero bytes without end.
  if (options.out.empty())
    result.out = ReadFile(out);
  result.err = ReadFile(err);
  return result;
}

#ifdef _WIN32
Result Regedit(const std::vector<std::string> &args) {
  return Spawn("regedit.exe", args);
}
#endif

std::string ToolPath() {
  std::string path = VELKOR_TOOL_FILE;
#ifdef _WIN32
  // Wine shows the host's root as drive Z:.
  for (char &c : path)
    if (c == '/')
      c = '\\';
  path = "Z:" + path;
#endif
  return path;
}

// The child inherits the test's environment. That is how the settings made with ScopedEnv, such as
// VELKOR_PROGRESS or VELKOR_CODEPAGE, reach the tool without being arguments.
Result Velkor(const std::vector<std::string> &args, const SpawnOptions &options = {}) {
  return Spawn(ToolPath(), args, options);
}

// Runs the tool and expects success; its standard output.
std::string Ok(const std::vector<std::string> &args) {
  // The checks are EXPECT and not ASSERT because the function returns a value, which gtest's fatal
  // checks do not allow. After a failure the test therefore goes on with whatever was printed.
  // Standard error has to be empty too: a warning beside a status of 0 counts as a failure.
  Result r = Velkor(args);
  std::string line;
  for (const std::string &arg : args)
    line += arg + " ";
  EXPECT_EQ(0, r.status) << line << "\n" << r.err;
  EXPECT_EQ("", r.err) << line;
  return r.out;
}

// The arguments are taken by value, since "--json" is put in front of them. Output that is not one
// complete JSON document makes parse throw, which ends the test as failed.
Json OkJson(std::vector<std::string> args) {
  args.insert(args.begin(), "--json");
  return Json::parse(Ok(args));
}

// The registry's code page as the tool names it.
std::string PageName() {
#ifdef _WIN32
  // The expected messages are built from the page in use, so the tests that quote them need no
  // fixed number.
  return "code page " + std::to_string(GetACP());
#else
  return "code page " + std::to_string(plat::CodePage());
#endif
}

// Every key below the desktop root with its values, as the registry holds
// them: "section|name" to "type:bytes".
std::map<std::string, std::string> Snapshot() {
  // Keys get entries of their own, "[section]" with an empty text, so a key without values still
  // counts when two snapshots are compared. The root is the empty section: it shows as "[]" and
  // its values as "|name". No root at all gives an empty map, which differs from an empty root.
  // The map sorts by name, so the order in which the registry lists things does not matter.
  std::map<std::string, std::string> all;
  bool exists = false;
  store::SectionExists("", &exists);
  std::vector<std::string> pending;
  if (exists)
    pending.push_back("");
  // Keys still to be read wait in a list instead of in nested calls, so the depth of a tree costs
  // no stack. Each key read adds its subkeys to the list.
  while (!pending.empty()) {
    std::string section = pending.back();
    pending.pop_back();
    std::vector<std::string> subkeys;
    std::vector<store::RawValue> values;
    EXPECT_EQ(0, store::ReadSection(section, &subkeys, &values)) << section;
    all["[" + section + "]"] = "";
    for (const store::RawValue &value : values)
      all[section + "|" + value.name] = std::to_string(value.type) + ":" + value.data;
    // A child of the root is named without a leading backslash; a deeper one is joined to its
    // parent's section. The names are then the same as those the store's functions take.
    for (const std::string &name : subkeys)
      pending.push_back(section.empty() ? name : section + "\\" + name);
  }
  return all;
}

// A value written directly, of any type.
void Put(const std::string &section, const std::string &name, uint32_t type, const std::string &data) {
  // Writes from the test process through the store, past the tool and its checks, so tests can set
  // up entries the tool would refuse. The bytes go in as given: a text needs its own terminator,
  // hence the "\0"s literals, and a dword is four bytes, lowest first. "dcba" is 0x61626364, shown
  // as creator abcd. A failed ASSERT leaves this function, not the calling test.
  ASSERT_EQ(0, store::WriteRawValue(section, {name, type, data}));
}

class ToolTest : public testsupport::RegistryTest {
 protected:
  void SetUp() override {
    testsupport::RegistryTest::SetUp();
    // The registry exists, as a user's does once anything was written:
    // commands that only read make none.
    bool exists = false;
    ASSERT_EQ(0, store::SectionExists("", &exists));
  }
  void TearDown() override {
    // A registry file made with --registry can have companions: -wal and -shm are the names SQLite
    // gives its log and its shared memory beside a database. Removing a name that does not exist
    // does no harm, so all three are tried for each path.
    for (const std::string &path : MadeFiles())
      for (const char *suffix : {"", "-wal", "-shm"})
        std::remove((path + suffix).c_str());
    MadeFiles().clear();
  }
};

// One step of a scenario: the arguments, the exit status, and standard
// output (exactly, unless it is "*": anything) and standard error exactly.
struct Step {
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

// Every step is a process of its own, but the steps share one registry and run in order, so a
// later step sees what the earlier ones wrote. The checks do not stop at a failure: one wrong step
// can make those after it fail as well, and the first one reported is the one to look at.
void RunSteps(const std::vector<Step> &steps) {
  for (const Step &step : steps) {
    std::string line;
    for (const std::string &arg : step.args)
      line += arg + " ";
    Result r = Velkor(step.args);
    EXPECT_EQ(step.status, r.status) << line << "\n" << r.err;
    if (step.out != "*") {
      EXPECT_EQ(step.out, r.out) << line;
    }
    EXPECT_EQ(step.err, r.err) << line;
  }
}

TEST_F(ToolTest, ConduitsAndUiModules) {
  // Status 1 stands for a request the registry or library turned down, 2 for words the command
  // could not accept. An install that fails for its malformed --set leaves no entry, as the
  // listing after it shows. Components and applications are numbered apart, so both begin at 0.
  // The creator abcd is stored as one number, 0x61626364 = 1633837924. Setting a text over the
  // dword Priority is refused: set keeps the kind of value that is there.
  RunSteps({
      {{"conduit", "list"}, 0, "CREATOR  KIND  KEY\n", ""},
      {{"conduit", "install", "abcd", "--set", "Name=Mail", "--set-number", "Priority=2"}, 0, "", ""},
      {{"conduit", "install", "wxyz", "--application"}, 0, "", ""},
      {{"conduit", "install", "abcd"},
       1,
       "",
       "velkor: conduit abcd is already installed (ERR_CREATOR_ALREADY_INSTALLED, -1005)\n"},
      {{"conduit", "install", "toolong"},
       1,
       "",
       "velkor: conduit toolong is not a valid creator ID (ERR_INVALID_CREATOR_ID, -1012)\n"},
      {{"conduit", "install", "qqqq", "--set", "novalue"}, 2, "", "velkor: expected NAME=VALUE: novalue\n"},
      {{"conduit", "list"},
       0,
       "CREATOR  KIND         KEY\n"
       "abcd     component    Component0\n"
       "wxyz     application  Application0\n",
       ""},
      {{"conduit", "show", "abcd"},
       0,
       "creator  abcd\nkind     component\nkey      Component0\n\n"
       "NAME      TYPE   VALUE\n"
       "Creator   dword  1633837924\n"
       "Name      sz     Mail\n"
       "Priority  dword  2\n",
       ""},
      {{"conduit", "get", "abcd", "Name"}, 0, "Mail\n", ""},
      {{"conduit", "set", "abcd", "Priority", "0x10", "--number"}, 0, "", ""},
      {{"conduit", "get", "abcd", "Priority"}, 0, "16\n", ""},
      {{"conduit", "set", "abcd", "Priority", "text"},
       1,
       "",
       "velkor: value Priority of conduit abcd could not be read or written in the registry "
       "(ERR_REGISTRY_ACCESS, -1006)\n"},
      {{"conduit", "set", "abcd", "Priority", "many", "--number"},
       2,
       "",
       "velkor: VALUE must be a number from 0 to 4294967295 (decimal, or hexadecimal after 0x): many\n"},
      {{"conduit", "get", "abcd", "Missing"},
       1,
       "",
       "velkor: value Missing of conduit abcd was not found (ERR_NOT_FOUND, -1003)\n"},
      {{"conduit", "show", "qrst"}, 1, "", "velkor: conduit qrst was not found (ERR_NOT_FOUND, -1003)\n"},
      {{"conduit", "remove", "wxyz"}, 0, "", ""},
      {{"conduit", "remove", "wxyz"},
       1,
       "",
       "velkor: conduit wxyz is not installed (ERR_NOT_FOUND, -1003)\n"},
      {{"conduit", "list"}, 0, "CREATOR  KIND       KEY\nabcd     component  Component0\n", ""},

      {{"ui", "install", "abcd", "--set", "Module=mail.dll"}, 0, "", ""},
      {{"ui", "install", "abcd"},
       1,
       "",
       "velkor: UI module abcd is already installed (ERR_CREATOR_ALREADY_INSTALLED, -1005)\n"},
      {{"ui", "list"}, 0, "CREATOR  KEY\nabcd     UiModule0\n", ""},
      {{"ui", "set", "abcd", "Width", "640", "--number"}, 0, "", ""},
      {{"ui", "get", "abcd", "Module"}, 0, "mail.dll\n", ""},
      {{"ui", "show", "abcd"},
       0,
       "creator  abcd\nkey      UiModule0\n\n"
       "NAME     TYPE   VALUE\n"
       "Creator  dword  1633837924\n"
       "Module   sz     mail.dll\n"
       "Width    dword  640\n",
       ""},
      {{"ui", "get", "zzzz", "Module"},
       1,
       "",
       "velkor: UI module zzzz was not found (ERR_NOT_FOUND, -1003)\n"},
      {{"ui", "remove", "abcd"}, 0, "", ""},
      {{"ui", "list"}, 0, "CREATOR  KEY\n", ""},
  });
}

#ifndef _WIN32
// The listings while another process installs and removes: each is read as
// one state of the hive, so every one succeeds and every row has its key.
TEST_F(ToolTest, ListingsAreWholeWhileAnotherProcessChangesTheCatalogues) {
  // The pipe carries no data; it is the stop signal. While the test holds the writing end open, a
  // read in the child finds nothing, and once the end is closed the read returns 0.
  int stop[2];
  ASSERT_EQ(0, pipe(stop));
  const pid_t churner = fork();
  if (churner == 0) {
    // The child must drop its own copy of the writing end. With that copy open, closing the test's
    // end would not bring the end of file, and the loop would run for good.
    close(stop[1]);
    // Without O_NONBLOCK the read in the loop condition would wait for the stop instead of
    // returning -1 at once, and the child would change nothing meanwhile.
    fcntl(stop[0], F_SETFL, O_NONBLOCK);
    char byte;
    // Until the test closes its end of the pipe.
    for (int i = 0; read(stop[0], &byte, 1) < 0; ++i) {
      char creator[8];
      std::snprintf(creator, sizeof creator, "c%03d", i % 20);
      // Twenty rounds install and the next twenty remove the same names: round 5 adds c005 and
      // round 25 takes it away. The three catalogues therefore keep growing and shrinking while
      // the listings run. The second argument of VkInstallCreator alternates with the round, and
      // results are not looked at, since only the movement counts.
      if (i % 40 < 20) {
        VkInstallCreator(creator, i % 2);
        UiInstallCreator(creator);
        ImRegisterID(static_cast<uint32_t>(1000 + i % 20));
      } else {
        VkRemoveConduitByCreatorID(creator);
        UiRemoveByCreatorID(creator);
        ImUnregisterID(static_cast<uint32_t>(1000 + i % 20));
      }
    }
    _exit(0);
  }
  close(stop[0]);
  for (int round = 0; round < 10; ++round) {
    for (const char *noun : {"conduit", "ui", "install-conduit"}) {
      Result listed = Velkor({"--json", noun, "list"});
      EXPECT_EQ(0, listed.status) << noun << ": " << listed.err;
      if (listed.status != 0)
        continue;
      // A listing that took the entries from one state of the registry and their keys from another
      // could show an entry whose key had just been removed. Such a row would have an empty key,
      // which is what this looks for.
      for (const Json &row : Json::parse(listed.out))
        EXPECT_NE("", row.at("key").get<std::string>()) << noun << ": " << listed.out;
    }
    Result status = Velkor({"--json", "status"});
    EXPECT_EQ(0, status.status) << status.err;
  }
  // Has to come before waitpid: the child leaves its loop only when the last writing end is
  // closed, and waiting first would never finish.
  close(stop[1]);
  int exited = 0;
  ASSERT_EQ(churner, waitpid(churner, &exited, 0));
  EXPECT_TRUE(WIFEXITED(exited));
}
#endif

TEST_F(ToolTest, InstallConduits) {
  // An id may be a number or four characters, and a number wins: 1234 has four characters and is
  // still the number 1234, so its CREATOR column is empty. 0x4d2 is 1234 again and is refused as
  // taken, while ab is neither a number nor four characters. Removing the first entry does not
  // renumber the rest; abcd stays in InstallConduit1.
  RunSteps({
      {{"install-conduit", "register", "1234", "--name", "Photos", "--extensions", "jpg", "--mask", "3"},
       0,
       "",
       ""},
      {{"install-conduit", "register", "abcd"}, 0, "", ""},
      {{"install-conduit", "register", "0x4d2"},
       1,
       "",
       "velkor: install conduit 0x4d2 is already registered (ERR_INSTALL_ID_IN_USE, -1022)\n"},
      {{"install-conduit", "register", "0"},
       1,
       "",
       "velkor: install conduit 0 is not a valid install ID (ERR_INVALID_INSTALL_ID, -1023)\n"},
      {{"install-conduit", "register", "ab"},
       2,
       "",
       "velkor: an install ID must be a number or four characters: ab\n"},
      {{"install-conduit", "register", "9", "--name", std::string(300, 'n')},
       1,
       "",
       "velkor: install conduit 9 could not be installed (ERR_UNABLE_TO_INSTALL, -1009); nothing was kept\n"},
      {{"install-conduit", "list"},
       0,
       "ID          CREATOR  KEY\n"
       "1234                 Zentrel Manager\\InstallConduit0\n"
       "1633837924  abcd     Zentrel Manager\\InstallConduit1\n",
       ""},
      {{"install-conduit", "get", "1234", "Name"}, 0, "Photos\n", ""},
      {{"install-conduit", "get", "1234", "Mask"}, 0, "3\n", ""},
      {{"install-conduit", "set", "abcd", "Module", "cam.dll"}, 0, "", ""},
      {{"install-conduit", "get", "abcd", "Module"}, 0, "cam.dll\n", ""},
      {{"install-conduit", "unregister", "1234"}, 0, "", ""},
      {{"install-conduit", "show", "1234"},
       1,
       "",
       "velkor: install conduit 1234 was not found (ERR_NOT_FOUND, -1003)\n"},
      {{"install-conduit", "list"},
       0,
       "ID          CREATOR  KEY\n1633837924  abcd     Zentrel Manager\\InstallConduit1\n",
       ""},
  });
  // The refused registration wrote nothing.
  EXPECT_EQ(1u, OkJson({"install-conduit", "list"}).size());
}

TEST_F(ToolTest, NotifiersSettingsAndValues) {
  // Module names are compared without regard to case, so FIRST.DLL is already there. Removing the
  // first notifier leaves its number free and moves nothing: third.dll stays notifier1, and
  // notifier7 can be set with a gap before it. The settings listing shows the numbers actually in
  // use. The last step reads PCIdentifier through the value command, which shows where the setting
  // pc-identifier is stored.
  RunSteps({
      {{"notifier", "add", "first.dll"}, 0, "", ""},
      {{"notifier", "add", "second.dll"}, 0, "", ""},
      {{"notifier", "add", "FIRST.DLL"},
       1,
       "",
       "velkor: notifier FIRST.DLL is already registered (ERR_NOTIFIER_ALREADY_REGISTERED, -1019)\n"},
      {{"notifier", "rename", "1", "third.dll"}, 0, "", ""},
      {{"notifier", "rename", "5", "x.dll"},
       1,
       "",
       "velkor: notifier 5 is out of range (ERR_INDEX_OUT_OF_RANGE, -1001)\n"},
      {{"notifier", "list"},
       0,
       "INDEX  VALUE      MODULE\n0      notifier0  first.dll\n1      notifier1  third.dll\n",
       ""},
      {{"notifier", "remove", "first.dll"}, 0, "", ""},
      {{"notifier", "remove", "first.dll"},
       1,
       "",
       "velkor: notifier first.dll is not registered (ERR_NOTIFIER_NOT_FOUND, -1021)\n"},

      {{"setting", "set", "direct-port", "COM1"}, 0, "", ""},
      {{"setting", "set", "pc-identifier", "77"}, 0, "", ""},
      {{"setting", "set", "notifier7", "seven.dll"}, 0, "", ""},
      {{"setting", "get", "direct-port"}, 0, "COM1\n", ""},
      {{"setting", "get", "notifier7"}, 0, "seven.dll\n", ""},
      {{"setting", "get", "notifier8"},
       1,
       "",
       "velkor: setting notifier8 has no valid value name (ERR_INVALID_VALUE_NAME, -1011)\n"},
      {{"setting", "set", "pc-identifier", "-1"},
       2,
       "",
       "velkor: VALUE must be a number from 0 to 4294967295 (decimal, or hexadecimal after 0x): -1\n"},
      {{"setting", "get", "colour"},
       2,
       "",
       "velkor: no setting is named colour; the settings: direct-port, modem-port, backup-conduit, "
       "pc-identifier, core-path, sync-manager-path, notifierN\n"},
      {{"setting", "list"},
       0,
       "NAME               VALUE\n"
       "direct-port        COM1\n"
       "modem-port\n"
       "backup-conduit\n"
       "pc-identifier      77\n"
       "core-path\n"
       "sync-manager-path\n"
       "notifier1          third.dll\n"
       "notifier7          seven.dll\n",
       ""},

      {{"value", "set", "Prefs", "Size", "12", "--number"}, 0, "", ""},
      {{"value", "set", "Prefs", "Face", "Sans"}, 0, "", ""},
      {{"value", "get", "Prefs", "Size"}, 0, "dword  12\n", ""},
      {{"value", "get", "Prefs", "Face"}, 0, "sz  Sans\n", ""},
      {{"value", "get", "Prefs", "None"},
       1,
       "",
       "velkor: value None of key Prefs was not found (ERR_NOT_FOUND, -1003)\n"},
      {{"value", "get", "Zentrel Manager", "PCIdentifier"}, 0, "dword  77\n", ""},
  });
  // Both notifiers count although their numbers, 1 and 7, are not consecutive. No conduit was
  // installed in this test, so that count is 0.
  std::string status = Ok({"status"});
  EXPECT_NE(std::string::npos, status.find("conduits          0\n")) << status;
  EXPECT_NE(std::string::npos, status.find("notifiers         2\n")) << status;
  EXPECT_NE(std::string::npos, status.find("pc-identifier      77\n")) << status;
}

TEST_F(ToolTest, UsageErrorsAndHelp) {
  // The last line of a parser's message points to the help of the command that was reached, not of
  // the whole tool. A misspelled word is answered with the nearest command instead, and when
  // nothing is near, with the general help. Under --json a failure also prints on standard output,
  // so that step leaves the output open with "*".
  RunSteps({
      {{},
       2,
       "",
       "velkor: A subcommand is required\nUsage: velkor [OPTIONS] SUBCOMMAND\n(see velkor --help)\n"},
      // A missing argument shows the command's own usage.
      {{"conduit"},
       2,
       "",
       "velkor: conduit: A subcommand is required\nUsage: velkor conduit [OPTIONS] SUBCOMMAND\n"
       "(see velkor conduit --help)\n"},
      {{"conduit", "show"},
       2,
       "",
       "velkor: conduit show: ID is required\nUsage: velkor conduit show [OPTIONS] ID\n"
       "(see velkor conduit show --help)\n"},
      {{"conduit", "list", "--colour"},
       2,
       "",
       "velkor: conduit list: The following argument was not expected: --colour\n"
       "Usage: velkor conduit list [OPTIONS]\n(see velkor conduit list --help)\n"},
      {{"notifier", "rename", "one", "x.dll"}, 2, "", "velkor: INDEX must be a signed 32-bit number: one\n"},
      {{"help", "frobnicate"}, 2, "", "velkor: frobnicate: no such command (see velkor help)\n"},
      // Words that name no command: the nearest one.
      {{"condiut", "list"}, 2, "", "velkor: condiut: no such command; did you mean conduit?\n"},
      {{"conduit", "lsit"}, 2, "", "velkor: conduit lsit: no such command; did you mean conduit list?\n"},
      {{"--json", "ui", "remvoe", "abcd"},
       2,
       "*",
       "velkor: ui remvoe: no such command; did you mean ui remove?\n"},
      {{"frobnicate"}, 2, "", "velkor: frobnicate: no such command (see velkor --help)\n"},
      {{"notifier", "add", ""}, 2, "", "velkor: MODULE must name a module, not be empty\n"},
  });
  for (std::vector<std::string> args : {std::vector<std::string>{"help"},
                                        {"--help"},
                                        {"help", "conduit", "install"},
                                        {"conduit", "install", "--help"}}) {
    Result r = Velkor(args);
    EXPECT_EQ(0, r.status) << args.back();
    EXPECT_NE(std::string::npos, r.out.find("Usage")) << args.back();
  }
  EXPECT_NE(std::string::npos, Ok({"help", "conduit", "install"}).find("--application"));
  // velkor help lists the commands; every command's help has the global options.
  const std::string commands = Ok({"help"});
  // The line break and two blanks before the name, and the blank after it, tie the match to an
  // entry of the list. Without them "conduit" would also be found inside "install-conduit".
  for (const char *command : {"status", "notifier", "setting", "value", "conduit", "ui", "install-conduit",
                              "export", "import", "restore"})
    EXPECT_NE(std::string::npos, commands.find("\n  " + std::string(command) + " ")) << command;
  EXPECT_EQ(commands, Ok({"--help"}));
  EXPECT_EQ(commands, Ok({"/?"}));
  for (std::vector<std::string> args : {std::vector<std::string>{"help", "conduit", "install"},
                                        {"conduit", "install", "--help"},
                                        {"value", "get", "/?"}}) {
    const std::string help = Ok(args);
    EXPECT_NE(std::string::npos, help.find("--json")) << args[1];
  }
  EXPECT_EQ(0u, Ok({"help", "value", "set"}).find("Sets one value\nUsage: velkor value set"));
  const std::string version = Ok({"--version"});
  EXPECT_EQ(0u, version.find("velkor " VELKOR_TOOL_VERSION "\nVELKOR library " VELKOR_TOOL_VERSION
                             ", interface version 2\n"))
      << version;
  // The restore: an unreadable sync manager path is reported and the run
  // fails; beside no factory file, with the path readable, nothing fails.
  Ok({"value", "set", "Core", "ZentrelPath", "7", "--number"});
  // The path was just stored as a number where a text is read, so the restore cannot tell what it
  // is. The run reports the call by name and error, counts the failures and ends with 1.
  Result failed = Velkor({"restore", "--repair"});
  EXPECT_EQ(1, failed.status);
  EXPECT_NE(std::string::npos, failed.out.find("the sync manager's path could not be read")) << failed.out;
  EXPECT_NE(std::string::npos, failed.out.find("VkGetZentrelExecPath ZentrelPath: ERR_REGISTRY_ACCESS -1006"))
      << failed.out;
  EXPECT_EQ("velkor: the factory restore: 3 calls failed\n", failed.err);
  const std::string removal = TempPath("removal.reg");
  // Deletes just the unreadable value by an import, so the same restore, with and without
  // --repair, then runs without a failure. The key itself stays.
  WriteFile(
      removal,
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\Core]\r\n\"ZentrelPath\"=-\r\n");
  Ok({"import", removal});
  EXPECT_EQ("", Ok({"restore"}));
  EXPECT_EQ(0u, OkJson({"restore", "--repair"})["failures"].size());
#ifndef _WIN32
  // --registry names another file, as VELKOR_REGISTRY does.
  const std::string other = TempPath("other.db");
  std::remove(other.c_str());
  Ok({"--registry", other, "conduit", "install", "abcd"});
  // The two listings go together: one entry in the file named by the option, none in the registry
  // the test uses by default. The option must not leak into the other registry.
  EXPECT_EQ(1u, OkJson({"--registry", other, "conduit", "list"}).size());
  EXPECT_EQ(0u, OkJson({"conduit", "list"}).size());
  EXPECT_EQ(other, OkJson({"status", "--registry", other})["registry"]);
  // A file that is no registry of the library's is refused, and says so.
  const std::string foreign = TempPath("foreign.db");
  // The refusal is checked for a command that writes and for one that reads, and the file is
  // compared afterwards, so neither opened it as a registry and changed it.
  WriteFile(foreign, "plain text, not a database of any kind\n");
  Result refused = Velkor({"--registry", foreign, "conduit", "install", "abcd"});
  EXPECT_EQ(1, refused.status);
  EXPECT_EQ("velkor: the registry file is refused: " + foreign + ": not a VELKOR registry\n", refused.err);
  refused = Velkor({"--registry", foreign, "status"});
  EXPECT_EQ("velkor: the registry file is refused: " + foreign + ": not a VELKOR registry\n", refused.err);
  EXPECT_EQ("plain text, not a database of any kind\n", ReadFile(foreign));
#endif
}

// The fields and types of every JSON shape, after the command or before it.
TEST_F(ToolTest, JsonShapes) {
  // One entry in each catalogue and one binary value give every shape below something to show. The
  // binary bytes 01 AB are expected as the text "01ab".
  Ok({"conduit", "install", "abcd", "--set", "Name=Mail"});
  Ok({"ui", "install", "abcd"});
  Ok({"install-conduit", "register", "abcd", "--name", "Cam"});
  Ok({"notifier", "add", "n.dll"});
  Put("Component0", "Blob", plat::kRegBinary, "\x01\xAB");

  using Names = std::set<std::string>;
  // Reduces an object to its field names and JSON types, for example "id:number". Comparing sets
  // finds a field that was added, lost or changed its type, without fixing the values, which
  // separate checks do where they matter.
  auto fields = [](const Json &object) {
    Names names;
    for (auto &item : object.items())
      names.insert(item.key() + ":" + item.value().type_name());
    return names;
  };
  Json conduits = OkJson({"conduit", "list"});
  ASSERT_EQ(1u, conduits.size());
  EXPECT_EQ((Names{"creator:string", "kind:string", "key:string"}), fields(conduits[0]));
  EXPECT_EQ(Json({{"creator", "abcd"}, {"kind", "component"}, {"key", "Component0"}}), conduits[0]);
  Json ui = OkJson({"ui", "list"});
  EXPECT_EQ((Names{"creator:string", "key:string"}), fields(ui.at(0)));
  Json installs = OkJson({"install-conduit", "list"});
  EXPECT_EQ((Names{"id:number", "creator:string", "key:string"}), fields(installs.at(0)));
  EXPECT_EQ(1633837924, installs[0]["id"]);
  Json notifiers = OkJson({"notifier", "list", "--json"});  // the option after the command too
  EXPECT_EQ(Json::parse(R"([{"index": 0, "value": "notifier0", "module": "n.dll"}])"), notifiers);

  Json show = OkJson({"conduit", "show", "abcd"});
  EXPECT_EQ((Names{"creator:string", "kind:string", "key:string", "values:object"}), fields(show));
  EXPECT_EQ(
      Json::parse(
          R"({"Creator": {"type": "dword", "data": 1633837924}, "Name": {"type": "sz", "data": "Mail"}, "Blob": {"type": "binary", "data": "01ab"}})"),
      show["values"]);
  EXPECT_EQ((Names{"id:number", "creator:string", "key:string", "values:object"}),
            fields(OkJson({"install-conduit", "show", "abcd"})));
  EXPECT_EQ(Json({{"type", "sz"}, {"data", "Mail"}}), OkJson({"conduit", "get", "abcd", "Name"}));
  EXPECT_EQ(Json({{"type", "dword"}, {"data", 1633837924}}), OkJson({"conduit", "get", "abcd", "Creator"}));

  Json status = OkJson({"status"});
  EXPECT_EQ((Names{"registry:string", "conduits:number", "uiModules:number", "installConduits:number",
                   "notifiers:number", "settings:array"}),
            fields(status));
  EXPECT_EQ(1, status["installConduits"]);
  // A setting's value is typed as any value is: texts sz, the number dword.
  Ok({"setting", "set", "direct-port", "COM1"});
  // The listing has a fixed head, so positions can be used: direct-port comes first, pc-identifier
  // is at index 3, and the notifiers follow the six named settings, which puts notifier0 at the
  // back. The pc-identifier was never set here and reads as 4294967295, the largest 32-bit number.
  Json settings = OkJson({"setting", "list"});
  EXPECT_EQ((Names{"name:string", "value:object"}), fields(settings.at(0)));
  EXPECT_EQ(Json::parse(R"({"name": "direct-port", "value": {"type": "sz", "data": "COM1"}})"),
            settings.at(0));
  EXPECT_EQ(Json::parse(R"({"name": "pc-identifier", "value": {"type": "dword", "data": 4294967295}})"),
            settings.at(3));
  EXPECT_EQ(Json::parse(R"({"name": "notifier0", "value": {"type": "sz", "data": "n.dll"}})"),
            settings.back());
  EXPECT_EQ(settings, OkJson({"status"})["settings"]);
  EXPECT_EQ(settings.at(0)["value"], OkJson({"setting", "get", "direct-port"}));
  EXPECT_EQ(settings.at(3)["value"], OkJson({"setting", "get", "pc-identifier"}));

  // Every command prints one document: a write what it did, --version
  // the versions.
  EXPECT_EQ(Json::parse(R"({"done": "conduit set", "arguments": {"ID": "abcd", "NAME": "Priority",
              "VALUE": "3", "--number": true}})"),
            OkJson({"conduit", "set", "abcd", "Priority", "3", "--number"}));
  // The order of these two writes matters. The first stores a dword in T, so the second, which
  // stores a text under the same name, has to report what it replaced. The field "replaced" is
  // absent from the first answer, where there was nothing before.
  EXPECT_EQ(Json::parse(R"({"done": "value set", "arguments": {"KEY": "T", "NAME": "v", "VALUE": ["1"],
              "--type": "dword"}})"),
            OkJson({"value", "set", "T", "v", "1", "--type", "dword"}));
  EXPECT_EQ(Json::parse(R"({"done": "value set", "arguments": {"KEY": "T", "NAME": "v", "VALUE": ["a"]},
              "replaced": {"type": "dword", "data": 1}})"),
            OkJson({"value", "set", "T", "v", "a"}));
  EXPECT_EQ(Json::parse(R"({"done": "key delete", "arguments": {"KEY": "T"}})"),
            OkJson({"key", "delete", "T"}));
  EXPECT_EQ(Json::parse(R"({"done": "notifier remove", "arguments": {"MODULE": "n.dll"}})"),
            OkJson({"notifier", "remove", "n.dll"}));
  const Json version = OkJson({"--version"});
  EXPECT_EQ(Json::parse(R"({"tool": ")" VELKOR_TOOL_VERSION R"(", "library": ")" VELKOR_TOOL_VERSION
                        R"(", "interfaceVersion": 2})"),
            version);
}

// A registry that holds every kind of value, and of name, a .reg file can carry.
void FillEveryType() {
  // The "s" after a literal makes a std::string of its full length. Without it the text would end
  // at the first zero, and "\x00\x01" would arrive empty.
  Put("", "", plat::kRegSz, "root default\0"s);
  // Four bytes with the lowest first: 64 63 62 61 is the number 0x61626364, which the exported
  // file shows as dword:61626364.
  Put("Component0", "Creator", plat::kRegDword, "dcba");
  Put("Component0", "Name", plat::kRegSz, "with \"quotes\" and \\ back\\slashes\0"s);
  Put("Component0", "quote\"and\\slash", plat::kRegSz, "x\0"s);
  Put("Component0", "caf\xE9", plat::kRegSz, "na\xEFve\0"s);
  Put("Component0", "line\nbreak\rin a name", plat::kRegSz, "x\0"s);
  Put("Typed", "none", plat::kRegNone, "\x00\x01"s);
  Put("Typed", "empty-binary", plat::kRegBinary, "");
  Put("Typed", "expand", plat::kRegExpandSz, "%HOME%\\x\0"s);
  Put("Typed", "multi", plat::kRegMultiSz, "one\0two\0\0"s);
  Put("Typed", "qword", plat::kRegQword, "\x01\x02\x03\x04\x05\x06\x07\x08"s);
  Put("Typed", "big-endian", plat::kRegDwordBigEndian, "\x00\x00\x00\x01"s);
  // A type number with no name of its own. The file has to carry it as hex(20000), the number in
  // hexadecimal, so that the import can give the same type back.
  Put("Typed", "other", 0x20000u, "?");
  std::string longData;
  // 300 bytes run through every byte value and begin again. Written as two digits and a comma each
  // they take about 900 characters, so the export must break the line many times.
  for (int i = 0; i < 300; ++i)
    longData += static_cast<char>(i);
  Put("Typed", "long", plat::kRegBinary, longData);
  Put("Typed", "unterminated", plat::kRegSz, "abc");
  Put("Typed", "two-lines", plat::kRegSz, "a\r\nb\0"s);
  // A dword of two bytes cannot be written as dword:, and the text without its terminator just
  // above cannot be told from a normal one inside quotes. Such values test that the data survives
  // when its length does not suit its type.
  Put("Typed", "short-dword", plat::kRegDword, "\x01\x02");
  Put("Typed", "looks=hex", plat::kRegSz, "ends in a backslash\\\0"s);
  Put("Typed", "  leading spaces and a trailing backslash\\", plat::kRegSz, "x\0"s);
  Put("Typed\\Deeper\\Deepest", "n", plat::kRegDword, "\x07\0\0\0"s);
  ASSERT_EQ(0, store::CreateRawSection("Empty"));
}

TEST_F(ToolTest, ExportAndImportLoseNothing) {
  FillEveryType();
  // Everything later is measured against this state: the count of the dry run, the registry after
  // the import and the second export.
  const auto before = Snapshot();
  const std::string file = TempPath("every-type.reg");
  Ok({"export", file});
  const std::string exported = ReadFile(file);
  EXPECT_EQ(exported, Ok({"export"}));  // standard output: the same bytes
  EXPECT_EQ(0u,
            exported.find("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop]\r\n@=\"root "
                          "default\"\r\n"));
  for (const char *line : {"\"Name\"=\"with \\\"quotes\\\" and \\\\ back\\\\slashes\"\r\n",
                           "\"quote\\\"and\\\\slash\"=\"x\"\r\n", "\"Creator\"=dword:61626364\r\n",
                           "\"multi\"=hex(7):6f,6e,65,00,74,77,6f,00,00\r\n", "\"other\"=hex(20000):3f\r\n",
                           "\"empty-binary\"=hex:\r\n", "\"line\\nbreak\\rin a name\"=\"x\"\r\n"})
    EXPECT_NE(std::string::npos, exported.find(line)) << line;
#ifdef _WIN32
  // Wine reads a text stored without a terminator back with one.
  EXPECT_NE(std::string::npos, exported.find("\"unterminated\"=\"abc\"\r\n"));
#else
  EXPECT_NE(std::string::npos, exported.find("\"unterminated\"=hex(1):61,62,63\r\n"));
#endif
  // Long data goes on over lines of at most 80 characters.
  size_t at = 0;
  // Steps from line to line; the + 2 passes over "\r\n". The limit of 80 includes the backslash
  // that continues a value on the next line.
  while (at < exported.size()) {
    size_t end = exported.find("\r\n", at);
    EXPECT_LE(end - at, 80u) << exported.substr(at, end - at);
    at = end + 2;
  }
  EXPECT_NE(std::string::npos, exported.find(",\\\r\n  "));

  testsupport::CleanRegistry();
  EXPECT_TRUE(Snapshot().empty());
  // One change for each key and each value.
  size_t keys = 0;
  // A key's entry begins with "[", a value's with its section, and the sections of FillEveryType
  // begin with a letter or are empty. The comparison adds 1 for each key, and the remaining
  // entries are the values.
  for (const auto &entry : before)
    keys += entry.first[0] == '[';
  const std::string dry = Ok({"import", file, "--dry-run"});
  const std::string summary = file + ": " + std::to_string(keys) + " keys, " +
                              std::to_string(before.size() - keys) +
                              " values to write (dry run: nothing was kept)\n";
  // A dry run lists its changes first and the summary last, so only the end is compared. This
  // check has to pass before the subtraction below, which would otherwise wrap round.
  ASSERT_GE(dry.size(), summary.size());
  EXPECT_EQ(summary, dry.substr(dry.size() - summary.size()));
  EXPECT_TRUE(Snapshot().empty());
  Ok({"import", file});
  EXPECT_EQ(before, Snapshot());
  EXPECT_EQ(exported, Ok({"export"}));
}

// Progress goes to standard error only when it is a terminal (here it is a
// file) or VELKOR_PROGRESS=1 asks for it; export and restore, each one call
// of the library, show it as import does, and the line is cleared at the end.
TEST_F(ToolTest, ProgressOnlyWhereAskedFor) {
  // Three keys of the same kind give export, import and restore a few steps to report. The file is
  // written before the loop, since the import case reads it.
  for (int i = 0; i < 3; ++i)
    Put("Group\\Key" + std::to_string(i), "n", plat::kRegDword, "\x01\0\0\0"s);
  const std::string file = TempPath("progress.reg");
  const std::string exported = Ok({"export", file});
  const struct {
    std::vector<std::string> args;
    std::string first;  // how the first line shown begins
  } cases[] = {
      {{"export", file}, "\rexporting: 1\x1b[K"},
      {{"export", "-", "Group"}, "\rexporting: 1\x1b[K"},
      {{"restore", "--repair"}, "\rrestoring: 1\x1b[K"},
      {{"import", file}, "\rimporting: 1 of "},
  };
  for (const char *setting : {static_cast<const char *>(nullptr), "0", "1"}) {
    testsupport::ScopedEnv progress("VELKOR_PROGRESS", setting);
    for (const auto &c : cases) {
      const std::string what = c.args[0] + " " + c.args[1] + " VELKOR_PROGRESS=" + (setting ? setting : "");
      Result r = Velkor(c.args);
      EXPECT_EQ(0, r.status) << what << "\n" << r.err;
      if (c.args[1] == "-") {
        EXPECT_EQ(0u, r.out.find("REGEDIT4\r\n\r\n[")) << what;  // standard output as without progress
      }
      if (!setting || *setting == '0') {
        EXPECT_EQ("", r.err) << what;
        continue;
      }
      // Progress overwrites one line: "\r" goes back to its start and "\x1b[K" clears what is left
      // of it. The text must therefore begin with a return and a first count, and end with a
      // return and a clear, so that nothing of it stays on the screen.
      EXPECT_EQ(0u, r.err.find(c.first)) << what << ": " << Json(r.err).dump();
      const std::string cleared = "\r\x1b[K";
      // Asks for room for both the first line and the clearing one, so that one short output
      // cannot satisfy both checks with the same bytes, and the substr below stays in range.
      ASSERT_GE(r.err.size(), c.first.size() + cleared.size()) << what;
      EXPECT_EQ(cleared, r.err.substr(r.err.size() - cleared.size())) << what;
    }
  }
  EXPECT_EQ("", exported);
}

TEST_F(ToolTest, ImportReadsBothFormatsAndDeletes) {
  Put("Old", "x", plat::kRegDword, "abcd");
  Put("Keep", "gone", plat::kRegSz, "y\0"s);
  Put("Keep", "stays", plat::kRegSz, "z\0"s);
  const std::string root = "HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop";
  // One file with the forms side by side: comments, a default value, hex data continued on a
  // second line, a key to delete, a key path in lower case with the short hive name, and a value
  // to delete. The lines end in "\n" alone, which must be accepted as well as "\r\n".
  WriteFile(TempPath("4.reg"), "REGEDIT4\n; a comment\n\n[" + root + "\\New]\n@=\"default\"\n" +
                                   "\"bytes\"=hex:01,02,\\\n    03\n# another comment\n" + "[-" + root +
                                   "\\Old]\n[hkcu\\software\\norvale\\orvik desktop\\Keep]\n\"gone\"=-\n");
  Ok({"import", TempPath("4.reg")});
  // The same in the Unicode format, where texts of hex(N) are UTF-16.
  std::u16string text = u"Windows Registry Editor Version 5.00\r\n\r\n[" +
                        std::u16string(root.begin(), root.end()) +
                        u"\\Wide]\r\n\"caf\u00E9\"=\"\u20AC\"\r\n\"path\"=hex(2):25,00,41,00,25,00,00,00\r\n";
  // The Unicode format starts with the mark FF FE and stores each unit with its low byte first, so
  // the loop writes the lower half before the upper one. The sign U+20AC becomes AC 20.
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  WriteFile(TempPath("5.reg"), bytes);
  Ok({"import", TempPath("5.reg")});

  // Old is gone with its value, and Keep has lost "gone" but not "stays". Names and texts arrive
  // in the code page: é as E9 and the euro sign as 80. The hex(2) data was UTF-16 in the file, 25
  // 00 41 00 25 00 00 00, and is stored as the three characters %A% and a terminator.
  const std::map<std::string, std::string> expected = {
      {"[]", ""},
      {"[Keep]", ""},
      {"Keep|stays", "1:z\0"s},
      {"[New]", ""},
      {"New|", "1:default\0"s},
      {"New|bytes", "3:\x01\x02\x03"},
      {"[Wide]", ""},
      {"Wide|caf\xE9", "1:\x80\0"s},
      {"Wide|path", "2:%A%\0"s},
  };
  EXPECT_EQ(expected, Snapshot());
  // The root itself can go, with everything below it.
  WriteFile(TempPath("drop.reg"), "REGEDIT4\n\n[-HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop]\n");
  Ok({"import", TempPath("drop.reg")});
  EXPECT_TRUE(Snapshot().empty());
}

// Key lines in the forms a .reg file may give them, each naming the key it
// should: the hive's short name, any case, trailing backslashes, blanks
// around the line, the root itself.
TEST_F(ToolTest, KeyLinesInEveryFormNameTheirKey) {
  struct Case {
    std::string line;
    std::string section;  // "" for the root
  };
  const std::vector<Case> cases = {
      {"[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\A]", "A"},
      {"[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\A\\]", "A"},
      {"[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\A\\B\\\\]", "A\\B"},
      {"[HKCU\\Software\\Norvale\\Orvik Desktop\\A]", "A"},
      {"[hkey_current_user\\SOFTWARE\\norvale\\ORVIK desktop\\A]", "A"},
      {"  [HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\A]  \t", "A"},
      {"[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop]", ""},
      {"[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\]", ""},
  };
  const std::string file = TempPath("lines.reg");
  // Each form starts from an empty registry, so the value can only come from the line under test.
  // The deletion then runs on what the import made: a form that named another key there would
  // leave this one standing.
  for (const Case &c : cases) {
    testsupport::CleanRegistry();
    WriteFile(file, "REGEDIT4\r\n\r\n" + c.line + "\r\n\"v\"=\"x\"\r\n");
    Ok({"import", file});
    EXPECT_EQ(1u, Snapshot().count(c.section + "|v")) << c.line;
    // And the same line with a minus deletes that key.
    if (c.section.empty())
      continue;
    // The minus goes right after the bracket, which is searched for because one of the lines has
    // blanks before it.
    std::string removal = c.line;
    removal.insert(removal.find('[') + 1, "-");
    WriteFile(file, "REGEDIT4\r\n\r\n" + removal + "\r\n");
    Ok({"import", file});
    EXPECT_EQ(0u, Snapshot().count("[" + c.section + "]")) << removal;
  }
}

TEST_F(ToolTest, ImportRefusesBadFilesAndWritesNothing) {
  const std::string key = "[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\Fine]\n\"good\"=dword:1\n";
  const struct {
    std::string text;
    std::string error;  // after "velkor: FILE:"
  } cases[] = {
      {"", "1: the file is empty"},
      {"REGEDIT5\n" + key,
       "1: not a registry file: the first line is neither REGEDIT4 nor Windows Registry Editor Version 5.00"},
      {"REGEDIT4\n\"early\"=dword:1\n", "2: a value outside a key"},
      {"REGEDIT4\n" + key + "[HKEY_CURRENT_USER\\Software\\Other]\n",
       "4: key outside HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop: "
       "HKEY_CURRENT_USER\\Software\\Other"},
      {"REGEDIT4\n" + key + "[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop2]\n",
       "4: key outside HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop: "
       "HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop2"},
      {"REGEDIT4\n" + key + "[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\a\\\\b]\n",
       "4: a key path has an empty name in it: HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\a\\\\b"},
      {"REGEDIT4\n" + key + "[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\n",
       "4: a key line must end with ]"},
      {"REGEDIT4\n" + key + "\"n\"=dword:123456789\n", "4: dword: takes 1 to 8 hexadecimal digits"},
      {"REGEDIT4\n" + key + "\"n\"=hex:01,0g\n", "4: expected a byte of two hexadecimal digits at: 0g"},
      {"REGEDIT4\n" + key + "\"n\"=hex:01 02\n", "4: bytes must be apart by commas"},
      {"REGEDIT4\n" + key + "\"n\"=hex(x):01\n", "4: hex(N): takes a hexadecimal type number"},
      {"REGEDIT4\n" + key + "\"n\"=str:\"a\"\n", "4: unknown kind of value: str:\"a\""},
      {"REGEDIT4\n" + key + "\"n\"=\"open\n", "4: a quoted text has no closing quote"},
      {"REGEDIT4\n" + key + "\"n\"=\"a\\q\"\n", "4: unknown escape \\q"},
      {"REGEDIT4\n" + key + "\"n\"=\"a\" b\n", "4: text after the closing quote"},
      {"REGEDIT4\n" + key + "\"n\" dword:1\n", "4: expected = after the value's name"},
      {"REGEDIT4\n" + key + "n=dword:1\n", "4: expected [KEY], \"NAME\"=VALUE or @=VALUE"},
      {"REGEDIT4\n" + key +
           "\"n\"=hex:01,\\\n  02\n[-HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop]\n\"x\"=-\n",
       "7: a value outside a key"},
      // A name holding NUL would be cut there, and overwrite another.
      {"REGEDIT4\n" + key + "\"good\\0junk\"=dword:2\n", "4: a value's name holds a NUL character"},
      {"REGEDIT4\n" + key + "\"good\0junk\"=dword:2\n"s, "4: a value's name holds a NUL character"},
      {"REGEDIT4\n" + key + "[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\Fine\0junk]\n"s,
       "4: a key name holds a NUL character"},
      // Encodings the reader does not take are named.
      {"\xFE\xFF\0W\0i\0n"s,
       "1: the file is UTF-16 big-endian; it must be UTF-16 little-endian with a "
       "byte-order mark, UTF-8 or the ANSI code page"},
      {"W\0i\0n\0d\0"s,
       "1: the file is UTF-16 little-endian without a byte-order mark; it must be UTF-16 "
       "little-endian with a byte-order mark, UTF-8 or the ANSI code page"},
      {"\0W\0i\0n\0d"s,
       "1: the file is UTF-16 big-endian without a byte-order mark; it must be UTF-16 "
       "little-endian with a byte-order mark, UTF-8 or the ANSI code page"},
      {"\xEF\xBB\xBFWindows Registry Editor Version 5.00\n" + key + "\"smile \xF0\x9F\x98\x80\"=dword:1\n",
       "4: the character U+1F600 has no form in " + PageName()},
  };
  const std::string file = TempPath("bad.reg");
  for (const auto &c : cases) {
    WriteFile(file, c.text);
    // The empty word stands for a run without the option; only a text that is not empty is added.
    // Both runs must give the same message and status, so a dry run tells in advance what the
    // import will refuse.
    for (const char *dryRun : {"--dry-run", ""}) {
      std::vector<std::string> args{"import", file};
      if (*dryRun)
        args.push_back(dryRun);
      Result r = Velkor(args);
      EXPECT_EQ(1, r.status) << c.text;
      EXPECT_EQ("velkor: " + file + ":" + c.error + "; nothing was written\n", r.err);
      EXPECT_EQ("", r.out);
      // An empty snapshot means that not even the root key was made.
      EXPECT_TRUE(Snapshot().empty()) << c.text;
    }
  }
  Result r = Velkor({"import", TempPath("missing.reg")});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("velkor: cannot read " + TempPath("missing.reg") + ": there is no such file\n", r.err);
  r = Velkor({"import", testing::TempDir()});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("velkor: cannot read " + testing::TempDir() + ": it is a directory\n", r.err);
}

// The import reads its file a piece at a time, checking all of it before
// its first write: a fault on the last line of a file of many pieces keeps
// nothing, from a file and from standard input (read again from a copy).
TEST_F(ToolTest, ImportChecksALongFileWholeBeforeWriting) {
  std::string text = "REGEDIT4\r\n";
  for (int i = 0; i < 1000; ++i)
    text += "[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\K" + std::to_string(i) +
            "]\r\n\"v\"=hex:aa,bb,cc,dd,ee,ff,00,11,22,33\r\n";
  const std::string file = TempPath("long.reg");
  const std::string lines = std::to_string(1000 * 2 + 2);
  WriteFile(file, text + "\"late\"=dword:123456789\r\n");
  for (const std::string &name : {file, std::string("-")}) {
    // The name "-" makes the tool read standard input, so the same file is given to the child
    // there. For the other name the input stays the test's own.
    Result r = Velkor({"import", name}, {"", -1, name == "-" ? file : ""});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(
        "velkor: " + name + ":" + lines + ": dword: takes 1 to 8 hexadecimal digits; nothing was written\n",
        r.err);
    EXPECT_TRUE(Snapshot().empty());
  }
  WriteFile(file, text);
  for (const std::string &name : {file, std::string("-")}) {
    // Without this the second round would find the first round's keys and prove nothing about
    // reading standard input.
    testsupport::CleanRegistry();
    Result r = Velkor({"import", name}, {"", -1, name == "-" ? file : ""});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(name + ": 1000 keys, 1000 values written\n", r.out);
    // The last key is the one that matters: it lies beyond the first pieces of the file. The
    // literal holds a zero byte and so needs its "s".
    EXPECT_EQ("3:\xAA\xBB\xCC\xDD\xEE\xFF\x00\x11\x22\x33"s, Snapshot()["K999|v"]);
  }
}

TEST_F(ToolTest, ImportReadsUtf8WithItsMark) {
  // The literals are cut after \xA9 and \xE9 because a hexadecimal escape takes every hex digit
  // that follows, and the f of "fs" is one. The file's UTF-8 letters each become a single byte in
  // the registry, for example C3 A9 becomes E9.
  WriteFile(TempPath("utf8.reg"),
            "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\Pr\xC3\xA9"
            "fs]\r\n"
            "\"\xC3\x89t\xC3\xA9\"=\"gr\xC3\xBCn\"\r\n");
  Ok({"import", TempPath("utf8.reg")});
  const std::map<std::string, std::string> expected = {{"[]", ""},
                                                       {"[Pr\xE9"
                                                        "fs]",
                                                        ""},
                                                       {"Pr\xE9"
                                                        "fs|\xC9t\xE9",
                                                        "1:gr\xFCn\0"s}};
  EXPECT_EQ(expected, Snapshot());
}

// Texts are UTF-8 on the command line and in what the tool prints, the code
// page's bytes in the registry; what the page cannot hold is refused.
TEST_F(ToolTest, TextsCrossTheBoundaryConverted) {
  const std::string refused = " has no form in " + PageName() + "; nothing was written\n";
  // Keys and names are found again in another case beyond ASCII too: NÄMÉ finds Nämé. The table
  // lines up by characters and not by bytes, since Nämé has four characters but six bytes in
  // UTF-8. The three refused texts, one as a value, one as a name and one in an install, are
  // checked again at the end: Prefs has no Face and wxyz is not installed.
  RunSteps({
      {{"value", "set", "Prefs", "Farbe", "grün"}, 0, "", ""},
      {{"value", "get", "prefs", "FARBE"}, 0, "sz  grün\n", ""},
      {{"--json", "value", "get", "Prefs", "Farbe"},
       0,
       "{\n  \"type\": \"sz\",\n  \"data\": \"grün\"\n}\n",
       ""},
      {{"value", "set", "Prëfs", "Nämé", "Été"}, 0, "", ""},
      {{"value", "get", "prëfs", "NÄMÉ"}, 0, "sz  Été\n", ""},
      {{"conduit", "install", "abcd", "--set", "Nämé=Été"}, 0, "", ""},
      {{"conduit", "get", "abcd", "NÄMÉ"}, 0, "Été\n", ""},
      {{"conduit", "show", "abcd"},
       0,
       "creator  abcd\nkind     component\nkey      Component0\n\n"
       "NAME     TYPE   VALUE\n"
       "Creator  dword  1633837924\n"
       "Nämé     sz     Été\n",
       ""},
      {{"value", "set", "Prefs", "Face", "smile \xF0\x9F\x98\x80"},
       1,
       "",
       "velkor: VALUE: the character U+1F600" + refused},
      {{"value", "set", "Prefs", "\xF0\x9F\x98\x80", "x"},
       1,
       "",
       "velkor: NAME \xF0\x9F\x98\x80: the character U+1F600" + refused},
      {{"conduit", "install", "wxyz", "--set", "Name=\xF0\x9F\x98\x80"},
       1,
       "",
       "velkor: the value of Name: the character U+1F600" + refused},
  });
#ifndef _WIN32
  // Natively the arguments are bytes, which must be UTF-8.
  RunSteps({
      {{"value", "set", "Prefs", "Face", "\xFF"},
       1,
       "",
       "velkor: VALUE: not valid UTF-8 (the byte 0xFF at 0); nothing was written\n"},
  });
#endif
  // Read through the store and not through the tool, so these are the bytes actually held. A tool
  // that stored UTF-8 and read it back the same way would pass the steps above but not this.
  auto snapshot = Snapshot();
  EXPECT_EQ("1:gr\xFCn\0"s, snapshot["Prefs|Farbe"]);
  EXPECT_EQ("1:\xC9t\xE9\0"s, snapshot["Pr\xEB"
                                       "fs|N\xE4m\xE9"]);
  EXPECT_EQ(0u, snapshot.count("Prefs|Face"));
  EXPECT_EQ(1u, OkJson({"conduit", "list"}).size());  // wxyz was never installed
  const Json values = {{"Creator", {{"type", "dword"}, {"data", 1633837924}}},
                       {"Nämé", {{"type", "sz"}, {"data", "Été"}}}};
  EXPECT_EQ(values, OkJson({"conduit", "show", "abcd"})["values"]);
}

#ifndef _WIN32
TEST_F(ToolTest, TextsOfADoubleByteCodePage) {
  testsupport::ScopedEnv page("VELKOR_CODEPAGE", "932");
  // The page comes from the environment, so the three commands and the export all run under 932.
  // The letter ü has a place in a Western code page but none in this one, so the same word that
  // other tests store is refused here.
  RunSteps({
      {{"value", "set", "設定", "名前", "値"}, 0, "", ""},
      {{"value", "get", "設定", "名前"}, 0, "sz  値\n", ""},
      {{"value", "set", "設定", "名前", "grün"},
       1,
       "",
       "velkor: VALUE: the character U+00FC has no form in code page 932; nothing was written\n"},
  });
  // The file holds the page's bytes: 設定, 名前 and 値 in Shift-JIS.
  EXPECT_NE(std::string::npos, Ok({"export"}).find("\\\x90\xDD\x92\xE8]\r\n\"\x96\xBC\x91O\"=\"\x92l\"\r\n"));
}
#endif

// Under code page 932 a key path splits and is trimmed only at backslash
// characters: katakana so (0x835C) ends a key name, it separates nothing.
TEST_F(ToolTest, DoubleByteKeyNamesEndingInByte5C) {
  testsupport::CodePage932 page;
  VELKOR_REQUIRE_CODE_PAGE_932(page);
  const std::string root = "[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\";
  // The byte 5C is the backslash by itself, but it is also the second byte of the character 83 5C.
  // Only the first meaning separates keys or is trimmed at the end, so "A", 83 5C and one or two
  // more backslashes still name the same key. A null section marks the paths with an empty name in
  // them, which the parser must refuse.
  struct Case {
    const char *keyLine;  // below the root, with "]"
    const char *section;  // nullptr: refused
  } cases[] = {
      {"A\x83\x5c]", "A\x83\x5c"},
      {"A\x83\x5c\\]", "A\x83\x5c"},
      {"A\x83\x5c\\\\]", "A\x83\x5c"},
      {"A\x83\x5c\\B]", "A\x83\x5c\\B"},
      {"\x83\x5c\x83\x5c]", "\x83\x5c\x83\x5c"},
      {"A\x83\x5c\\\\B]", nullptr},
      {"\\A\x83\x5c]", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keyLine);
    std::vector<regfile::Change> changes;
    regfile::ParseError error;
    const bool parsed =
        regfile::Parse("REGEDIT4\n\n" + root + c.keyLine + "\n\"n\"=\"x\"\n", &changes, &error);
    ASSERT_EQ(c.section != nullptr, parsed) << error.message;
    if (parsed) {
      // One change for the key line and one for the value below it. The first carries the section
      // as it was split and trimmed.
      ASSERT_EQ(2u, changes.size());
      EXPECT_EQ(c.section, changes[0].section);
      EXPECT_EQ("", tool::KeyPathProblem(changes[0].section));
    }
  }
  EXPECT_NE("", tool::KeyPathProblem("A\x83\x5c\\\\B"));
  EXPECT_EQ(std::string::npos, tool::FindSeparator("A\x83\x5c"));
  // The bytes are A, 83, 5C and then the backslash, so the separator is at 3. A search by bytes
  // would have stopped at 2, in the middle of the character.
  EXPECT_EQ(3u, tool::FindSeparator("A\x83\x5c\\B"));
#ifndef _WIN32
  // The command takes such a key as one.
  RunSteps({
      {{"value", "set", "Aソ", "n", "x"}, 0, "", ""},
      {{"value", "set", "Aソ\\B", "n", "y"}, 0, "", ""},
      {{"value", "get", "Aソ", "n"}, 0, "sz  x\n", ""},
      {{"value", "get", "Aソ\\B", "n"}, 0, "sz  y\n", ""},
  });
  EXPECT_EQ("x", testsupport::StoredText("A\x83\x5c", "n"));
#endif
}

// Windows' own arguments: a word that starts with / is an argument.
TEST_F(ToolTest, SlashWordsAreArguments) {
  std::string dir = VELKOR_TOOL_FILE;
  dir = dir.substr(0, dir.rfind('/'));
  // Takes the temporary name without its directory, so it keeps the process number, and puts it
  // beside the tool. There it is a path built from the tool's own directory, used as an argument
  // that starts with a slash.
  const std::string file = dir + "/slash-" + TempPath("x.reg").substr(testing::TempDir().size());
  // TempPath listed only the path in the temporary directory, so the one really written is added
  // here for the cleanup.
  MadeFiles().insert(file);
  RunSteps({
      {{"value", "set", "Prefs", "a", "/b"}, 0, "", ""},
      {{"value", "get", "Prefs", "a"}, 0, "sz  /b\n", ""},
      {{"notifier", "add", "/opt/x.dll"}, 0, "", ""},
      {{"notifier", "list"}, 0, "INDEX  VALUE      MODULE\n0      notifier0  /opt/x.dll\n", ""},
      {{"export", file}, 0, "", ""},
  });
  EXPECT_NE(std::string::npos, ReadFile(file).find("\"a\"=\"/b\"\r\n"));
}

// A command that fails part-way keeps nothing of what it did.
TEST_F(ToolTest, InstallsAreAllOrNothing) {
  const std::string longName(300, 'n');
  // Messages shorten a long text to its first 40 characters and its length. The path further down
  // follows the same rule: "a\" and 38 times p make 40.
  const std::string shown = std::string(40, 'n') + "... (300 characters)";
  // Two kinds of failure. The first two steps fail after the entry and some values were written,
  // so everything must be taken back. The others are refused by length before anything is done.
  // The last path has names of at most 200 characters, each allowed, but 1 + 1 + 200 + 1 + 200 =
  // 403 is over the limit for the whole path.
  RunSteps({
      // The text Priority, then the number Priority over it, which the library refuses.
      {{"conduit", "install", "abcd", "--set", "Name=Mail", "--set", "Priority=x", "--set-number",
        "Priority=2"},
       1,
       "",
       "velkor: value Priority of conduit abcd could not be read or written in the registry "
       "(ERR_REGISTRY_ACCESS, -1006); nothing was kept\n"},
      {{"ui", "install", "abcd", "--set", "Module=x", "--set-number", "Module=2"},
       1,
       "",
       "velkor: value Module of UI module abcd could not be read or written in the registry "
       "(ERR_REGISTRY_ACCESS, -1006); nothing was kept\n"},
      // A name longer than the library takes is refused before the install.
      {{"conduit", "install", "abcd", "--set", "Name=Mail", "--set", longName + "=x"},
       1,
       "",
       "velkor: NAME " + shown + ": the name is 300 bytes long; a name has at most 260\n"},
      {{"value", "set", longName, "x", "y"},
       1,
       "",
       "velkor: KEY " + shown + ": a key name is 300 characters long; a key name has at most 256\n"},
      {{"value", "set", "a\\" + std::string(200, 'p') + "\\" + std::string(200, 'q'), "x", "y"},
       1,
       "",
       "velkor: KEY a\\" + std::string(38, 'p') +
           "... (403 characters): the key path is 403 characters long; a path below the root has at most "
           "260\n"},
  });
  EXPECT_EQ(0u, OkJson({"conduit", "list"}).size());
  EXPECT_EQ(0u, OkJson({"ui", "list"}).size());
  bool exists = true;
  // The listing alone would not show a key left behind without its creator, so the key itself is
  // looked for.
  EXPECT_EQ(0, store::SectionExists("Component0", &exists));
  EXPECT_FALSE(exists);

  // A dry run refuses what the import would: a key longer than the registry takes.
  const std::string file = TempPath("long.reg");
  WriteFile(file,
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\Fine]\n\"a\"=\"b\"\n"
            "[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\" +
                longName + "]\n");
  for (std::vector<std::string> args :
       {std::vector<std::string>{"import", file, "--dry-run"}, {"import", file}}) {
    Result r = Velkor(args);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("velkor: " + file + ":5: key " + shown +
                  ": a key name is 300 characters long; a key name has at most 256; nothing was written\n",
              r.err);
  }
  WriteFile(file, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\Fine]\n\"a\"=\"b\"\n");
  EXPECT_EQ("add key Fine\nadd value Fine: a = sz b\n" + file +
                ": 1 key, 1 value to write (dry run: nothing was kept)\n",
            Ok({"import", "--dry-run", file}));
  EXPECT_EQ((std::map<std::string, std::string>{}), Snapshot());
}

// Messages say what is wrong and how to do it right; listings show an odd
// entry someone else wrote, marked, and go on.
TEST_F(ToolTest, MessagesNameTheCause) {
  Put("Zentrel Manager", "notifier0", plat::kRegSz, "\0"s);
  // Removing an absent UI module yields another error code than removing an absent conduit, -1012
  // and not -1003, yet the text says "is not installed" in both. An empty KEY means the root,
  // which messages write out in full. The root can hold values, but it cannot be deleted by the
  // key command.
  RunSteps({
      {{"notifier", "list"},
       0,
       "INDEX  VALUE      MODULE\n0      notifier0  (empty: it names no module)\n",
       ""},
      {{"ui", "install", "abcd"}, 0, "", ""},
      {{"ui", "remove", "abcd"}, 0, "", ""},
      {{"ui", "remove", "abcd"},
       1,
       "",
       "velkor: UI module abcd is not installed (ERR_INVALID_CREATOR_ID, -1012)\n"},
      {{"install-conduit", "unregister", "7"},
       1,
       "",
       "velkor: install conduit 7 is not installed (ERR_NOT_FOUND, -1003)\n"},
      {{"value", "get", "", "x"},
       1,
       "",
       "velkor: value x of key HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop was not found "
       "(ERR_NOT_FOUND, -1003)\n"},
      {{"value", "set", "Prefs", "", "x"},
       2,
       "",
       "velkor: NAME names a value; @ names the key's default value\n"},
      {{"key", "delete", "\\"},
       2,
       "",
       "velkor: KEY must name a key below the desktop root, not the root itself\n"},
  });
  const Json empty = {
      {"index", 0}, {"value", "notifier0"}, {"module", ""}, {"problem", "empty: it names no module"}};
  EXPECT_EQ(Json::array({empty}), OkJson({"notifier", "list"}));
  // The same entry is a notifier with an empty module in one listing and an unreadable setting in
  // the other, because the two read it by different ways. Neither listing fails for it.
  const std::string marked =
      "notifier0          (unreadable: has no valid value name (ERR_INVALID_VALUE_NAME, -1011))\n";
  EXPECT_NE(std::string::npos, Ok({"status"}).find(marked));
  EXPECT_NE(std::string::npos, Ok({"setting", "list"}).find(marked));
  const Json odd = {{"name", "notifier0"},
                    {"value", nullptr},
                    {"problem", "unreadable: has no valid value name (ERR_INVALID_VALUE_NAME, -1011)"}};
  EXPECT_EQ(odd, OkJson({"setting", "list"}).back());
}

// Keys and values of random trees, with names full of what a .reg file
// escapes or must keep as it is.
void FillRandomTree(std::mt19937 &random) {
  // No piece holds a backslash, since that would split the key in two, and none holds a line
  // break, which an export refuses in a key name. Value names may have both and get them added
  // below.
  const std::vector<std::string> keyPieces = {"a",    "Z",    "7",        " ",  "  lead", "trail  ", "]",
                                              "[",    "\"",   "=",        "@",  ";x",     "#",       "-",
                                              "hex:", "\xE9", "\xFC\xDF", "\t", "]x["};
  std::vector<std::string> valuePieces = keyPieces;
  for (const char *more : {"\\", "\n", "\r\n", "=hex", "\\\\", "x\\"})
    valuePieces.push_back(more);
  // Joins 1 to "most" random pieces, so a name is never empty. The result may repeat pieces and
  // thereby end in blanks or quotes.
  auto pick = [&](const std::vector<std::string> &pieces, size_t most) {
    std::string name;
    for (size_t n = 1 + random() % most; n > 0; --n)
      name += pieces[random() % pieces.size()];
    return name;
  };
  auto bytes = [&](size_t most) {
    std::string data;
    for (size_t n = random() % most; n > 0; --n)
      data += static_cast<char>(random() % 256);
    return data;
  };
  // Nine entries, matching the % 9 below. The text type stands twice, so it is drawn twice as
  // often as each of the others.
  const uint32_t types[] = {plat::kRegSz,     plat::kRegSz,       plat::kRegDword,
                            plat::kRegBinary, plat::kRegExpandSz, plat::kRegMultiSz,
                            plat::kRegNone,   plat::kRegQword,    0x4242u};
  for (int k = 1 + random() % 4; k > 0; --k) {
    std::string section = pick(keyPieces, 3);
    for (int depth = random() % 3; depth > 0; --depth)
      section += "\\" + pick(keyPieces, 2);
    ASSERT_EQ(0, store::CreateRawSection(section));
    for (int v = random() % 5; v > 0; --v) {
      // One name in six is empty, which is the key's default value. The order of the draws matters
      // for repeating a tree: the same seed gives the same tree only while the calls to random
      // stay in this order.
      store::RawValue value{random() % 6 ? pick(valuePieces, 4) : "", types[random() % 9], ""};
      if (value.type == plat::kRegDword)
        value.data = (bytes(2) + "abcd").substr(0, 4);
      else if (value.type == plat::kRegSz)
        value.data = pick(valuePieces, 5) + (random() % 4 ? "\0"s : "");
      else
        value.data = bytes(90);
      ASSERT_EQ(0, store::WriteRawValue(section, value));
    }
  }
}

TEST_F(ToolTest, EveryExportImportsBackIdentical) {
  // A fixed seed, so a failure comes back in the next run with the same trees. The generator's
  // sequence is laid down by the C++ standard.
  std::mt19937 random(19);
#ifdef _WIN32
  const int trees = 3;  // each run of the tool under Wine is slow
#else
  const int trees = 40;
#endif
  const std::string file = TempPath("tree.reg");
  for (int tree = 0; tree < trees; ++tree) {
    testsupport::CleanRegistry();
    FillRandomTree(random);
    // The registry is cleared between export and import, so the second snapshot shows only what
    // the file carried. On a difference the file itself is printed, since the tree has no name to
    // look it up by.
    const auto before = Snapshot();
    Ok({"export", file});
    testsupport::CleanRegistry();
    Ok({"import", file});
    EXPECT_EQ(before, Snapshot()) << ReadFile(file);
#ifdef _WIN32
    // Wine's own regedit reads the same file to the same registry.
    testsupport::CleanRegistry();
    Result r = Regedit({"/S", file});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(before, Snapshot()) << ReadFile(file);
#endif
  }
}

// What a .reg file cannot carry is refused by name, and no file is left.
TEST_F(ToolTest, ExportRefusesWhatTheFileCannotCarry) {
  Put("Line\nBreak", "a", plat::kRegSz, "b\0"s);
  const std::string file = TempPath("refused.reg");
  // The message tells about the file only when one was named. In both forms standard output stays
  // empty: the export must not print the part before the key it cannot write.
  for (std::vector<std::string> args : {std::vector<std::string>{"export", file}, {"export"}}) {
    Result r = Velkor(args);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(
        "velkor: cannot export: key Line\\nBreak: a key name with a line break cannot be written in a .reg "
        "file" +
            std::string(args.size() > 1 ? "; no file was written" : "") + "\n",
        r.err);
    EXPECT_EQ("", r.out);
  }
  std::ifstream written(file);
  EXPECT_FALSE(written.good());

  // A KEY given first, as reg.exe takes it, is refused: the root is not
  // written into a file named as the key.
  Put("Core", "x", plat::kRegSz, "1\0"s);
  // A key Core exists, and that is what makes the single word Core doubtful as a file name. The
  // words are refused in both orders that put the key first, and the message shows the form that
  // is meant as well as "./Core" for a file that really has this name.
  const std::string refusal =
      "velkor: FILE Core names a key: export takes FILE, then KEY (velkor export Core.reg "
      "Core; - for standard output; ./Core for a file of that name)\n";
  RunSteps({{{"export", "Core"}, 2, "", refusal}, {{"export", "Core", "Core.reg"}, 2, "", refusal}});
  EXPECT_FALSE(std::ifstream("Core").good());
}

// What a changing command reports is part of it: when the report cannot be
// written, nothing of the change is kept (natively the unit is taken back,
// under Windows the command's journal); the restore, which under Windows
// cannot be taken back, stands and says so.
TEST_F(ToolTest, AChangeWhoseReportIsLostKeepsNothing) {
  const std::string add = TempPath("add.reg");
  WriteFile(add, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\K1]\n\"a\"=\"b\"\n");
  // A notifier check --fix repairs, and a value and key to delete.
  const auto prepare = [] {
    // An empty notifier is something the repair can delete, and K3 with its value gives the two
    // delete commands something to work on. Run again, it brings back the same starting state.
    Put("Zentrel Manager", "notifier0", plat::kRegSz, "\0"s);
    Put("K3", "v", plat::kRegSz, "x\0"s);
  };
  prepare();
  const auto before = Snapshot();
  SpawnOptions unwritable;
  unwritable.unwritable = true;
  // The commands run one after another without a reset between them. That works because none of
  // them keeps anything; a command that did would also spoil the comparison for those after it.
  for (std::vector<std::string> args : {std::vector<std::string>{"import", add},
                                        {"--json", "import", add},
                                        {"check", "--fix", "--yes"},
                                        {"--json", "check", "--fix", "--yes"},
                                        {"--json", "restore"},
                                        {"--json", "value", "set", "K2", "v", "x"},
                                        {"--json", "value", "delete", "K3", "v"},
                                        {"--json", "key", "delete", "K3"},
                                        {"--json", "conduit", "install", "abcd"},
                                        {"--json", "conduit", "install", "abcd", "--set", "Name=n"},
                                        {"--json", "ui", "install", "abcd", "--set", "Name=n"},
                                        {"--json", "install-conduit", "register", "77", "--name", "n"}}) {
    const std::string what = args[0] == "--json" ? args[1] : args[0];
    Result lost = Velkor(args, unwritable);
#ifdef _WIN32
    const bool stands = what == "restore";
#else
    const bool stands = false;
#endif
    // Status 3 is for a change that was made although its report was lost, 1 for a change that was
    // taken back. Scripts can tell from the status alone whether running the command again would
    // repeat the change.
    EXPECT_EQ(stands ? 3 : 1, lost.status) << what;
    EXPECT_EQ(0u, lost.err.find("velkor: cannot write standard output: ")) << lost.err;
    const std::string end = stands ? "; the change was made and kept\n" : "; nothing was kept\n";
    // The smaller of the two lengths is subtracted, so a message shorter than the expected ending
    // gives a plain difference and not an exception from substr.
    EXPECT_EQ(end, lost.err.substr(lost.err.size() - std::min(lost.err.size(), end.size()))) << lost.err;
    if (stands) {
      // The restore stood, so the registry no longer is as before. It is set up again here for the
      // comparison just below and for the commands that follow.
      testsupport::CleanRegistry();
      prepare();
    }
    EXPECT_TRUE(before == Snapshot()) << what;
  }
}

#ifndef _WIN32
// A write of standard output or of a file that fails is a failure, and an
// export never leaves half a file in place of the old one; the new one
// keeps the old one's permissions.
TEST_F(ToolTest, FailedWritesAreFailures) {
  // 65536 bytes become about 196000 characters in the file, far more than the 16384 bytes allowed
  // to the export further down. The limit is thus met in the middle of the writing.
  Put("Big", "blob", plat::kRegBinary, std::string(65536, 'x'));
  for (std::vector<std::string> args : {std::vector<std::string>{"export"},
                                        {"conduit", "list"},
                                        {"status"},
                                        {"--json", "setting", "list"},
                                        {"help"},
                                        {"--version"}}) {
    // Both reading and help commands are tried: printing is all they do, so a status of 0 would
    // claim a success nobody received.
    Result r = Velkor(args, {"/dev/full", -1, ""});
    EXPECT_EQ(1, r.status) << args[0];
    EXPECT_EQ("velkor: cannot write standard output: No space left on device\n", r.err) << args[0];
  }
  Result r = Velkor({"export", "/dev/full"});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("velkor: cannot write /dev/full: No space left on device\n", r.err);

  const std::string file = TempPath("backup.reg");
  WriteFile(file, "old backup\n");
  // The old file must survive a failure half-way, so the new text cannot be written over it
  // directly. The message says that the file is as it was, and the next check compares it.
  r = Velkor({"export", file}, {"", 16384, ""});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("velkor: cannot write " + file + ": File too large; the file is as it was\n", r.err);
  EXPECT_EQ("old backup\n", ReadFile(file));
  // No temporary file is left beside it.
  Result listing = Spawn("/bin/sh", {"-c", "ls " + file + ".* 2>/dev/null"});
  EXPECT_EQ("", listing.out);
  // The new file takes the old one's place with its permissions.
  ASSERT_EQ(0, chmod(file.c_str(), 0640));
  Ok({"export", file});
  EXPECT_EQ(Ok({"export"}), ReadFile(file));
  struct stat info {};
  ASSERT_EQ(0, stat(file.c_str(), &info));
  // The mask keeps the permission bits and drops the file type that st_mode also holds. 0640
  // differs from the 0600 that the tests' own files are opened with, so it must have come from the
  // old file.
  EXPECT_EQ(0640u, info.st_mode & 07777);
}

// A dry run lists each change the file would make to the registry as it
// stands, in text and in JSON; what is already there is no change.
TEST_F(ToolTest, ADryRunListsEachChange) {
  Put("Old", "x", plat::kRegSz, "was\0"s);
  Put("Old", "y", plat::kRegDword, "\x05\0\0\0"s);
  Put("Old", "same", plat::kRegSz, "s\0"s);
  Put("Old", "w", plat::kRegSz, "a\0"s);
  Put("Tree\\Branch", "l", plat::kRegSz, "1\0"s);
  const std::string root = "[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop";
  const std::string file = TempPath("dry.reg");
  // Names two things that are no change and one that is done twice: "same" already has its value,
  // z and the key Missing are not there, and Tree is deleted and made again. substr(1) drops the
  // bracket from the root so that "[-" can take its place.
  WriteFile(file, "REGEDIT4\n\n" + root + "\\New]\n\"a\"=\"b\"\n" + root +
                      "\\Old]\n\"x\"=dword:00000007\n\"same\"=\"s\"\n\"w\"=\"b\"\n\"y\"=-\n\"z\"=-\n[-" +
                      root.substr(1) + "\\Tree]\n[-" + root.substr(1) + "\\Missing]\n" + root + "\\Tree]\n");
  const auto before = Snapshot();
  // The summary counts what the file asks for, not what would change: three key lines, four values
  // with "same" among them, two keys and two values to delete, with Missing and z included. The
  // list below has only the seven real changes.
  const std::string summary =
      file + ": 3 keys, 4 values to write, 2 keys, 2 values to delete (dry run: nothing was kept)\n";
  EXPECT_EQ(
      "add key New\n"
      "add value New: a = sz b\n"
      "change value Old: x = dword 7 (was sz was)\n"
      "change value Old: w = sz b (was sz a)\n"
      "delete value Old: y\n"
      "delete key Tree\n"
      "add key Tree\n" +
          summary,
      Ok({"import", file, "--dry-run"}));
  EXPECT_EQ(Json::parse(R"([{"change": "add-key", "key": "New"},
      {"change": "add-value", "key": "New", "name": "a", "type": "sz", "data": "b"},
      {"change": "change-value", "key": "Old", "name": "x", "type": "dword", "data": 7,
       "was": {"type": "sz", "data": "was"}},
      {"change": "change-value", "key": "Old", "name": "w", "type": "sz", "data": "b",
       "was": {"type": "sz", "data": "a"}},
      {"change": "delete-value", "key": "Old", "name": "y"},
      {"change": "delete-key", "key": "Tree"},
      {"change": "add-key", "key": "Tree"}])"),
            OkJson({"import", file, "--dry-run"})["changes"]);
  EXPECT_TRUE(before == Snapshot());
}

#ifndef _WIN32
// (Natively: the registry under Wine holds no chain this deep.)
// A chain of keys below Deep, depth long, each made below its parent in
// one unit.
void MakeChain(size_t depth) {
  // The whole chain is one unit of writing, opened here and kept by EndCall(true).
  ASSERT_EQ(plat::kOk, plat::BeginCall(plat::CallAccess::kWrite));
  ASSERT_EQ(0, store::CreateRawSection("Deep"));
  plat::RegKey key = nullptr;
  ASSERT_EQ(0, plat::KeyOpen(nullptr, (std::string(store::kRootKeyPath) + "\\Deep").c_str(), &key));
  for (size_t i = 0; i < depth; ++i) {
    plat::RegKey child = nullptr;
    bool created = false;
    // Each key is made through its parent's handle with the short name "k", so no path of the full
    // length is ever passed. Written as one path, a chain of this depth would exceed the limit the
    // store has for names.
    ASSERT_EQ(0, plat::KeyCreate(key, "k", &child, &created));
    // The parent is closed as soon as its child is open, so one or two handles are in use at a
    // time however long the chain is.
    plat::KeyClose(key);
    key = child;
  }
  ASSERT_EQ(0, store::WriteRawValue(key, {"v", plat::kRegSz, "bottom\0"s}));
  plat::KeyClose(key);
  ASSERT_EQ(plat::kOk, plat::EndCall(true));
}

// No command recurses on the depth of the tree: a chain far deeper than
// the registry holds is refused with a message or deleted, never a crash.
TEST_F(ToolTest, DeepChainsAreRefusedOrDeletedWhole) {
  MakeChain(100000);
  const std::string file = TempPath("deep.reg");
  // The walk stops at the first key past its limit. Deep is level 1 and 512 keys below it make
  // level 513; its path has 4 + 2 * 512 = 1028 characters, the number the check below expects in
  // the message.
  const std::string refusal =
      " levels below key HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop: deeper than "
      "the 512 levels a command walks; nothing below it was read\n";
  for (std::vector<std::string> args : {std::vector<std::string>{"key", "list", "-r"},
                                        {"--json", "key", "list", "-r"},
                                        {"export", "-"},
                                        {"export", file},
                                        {"watch"}}) {
    Result r = Velkor(args);
    EXPECT_EQ(1, r.status) << args[1];
    EXPECT_NE(std::string::npos, r.err.find("(1028 characters) lies 513" + refusal)) << args[1] << r.err;
  }
  EXPECT_FALSE(std::ifstream(file).good());
  EXPECT_EQ(1, Velkor({"check"}).status);  // long paths are findings
  // Without -r only one level is listed, so the depth below does not matter and the command
  // succeeds.
  EXPECT_EQ("Deep\n", Ok({"key", "list"}));
  EXPECT_EQ("Deep\\k\n", Ok({"key", "list", "Deep"}));
  Ok({"key", "delete", "Deep"});
  EXPECT_EQ("", Ok({"key", "list"}));
  // As deep as the registry holds is walked.
  MakeChain(511);
  Ok({"export", file});
  const std::string written = ReadFile(file);
  size_t keys = 0;
  // A key line is the only place where a bracket follows a line break here, so counting these
  // counts the keys.
  for (size_t at = written.find("\r\n["); at != std::string::npos; at = written.find("\r\n[", at + 1))
    ++keys;
  EXPECT_EQ(513u, keys);  // the root, Deep and 511 below it
}
#endif

// Commands that only read never make a registry; a place that is no
// registry file is refused, saying why.
TEST_F(ToolTest, TheRegistryFile) {
  RunSteps({{{"--registry", "", "status"}, 2, "", "velkor: --registry takes a file, not an empty text\n"}});
  const std::string base = TempPath("nowhere");
  // Two directories are absent, not just the file, so a command that prepared the place before
  // looking would leave a trace. The stat in the loop looks for exactly that.
  const std::string missing = base + "/deep/x.db";
  for (std::vector<std::string> args : {std::vector<std::string>{"status"},
                                        {"conduit", "list"},
                                        {"ui", "show", "abcd"},
                                        {"install-conduit", "get", "1", "Name"},
                                        {"value", "get", "a", "b"},
                                        {"setting", "list"},
                                        {"export"}}) {
    // The option goes in front of the command, which moves the words of the command to index 2;
    // the messages below use that index.
    args.insert(args.begin(), {"--registry", missing});
    Result r = Velkor(args);
    EXPECT_EQ(1, r.status) << args[2];
    EXPECT_EQ("velkor: no registry at " + missing + "\n", r.err) << args[2];
    struct stat info {};
    EXPECT_NE(0, stat(base.c_str(), &info)) << args[2] << " made " << base;
  }
  // check: 2 when it cannot read what it checks; watch --json: its failure
  // is one object on one line too.
  RunSteps({{{"--registry", missing, "check"}, 2, "", "velkor: no registry at " + missing + "\n"},
            {{"--registry", missing, "--json", "watch"},
             1,
             R"({"error":{"code":null,"name":null,"message":"no registry at )" + missing +
                 R"(","status":1}})"
                 "\n",
             "velkor: no registry at " + missing + "\n"}});
  RunSteps({{{"--registry", testing::TempDir(), "status"},
             1,
             "",
             "velkor: the registry " + testing::TempDir() + " is a directory, not a file\n"},
            {{"--registry", "/dev/null", "conduit", "install", "abcd"},
             1,
             "",
             "velkor: the registry /dev/null is not a regular file\n"}});
  // A command that writes makes it.
  Ok({"--registry", missing, "value", "set", "a", "b", "c"});
  EXPECT_EQ("sz  c\n", Ok({"--registry", missing, "value", "get", "a", "b"}));
  if (geteuid() != 0) {  // root reads any file
    chmod(missing.c_str(), 0);
    Result r = Velkor({"--registry", missing, "status"});
    EXPECT_EQ("velkor: the registry " + missing + " cannot be read: Permission denied\n", r.err);
    // Puts the permissions back, since nothing could be read through the file otherwise.
    chmod(missing.c_str(), 0600);
  }
  for (const char *suffix : {"", "-wal", "-shm"})
    std::remove((missing + suffix).c_str());
  // A directory can be removed only when it is empty, so the files go first, then the inner
  // directory, then the outer one.
  rmdir((base + "/deep").c_str());
  rmdir(base.c_str());
}
#endif

// What an import on Windows runs when it fails part-way: each change, read
// into the journal before it is made, is taken back, whatever its kind; keys made below keys
// it made, left and come back to, deleted and made again included.
TEST_F(ToolTest, AnImportsUndoTakesBackEveryChange) {
  const std::string root = "[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop";
  // The order is the point of this text. It makes a key below a new key, changes, deletes and adds
  // values in Old, deletes a tree, returns to New to add below it, deletes New and makes it again.
  // An undo that did not go back step by step would restore some of this in the wrong order.
  const std::string file = "REGEDIT4\n\n" + root + "\\New\\Deeper]\n\"n\"=dword:5\n" + root +
                           "\\Old]\n\"x\"=\"changed\"\n" + "\"y\"=-\n\"fresh\"=hex:01\n\"missing\"=-\n[-" +
                           root.substr(1) + "\\Tree]\n" + root + "\\Empty]\n@=\"default\"\n" + root +
                           "\\Old\\Sub\\Leaf]\n\"s\"=\"t\"\n" + root + "\\New\\Deeper\\Leaf]\n\"n\"=-\n[-" +
                           root.substr(1) + "\\New]\n" + root + "\\New\\Again]\n\"a\"=\"b\"\n[-" +
                           root.substr(1) + "\\Kept]\n[-" + root.substr(1) + "\\Missing]\n" + root +
                           "\\Missing]\n\"gone\"=-\n";
  std::vector<regfile::Change> changes;
  regfile::ParseError error;
  ASSERT_TRUE(regfile::Parse(file, &changes, &error)) << error.line << ": " << error.message;
  // Without the root the first change has to create it, and taking back must remove it again. In
  // that round the keys to delete do not exist, which covers changes that find nothing to do.
  for (bool rootExists : {true, false}) {
    testsupport::CleanRegistry();
    if (rootExists) {
      Put("Old", "x", plat::kRegSz, "was\0"s);
      Put("Old", "y", plat::kRegDword, "abcd");
      Put("Tree\\Branch", "leaf", plat::kRegBinary, "\x01\x02");
      Put("Tree", "", plat::kRegSz, "top\0"s);
      Put("Kept", "k", plat::kRegDword, "1234");
      ASSERT_EQ(0, store::CreateRawSection("Empty"));
    }
    const auto before = Snapshot();
    const std::string journal = TempPath("journal");
    std::remove(journal.c_str());
    {
      client::ChangeUndo undo(journal);
      client::ChangeRun run(&undo);
      // The kinds of the parser and of the client are separate enumerations that are cast into
      // each other, so their entries must keep the same order. Make is given the journal through
      // the run, and writes to it before the registry.
      for (const regfile::Change &change : changes)
        ASSERT_EQ(0, run.Make({static_cast<client::Change::Kind>(change.kind), change.section, change.value}))
            << change.line;
      // Shows that the changes did something. Without it, an equal snapshot after TakeBack could
      // mean that nothing had happened.
      EXPECT_NE(before, Snapshot());
      EXPECT_TRUE(undo.TakeBack({}));
      EXPECT_EQ(before, Snapshot()) << rootExists;
      undo.Keep();
    }
    // Once the undo was kept and the objects are gone, the journal must be gone too: a file left
    // here would tell a later command that a change was broken off.
    EXPECT_FALSE(std::ifstream(journal).good());
  }
}

// Keys and values of any type, as reg.exe serves them: listed, read with
// their type, set from an argument, a file or standard input, deleted; the
// root's own values and a key's default value too.
TEST_F(ToolTest, KeysAndValuesOfAnyType) {
  const std::string text = TempPath("text"), bytes = TempPath("bytes"), lines = TempPath("lines");
  // The line end at the end of a text file is not part of the value: the listing shows "from a
  // file". For binary data, the next file, the same bytes count and are stored, as 0d,0a shows.
  WriteFile(text, "from a file\n");
  WriteFile(bytes, "\x00\xFF\r\n"s);
  WriteFile(lines, "one\r\ntwo\n");
  // The numbers sit at the edge: 18446744073709551615 is the largest 64-bit number and one more is
  // refused. The lines of a file become the parts of a multi_sz whether they end in "\r\n" or
  // "\n". Where a value is written over, the answer names the old data only if the type changes; 7
  // to 8 as a dword is silent.
  RunSteps({
      {{"value", "set", "A\\B", "s", "text"}, 0, "", ""},
      {{"value", "set", "A\\B", "e", "%TEMP%\\x", "--type", "expand_sz"}, 0, "", ""},
      {{"value", "set", "A\\B", "m", "one", "two", "--type", "multi_sz"}, 0, "", ""},
      {{"value", "set", "A\\B", "d", "0x10", "--type", "dword"}, 0, "", ""},
      {{"value", "set", "A\\B", "q", "18446744073709551615", "--type", "qword"}, 0, "", ""},
      {{"value", "set", "A\\B", "b", "01,ab", "--type", "binary"}, 0, "", ""},
      {{"value", "set", "A\\B", "@", "default"}, 0, "", ""},
      {{"value", "set", "A\\C", "f", "--file", text}, 0, "", ""},
      {{"value", "set", "A\\C", "fb", "--file", bytes, "--type", "binary"}, 0, "", ""},
      {{"value", "set", "A\\C", "fm", "-f", lines, "-t", "multi_sz"}, 0, "", ""},
      {{"value", "set", "\\", "rootvalue", "7", "--number"}, 0, "", ""},
      {{"value", "get", "A\\B", "q"}, 0, "qword  18446744073709551615\n", ""},
      {{"value", "get", "A\\B", "@"}, 0, "sz  default\n", ""},
      {{"value", "get", "", "rootvalue"}, 0, "dword  7\n", ""},
      {{"value", "get", "A\\C", "f"}, 0, "sz  from a file\n", ""},
      {{"value", "list", "A\\C"},
       0,
       "NAME  TYPE      DATA\nf     sz        from a file\nfb    binary    00,ff,0d,0a\nfm    multi_sz  "
       "one\\0two\n",
       ""},
      {{"key", "list"}, 0, "A\n", ""},
      {{"key", "list", "A"}, 0, "A\\B\nA\\C\n", ""},
      {{"key", "list", "\\", "--recursive"}, 0, "A\nA\\B\nA\\C\n", ""},
      {{"value", "set", "A\\B", "d", "x", "--type", "dword"},
       2,
       "",
       "velkor: VALUE must be a number from 0 to 4294967295 (decimal, or hexadecimal after 0x): x\n"},
      {{"value", "set", "A\\B", "q", "18446744073709551616", "--type", "qword"},
       2,
       "",
       "velkor: VALUE must be a number from 0 to 18446744073709551615 (decimal, or hexadecimal after 0x): "
       "18446744073709551616\n"},
      {{"value", "set", "A\\B", "b", "abc", "--type", "binary"},
       2,
       "",
       "velkor: VALUE must be bytes in hexadecimal, two digits each: abc\n"},
      {{"value", "set", "A\\B", "x", "y", "--type", "link"},
       2,
       "",
       "velkor: --type must be sz, expand_sz, multi_sz, dword, qword or binary: link\n"},
      {{"value", "set", "A\\B", "x", "y", "--file", text},
       2,
       "",
       "velkor: VALUE and --file cannot both be given\n"},
      {{"value", "set", "A\\B", "x"}, 2, "", "velkor: VALUE is required, or --file\n"},
      {{"value", "delete", "A\\B", "s"}, 0, "", ""},
      {{"value", "delete", "A\\B", "s"},
       1,
       "",
       "velkor: value s of key A\\B was not found (ERR_NOT_FOUND, -1003)\n"},
      {{"value", "list", "Nothing"}, 1, "", "velkor: key Nothing was not found (ERR_NOT_FOUND, -1003)\n"},
      {{"key", "delete", "Nothing"}, 1, "", "velkor: key Nothing was not found (ERR_NOT_FOUND, -1003)\n"},
      // A value of another type is replaced, saying what it was; one of
      // the same type is not a replacement.
      {{"value", "set", "A\\B", "t", "5", "--number"}, 0, "", ""},
      {{"value", "set", "A\\B", "t", "text"}, 0, "value t of key A\\B: replaced dword 5\n", ""},
      {{"value", "set", "A\\B", "t", "7", "--number"}, 0, "value t of key A\\B: replaced sz text\n", ""},
      {{"value", "set", "A\\B", "t", "8", "--number"}, 0, "", ""},
      {{"value", "set", "A\\B", "t", "01", "--type", "binary"},
       0,
       "value t of key A\\B: replaced dword 8\n",
       ""},
      {{"value", "set", "A\\B", "t", "x", "y", "--type", "multi_sz"},
       0,
       "value t of key A\\B: replaced binary 01\n",
       ""},
      {{"value", "set", "A\\B", "t", "9", "--number"},
       0,
       "value t of key A\\B: replaced multi_sz x\\0y\n",
       ""},
      {{"value", "delete", "A\\B", "t"}, 0, "", ""},
  });
  auto snapshot = Snapshot();
  EXPECT_EQ("2:%TEMP%\\x\0"s, snapshot["A\\B|e"]);
  EXPECT_EQ("7:one\0two\0\0"s, snapshot["A\\B|m"]);
  EXPECT_EQ("4:\x10\0\0\0"s, snapshot["A\\B|d"]);
  // Eight bytes of FF are the largest qword. The number before the colon is the type as the
  // registry counts it, 11 for a qword.
  EXPECT_EQ("11:" + std::string(8, '\xFF'), snapshot["A\\B|q"]);
  EXPECT_EQ("3:\x01\xAB"s, snapshot["A\\B|b"]);
  EXPECT_EQ("1:default\0"s, snapshot["A\\B|"]);
  EXPECT_EQ("3:\x00\xFF\r\n"s, snapshot["A\\C|fb"]);
  EXPECT_EQ("7:one\0two\0\0"s, snapshot["A\\C|fm"]);
  EXPECT_EQ("4:\x07\0\0\0"s, snapshot["|rootvalue"]);
  EXPECT_EQ(0u, snapshot.count("A\\B|s"));

  // Standard input for value set and import, standard output for export;
  // the export of one key holds it and what is below it alone.
  const std::string big(100000, 'x');
  const std::string in = TempPath("in");
  WriteFile(in, big);
  Result r = Velkor({"value", "set", "A\\B", "big", "--file", "-"}, {"", -1, in});
  EXPECT_EQ(0, r.status) << r.err;
  snapshot = Snapshot();
  // substr(2) drops "1:" and leaves the data. The zero at the end was added by the tool; the file
  // had none.
  EXPECT_EQ(big + '\0', snapshot["A\\B|big"].substr(2));
  const std::string exported = Ok({"export", "-", "A\\C"});
  EXPECT_EQ(0u,
            exported.find("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\A\\C]\r\n"));
  EXPECT_EQ(std::string::npos, exported.find("A\\B"));
  const std::string file = TempPath("c.reg");
  Ok({"export", file, "A\\C"});
  EXPECT_EQ(exported, ReadFile(file));
  // The key is deleted before the import, so what is listed afterwards came from the file. The
  // file names just A\C, and the parent A is made along with it, while the summary counts the one
  // key that was named.
  Ok({"key", "delete", "A"});
  EXPECT_EQ("", Ok({"key", "list"}));
  r = Velkor({"import", "-"}, {"", -1, file});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("-: 1 key, 3 values written\n", r.out);
  EXPECT_EQ("A\nA\\C\n", Ok({"key", "list", "-r"}));
  EXPECT_EQ(1, Velkor({"export", "-", "A\\B"}).status);
}

// The shapes scripts read with --json, each pinned.
TEST_F(ToolTest, JsonShapesOfValuesFailuresAndReports) {
  Put("T", "s", plat::kRegSz, "text\0"s);
  Put("T", "e", plat::kRegExpandSz, "%X%\0"s);
  Put("T", "m", plat::kRegMultiSz, "a\0b\0\0"s);
  Put("T", "d", plat::kRegDword, "\x05\0\0\0"s);
  Put("T", "q", plat::kRegQword, "\x06\0\0\0\0\0\0\0"s);
  Put("T", "b", plat::kRegBinary, "\x01\xAB");
  // Two bytes are too few for a dword, so no number can be given: its data is expected as the text
  // "0102", while a whole dword is a number. A reader of the JSON has to allow for both.
  Put("T", "short", plat::kRegDword, "\x01\x02");
  Put("T", "", plat::kRegSz, "default\0"s);
  Put("T\\U", "n", plat::kRegNone, "");
  const Json values = Json::parse(R"([
    {"name": "s", "type": "sz", "data": "text"},
    {"name": "e", "type": "expand_sz", "data": "%X%"},
    {"name": "m", "type": "multi_sz", "data": ["a", "b"]},
    {"name": "d", "type": "dword", "data": 5},
    {"name": "q", "type": "qword", "data": 6},
    {"name": "b", "type": "binary", "data": "01ab"},
    {"name": "short", "type": "dword", "data": "0102"},
    {"name": "", "type": "sz", "data": "default"}])");
  Json listed = OkJson({"value", "list", "T"});
  // Values come in the registry's order: Wine's is by name.
  auto byName = [](Json list) {
    // Sorts both lists by name, since the order of the values is the registry's own. The lambda
    // takes its list by value, so the originals stay as they are.
    std::sort(list.begin(), list.end(), [](const Json &a, const Json &b) { return a["name"] < b["name"]; });
    return list;
  };
  EXPECT_EQ(byName(values), byName(listed));
  EXPECT_EQ(Json::parse(R"({"type": "multi_sz", "data": ["a", "b"]})"), OkJson({"value", "get", "T", "m"}));
  EXPECT_EQ(Json::parse(R"({"type": "none", "data": ""})"), OkJson({"value", "get", "T\\U", "n"}));
  EXPECT_EQ(Json::parse(R"(["T", "T\\U"])"), OkJson({"key", "list", "--recursive"}));

  // A failure: an object on standard output, the line on standard error.
  Ok({"conduit", "install", "abcd"});
  Result r = Velkor({"--json", "conduit", "install", "abcd"});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(Json::parse(R"j({"error": {"code": -1005, "name": "ERR_CREATOR_ALREADY_INSTALLED",
              "message": "conduit abcd is already installed (ERR_CREATOR_ALREADY_INSTALLED, -1005)",
              "status": 1}})j"),
            Json::parse(r.out));
  EXPECT_EQ("velkor: conduit abcd is already installed (ERR_CREATOR_ALREADY_INSTALLED, -1005)\n", r.err);
  // The option stands at the end and the usage is wrong as well, and still the failure has to come
  // as JSON. With no error of the library behind it, code and name are null and not left out.
  r = Velkor({"value", "get", "T", "--json"});
  EXPECT_EQ(2, r.status);
  const Json usage = Json::parse(r.out);
  EXPECT_EQ(nullptr, usage["error"]["code"]);
  EXPECT_EQ(nullptr, usage["error"]["name"]);
  EXPECT_EQ(2, usage["error"]["status"]);
  EXPECT_EQ("velkor: " + usage["error"]["message"].get<std::string>() + "\n", r.err);

  // What an import did, and what a dry run would do.
  const std::string file = TempPath("t.reg");
  Ok({"export", file, "T"});
  const Json dry = OkJson({"import", file, "--dry-run"});
  // The file was exported a moment ago from the same registry. The counts still give what it
  // contains, two keys and nine values, but the list of changes is empty.
  EXPECT_EQ(Json({{"file", file},
                  {"dryRun", true},
                  {"keys", 2},
                  {"values", 9},
                  {"deletedKeys", 0},
                  {"deletedValues", 0},
                  {"changes", Json::array()}}),  // all of it is there already
            dry);
  WriteFile(file,
            "REGEDIT4\r\n\r\n[-HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\T\\U]\r\n"
            "[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\T]\r\n\"s\"=-\r\n");
  const Json done = OkJson({"import", file});
  EXPECT_EQ(false, done["dryRun"]);
  // The key line of T counts as a key to write although T exists; its own value is only deleted.
  // The deletions are counted apart from the writes.
  EXPECT_EQ(1, done["keys"]);
  EXPECT_EQ(1, done["deletedKeys"]);
  EXPECT_EQ(1, done["deletedValues"]);
  EXPECT_EQ("Component0\nT\n", Ok({"key", "list", "-r"}));
}

// A registry with each kind of finding: what check says of each, its exit
// status, the plan of --fix and the repairs of --fix --yes.
TEST_F(ToolTest, CheckFindsWhatTheCataloguesMiss) {
  EXPECT_EQ("", Ok({"check"}));
  // Component0 and Component1 are given the same creator on purpose, and Component2 and
  // Application5 have none. Application5 is empty while Component2 holds a name, which decides
  // later which of the two may be deleted.
  Put("Component0", "Creator", plat::kRegDword, "dcba");  // abcd
  Put("Component1", "Creator", plat::kRegDword, "dcba");  // the same creator again
  Put("Component2", "Name", plat::kRegSz, "no creator\0"s);
  Put("Component1", "Conduit", plat::kRegSz, "/no/such/conduit.dll\0"s);
  Put("Component1", "Directory", plat::kRegSz, "C:\\no\\conduits\0"s);
  ASSERT_EQ(0, store::CreateRawSection("Application5"));  // nothing at all
  Put("UiModule0", "Creator", plat::kRegDword, "wxyz");
  Put("UiModule0", "Module", plat::kRegSz, "/no/such/dir/ui.dll\0"s);
  Put("UiModule0", "Directory", plat::kRegSz, "C:\\no\\such\0"s);
  Put("Zentrel Manager", "notifier0", plat::kRegSz, "n.dll\0"s);
  Put("Zentrel Manager", "notifier1", plat::kRegSz, "N.DLL\0"s);
  Put("Zentrel Manager", "notifier2", plat::kRegSz, "\0"s);
  Put("Zentrel Manager", "PCIdentifier", plat::kRegBinary, "\x01");
  Put("Zentrel Manager\\InstallConduit0", "Name", plat::kRegSz, "x\0"s);
  // 250 + 1 + 5 = 256 characters, the first length a catalogue entry cannot hold.
  Put(std::string(250, 'k') + "\\" + std::string(5, 'l'), "v", plat::kRegSz, "x\0"s);
  Result r = Velkor({"check"});
  EXPECT_EQ(1, r.status) << r.err;
  EXPECT_EQ("", r.err);
  // Each text is searched for on its own, so the order of the report does not matter here. The
  // texts state who is affected: an entry nobody sees, one that hides another, or a path that
  // leads nowhere.
  for (
      const std::string line :
      {"Component0: two keys of conduit abcd: callers see only Component1, never this one\n",
       "Component2: a numbered conduit key without a readable \"Creator\": callers do not see this conduit\n",
       "Application5: a numbered conduit key without a readable \"Creator\": callers do not see this "
       "conduit; it holds nothing\n",
       "Zentrel Manager\\InstallConduit0: a numbered install conduit key without a readable \"CreatorID\"",
       "Zentrel Manager (value notifier1): the notifier module N.DLL is registered before: callers find only "
       "the first\n",
       "Zentrel Manager (value notifier2): a notifier with an empty module: callers see an entry that names "
       "no module\n",
       "Zentrel Manager (value PCIdentifier): a setting of type binary, not a 32-bit number: callers fail to "
       "read it\n",
       "kkkkkk... (256 characters): its path has 256 characters: a catalogue entry holds fewer than 256, so "
       "callers see no key for it\n"})
    EXPECT_NE(std::string::npos, r.out.find(line)) << line << "\n" << r.out;
    // Each build tests the absolute paths of its own system.
#ifndef _WIN32
  EXPECT_NE(std::string::npos, r.out.find("UiModule0 (value Module): the module /no/such/dir/ui.dll does not "
                                          "exist: callers are given a path to nothing\n"))
      << r.out;
  EXPECT_NE(std::string::npos,
            r.out.find("Component1 (value Conduit): the module /no/such/conduit.dll does not "
                       "exist: callers are given a path to nothing\n"))
      << r.out;
#else
  EXPECT_NE(std::string::npos, r.out.find("UiModule0 (value Directory): the directory C:\\no\\such does not "
                                          "exist: callers are given a path to nothing\n"))
      << r.out;
  EXPECT_NE(std::string::npos, r.out.find("Component1 (value Directory): the directory C:\\no\\conduits does "
                                          "not exist: callers are given a path to nothing\n"))
      << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("/no/such/dir")) << r.out;
#endif
  const auto before = Snapshot();
  // Without --yes the repairs are only listed. The registry is compared right after, and the
  // status stays 1 because the findings are still there.
  Result plan = Velkor({"check", "--fix"});
  EXPECT_EQ(1, plan.status);
  EXPECT_NE(std::string::npos, plan.out.find("would delete the key Application5\n"
                                             "would delete the value Zentrel Manager (value notifier1)\n"
                                             "would delete the value Zentrel Manager (value notifier2)\n"))
      << plan.out;
  EXPECT_EQ(before, Snapshot());
  EXPECT_EQ(2, Velkor({"check", "--yes"}).status);
  // Three repairs are made and the status is 1 all the same: the doubled creator, the paths to
  // nothing and the wrong type remain, since none of them can be removed without losing something.
  Result fixed = Velkor({"--json", "check", "--fix", "--yes"});
  EXPECT_EQ(1, fixed.status) << fixed.err;
  const Json report = Json::parse(fixed.out);
  EXPECT_EQ(true, report["repaired"]);
  EXPECT_EQ(3u, report["repairs"].size());
  EXPECT_EQ(Json::parse(R"({"kind": "empty-notifier", "key": "Zentrel Manager", "value": "notifier2",
              "message": "a notifier with an empty module: callers see an entry that names no module",
              "repair": "delete the value"})"),
            report["repairs"][2]);
  // Of the two notifiers with the same module the later one goes, since callers find the first.
  // notifier0 therefore has to be there still.
  auto after = Snapshot();
  EXPECT_EQ(0u, after.count("[Application5]"));
  EXPECT_EQ(0u, after.count("Zentrel Manager|notifier1"));
  EXPECT_EQ(0u, after.count("Zentrel Manager|notifier2"));
  EXPECT_EQ(1u, after.count("Zentrel Manager|notifier0"));
  EXPECT_EQ(1u, after.count("[Component2]"));  // it holds a value: it stays
  r = Velkor({"check"});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(std::string::npos, r.out.find("notifier2"));
}

// What check --fix offers and the status it ends with: a repair only where
// nothing a caller sees is lost, the plan until --yes, and 0 once every
// finding is repaired.
TEST_F(ToolTest, CheckFixOffersWhatLosesNothingAndEndsByWhatIsLeft) {
  const std::string emptyKey =
      "Application5: a numbered conduit key without a readable \"Creator\": callers do not see this conduit; "
      "it holds nothing\n";
  const std::string emptyNotifier =
      "Zentrel Manager (value notifier1): a notifier with an empty module: callers see an entry that names "
      "no "
      "module\n";
  const std::string withSubkey =
      "UiModule4: a numbered UI module key without a readable \"Creator\": callers do not see this UI "
      "module\n";
  const std::string nothing = "nothing to repair without losing what a caller sees\n";
  // A clean registry: nothing to find, nothing to repair.
  RunSteps({{{"check", "--fix"}, 0, nothing, ""}, {{"check", "--fix", "--yes"}, 0, nothing, ""}});
  EXPECT_EQ(false, OkJson({"check", "--fix", "--yes"})["repaired"]);
  // A numbered key with a subkey holds something: found, not repaired.
  ASSERT_EQ(0, store::CreateRawSection("UiModule4\\Sub"));
  RunSteps({{{"check", "--fix"}, 1, withSubkey + nothing, ""},
            {{"check", "--fix", "--yes"}, 1, withSubkey + nothing, ""}});
  Ok({"key", "delete", "UiModule4"});
  // Only repairable findings: the plan, then every one repaired and 0.
  ASSERT_EQ(0, store::CreateRawSection("Application5"));
  Put("Zentrel Manager", "notifier0", plat::kRegSz, "n.dll\0"s);
  Put("Zentrel Manager", "notifier1", plat::kRegSz, "\0"s);
  // The three runs go through the states: findings and a plan end with 1, the repaired registry
  // with 0, and the next check finds nothing. The text of the plan says "would delete", that of
  // the repair "repaired:".
  RunSteps({{{"check", "--fix"},
             1,
             emptyKey + emptyNotifier + "would delete the key Application5\n" +
                 "would delete the value Zentrel Manager (value notifier1)\n" +
                 "(run again with --yes to make these repairs, as one unit)\n",
             ""},
            {{"check", "--fix", "--yes"},
             0,
             emptyKey + emptyNotifier + "repaired: delete the key Application5\n" +
                 "repaired: delete the value Zentrel Manager (value notifier1)\n",
             ""},
            {{"check"}, 0, "", ""}});
  EXPECT_EQ(1u, Snapshot().count("Zentrel Manager|notifier0"));
}

// More than a table holds, and a path the walk cannot form: what follows it
// is seen by no catalogue.
TEST_F(ToolTest, CheckFindsWhatNoTableHolds) {
  // The two changing letters make 101 different creators: i % 26 gives the first and i / 26 the
  // second. The bytes are stored lowest first and shown the other way round, so number 99, stored
  // as "vdxy", appears as yxdv. 101 entries are one more than the table holds.
  for (int i = 0; i < 101; ++i)
    Put("UiModule" + std::to_string(i), "Creator", plat::kRegDword,
        std::string{static_cast<char>('a' + i % 26), static_cast<char>('a' + i / 26), 'x', 'y'});
  Result r = Velkor({"check"});
  EXPECT_EQ(1, r.status);
  // The walk meets UiModule99 last.
  EXPECT_EQ("UiModule99: UI module yxdv is beyond the 100 the table holds: callers never see it\n", r.out);
  // A key below a path of 200 characters, made relative to its parent.
  plat::RegKey parent = nullptr, child = nullptr;
  bool created = false;
  ASSERT_EQ(0, store::CreateRawSection("A" + std::string(199, 'a')));
  // The child is made through the parent's handle, so only its own 70 characters are passed. Its
  // path then has 200 + 1 + 70 = 271 characters, more than the scan can form.
  ASSERT_EQ(0,
            plat::KeyOpen(nullptr, (std::string(store::kRootKeyPath) + "\\A" + std::string(199, 'a')).c_str(),
                          &parent));
  ASSERT_EQ(0, plat::KeyCreate(parent, std::string(70, 'b').c_str(), &child, &created));
  plat::KeyClose(child);
  plat::KeyClose(parent);
  r = Velkor({"check"});
  EXPECT_EQ("", r.err);
  EXPECT_NE(std::string::npos, r.out.find("its path has 271 characters: every table's scan stops here, and "
                                          "no key after it is seen\n"))
      << r.out;
  // The UI modules come after it in the walk: none is seen, none is beyond.
  EXPECT_EQ(std::string::npos, r.out.find("beyond")) << r.out;
  // The notifier list opens its key by name, past the long path.
  Put("Zentrel Manager", "notifier0", plat::kRegSz, "n.dll"s);
  Put("Zentrel Manager", "notifier1", plat::kRegSz, "n.dll"s);
  r = Velkor({"check"});
  EXPECT_NE(std::string::npos, r.out.find("(value notifier1)")) << r.out;
}

// Columns line up by the width a terminal gives each character; no line
// ends in a space.
TEST_F(ToolTest, TablesAlignByDisplayWidth) {
  // A default value with no text is the hard case: its row ends after the type, and the blanks
  // that would fill up to the next column must not be printed.
  Put("T", "", plat::kRegSz, "\0"s);
  Put("T", "ab", plat::kRegSz, "x\0"s);
  EXPECT_EQ("NAME  TYPE  DATA\n@     sz\nab    sz    x\n", Ok({"value", "list", "T"}));
#ifndef _WIN32
  // Wide characters take two columns each, half-width ones one.
  testsupport::ScopedEnv page("VELKOR_CODEPAGE", "932");
  // The column of names is four wide, as NAME is. 名前 fills it with two characters, while the
  // half-width ｱ takes one column and needs three blanks more.
  RunSteps({
      {{"value", "set", "T", "名前", "x"}, 0, "", ""},
      {{"value", "set", "T", "ｱ", "y"}, 0, "", ""},
      {{"value", "list", "T"},
       0,
       "NAME  TYPE  DATA\n@     sz\nab    sz    x\n名前  sz    x\nｱ     sz    y\n",
       ""},
  });
#endif
}

// A command that runs until it is stopped, its standard output in a file.
class Background {
 public:
  // Starts the command and returns at once; Stop or the destructor ends it. Each object numbers
  // its own output file, because the file Spawn uses is written again by the commands that run
  // meanwhile.
  explicit Background(const std::vector<std::string> &args)
      : out_(TempPath("background-" + std::to_string(++made_))) {
#ifdef _WIN32
    // Arguments are put between plain quotes here, without the doubling that Spawn does. They must
    // not hold a quote or end in a backslash.
    std::string line = "\"" + ToolPath() + "\"";
    for (const std::string &arg : args)
      line += " \"" + arg + "\"";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Sharing for reading and writing is needed because Output opens the file while the command
    // still has it open and goes on writing.
    HANDLE file = CreateFileA(out_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = file;
    startup.hStdError = file;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
      process_ = process.hProcess;
      CloseHandle(process.hThread);
    }
    CloseHandle(file);
#else
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // Both streams get the same open file and share its position, so an error message is added
      // after the output and does not overwrite it.
      dup2(fd, 1);
      dup2(fd, 2);
      const std::string program = ToolPath();
      std::vector<char *> argv{const_cast<char *>(program.c_str())};
      for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
#endif
  }
  ~Background() {
    // A test that leaves early through a failed ASSERT still ends its command this way, and no
    // process stays behind that holds the output file.
    Stop();
  }
  // Ends it; its exit status natively (it ends by itself on the signal).
  int Stop() {
    // Can be called twice: the first call forgets the process, and the next finds none and returns
    // -1. Waiting after the signal makes sure that the process is gone, and its output complete,
    // when the function returns.
    int status = -1;
#ifdef _WIN32
    if (process_) {
      TerminateProcess(process_, 0);
      WaitForSingleObject(process_, INFINITE);
      CloseHandle(process_);
      process_ = nullptr;
      status = 0;
    }
#else
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int raw = 0;
      if (waitpid(pid_, &raw, 0) == pid_ && WIFEXITED(raw))
        status = WEXITSTATUS(raw);
      pid_ = -1;
    }
#endif
    return status;
  }
  std::string Output() const {
    return ReadFile(out_);
  }
  // Waits until the output holds text; false after 20 seconds.
  bool WaitFor(const std::string &text) const {
    // 400 looks with 50 milliseconds between them make the 20 seconds. The whole file is read
    // again each time, so text that arrived in two pieces is found as well.
    for (int i = 0; i < 400; ++i) {
      if (Output().find(text) != std::string::npos)
        return true;
#ifdef _WIN32
      Sleep(50);
#else
      usleep(50000);
#endif
    }
    return false;
  }

 private:
  static inline int made_ = 0;
  std::string out_;
#ifdef _WIN32
  HANDLE process_ = nullptr;
#else
  pid_t pid_ = -1;
#endif
};

// A changing command stopped at any moment (under Windows its writes are
// the registry's own, one at a time) leaves, once the next command ran,
// the registry wholly as before or wholly as after the change.
TEST_F(ToolTest, AStoppedChangeIsWhollyMadeOrNot) {
  const std::string root = "[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\";
  const int kKeys = 150;
  // Mixes a tree to delete, twenty values to change and 150 keys to add, so a stop can fall among
  // changes of different kinds.
  std::string file = "REGEDIT4\n\n[-" + root.substr(1) + "Old]\n\n" + root + "Keep]\n";
  for (int i = 0; i < 20; ++i)
    file += "\"v" + std::to_string(i) + "\"=\"new\"\n";
  for (int i = 0; i < kKeys; ++i)
    file +=
        "\n" + root + "New\\K" + std::to_string(i) + "]\n\"n\"=dword:0000000" + std::to_string(i % 10) + "\n";
  const std::string reg = TempPath("stopped.reg");
  WriteFile(reg, file);
  // An install with many values, each set by its own call of the library's.
  std::vector<std::string> install = {"conduit", "install", "abcd"};
  // 300 separate values make the install long enough to be stopped in the middle of it.
  for (int i = 0; i < 300; ++i) {
    install.push_back("--set");
    install.push_back("Text" + std::to_string(i) + "=t");
  }
  const auto someConduits = [] {
    for (const char *creator : {"aaaa", "bbbb"})
      ASSERT_EQ(0, VkInstallCreator(creator, 0));
  };
  // Each command comes with a function that prepares the registry for it. The same function runs
  // before the measured run and before each stopped one, so all start from the same state. The
  // install runs twice, once with other conduits there and once with nothing prepared.
  const struct {
    const char *what;
    std::vector<std::string> args;
    std::function<void()> before;
  } commands[] = {
      {"import",
       {"import", reg},
       [] {
         for (int i = 0; i < 20; ++i) {
           Put("Keep", "v" + std::to_string(i), plat::kRegSz, "old\0"s);
           Put("Old\\K" + std::to_string(i), "o", plat::kRegBinary, "\x01\x02");
         }
       }},
      {"key delete",
       {"key", "delete", "Big"},
       [] {
         for (int i = 0; i < kKeys; ++i)
           Put("Big\\K" + std::to_string(i % 10) + "\\L" + std::to_string(i), "v", plat::kRegSz, "x\0"s);
       }},
      {"check --fix --yes",
       {"check", "--fix", "--yes"},
       [] {
         for (int i = 0; i < kKeys; ++i)
           Put("Zentrel Manager", "notifier" + std::to_string(i), plat::kRegSz, "\0"s);
       }},
      {"conduit install --set", install, someConduits},
      {"conduit install --set, no desktop root", install, [] {}},
      {"install-conduit register",
       {"install-conduit", "register", "77", "--name", "n", "--module", "m.dll", "--directory", "d"},
       someConduits},
  };
  // Journals an earlier run of the tests left are taken back first.
  Velkor({"recover"});
  std::mt19937 random(28);
  for (const auto &command : commands) {
    testsupport::CleanRegistry();
    command.before();
    const auto before = Snapshot();
    // The full run is timed first. Its length sets the range in which the later runs are stopped,
    // so the test adapts to a slow or fast machine.
    const auto started = std::chrono::steady_clock::now();
    Velkor(command.args);
    const long took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    const auto after = Snapshot();
    // If the command changed nothing, "as before" and "as after" would be the same and the rounds
    // below would prove nothing.
    ASSERT_NE(before, after) << command.what;
    int asBefore = 0, asAfter = 0;
    for (int round = 0; round < 6; ++round) {
      testsupport::CleanRegistry();
      command.before();
      ASSERT_EQ(before, Snapshot());
      {
        Background stopped(command.args);
        // Picks a moment between a quarter and the whole of the measured time. Early stops tend to
        // leave the old state and late ones the new; some runs finish before they are stopped,
        // which is allowed.
        const long wait = std::uniform_int_distribution<long>(took / 4, took)(random);
#ifdef _WIN32
        Sleep(static_cast<DWORD>(wait));
#else
        usleep(static_cast<useconds_t>(wait * 1000));
#endif
        stopped.Stop();
      }
      // The next command takes back what is left, whichever it is: one
      // that reads, or recover itself.
      const bool recover = round % 2 == 1;
      // Odd rounds call recover and read its report, even ones call status, a command that only
      // reads. Either must first settle what the stopped command left.
      const Result next = Velkor(recover ? std::vector<std::string>{"--json", "recover"}
                                         : std::vector<std::string>{"status"});
      EXPECT_EQ(0, next.status) << command.what << ": " << next.err;
      if (recover) {
        const Json report = Json::parse(next.out);
        for (const Json &journal : report["recovered"])
          // Taken back, or stopped once its change was complete.
          EXPECT_TRUE(journal["taken-back"] != journal["complete"]) << journal;
      } else if (!next.err.empty()) {
        EXPECT_NE(std::string::npos, next.err.find("was taken back")) << next.err;
      }
      const auto now = Snapshot();
      // The heart of the test: any third state means that part of a change remained. The counts
      // after it are only printed, since how often a stop falls early or late depends on the
      // timing.
      EXPECT_TRUE(now == before || now == after) << command.what << " in round " << round << "\n" << next.err;
      asBefore += now == before;
      asAfter += now == after;
    }
    std::cout << command.what << ": " << asBefore << " as before, " << asAfter << " as after (" << took
              << " ms a run)\n";
  }
}

#ifdef _WIN32
// Under Windows a change whose undo has no place to be journaled is not
// begun; a command that only reads still runs.
TEST_F(ToolTest, AChangeWithoutAPlaceForItsJournalIsNotMade) {
  Put("K", "v", plat::kRegSz, "old\0"s);
  const auto before = Snapshot();
  testsupport::ScopedEnv nowhere("LOCALAPPDATA", "Z:\\no\\such\\place");
  // The command would turn a text into binary data, so a change made in spite of the error would
  // be seen in the snapshot.
  const Result r = Velkor({"value", "set", "K", "v", "01,02", "--type", "binary"});
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.err.find("the undo journal has no place")) << r.err;
  EXPECT_EQ(before, Snapshot());
  // Runs with the same useless folder still set: reading needs no journal and has to succeed.
  EXPECT_EQ("K\n", Ok({"key", "list"}));
}

// A local application data folder whose name the code page cannot hold
// serves as well.
TEST_F(ToolTest, AJournalInAFolderOfAnyName) {
  wchar_t temp[MAX_PATH];
  ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
  // The name has two characters outside a Western code page, so it can be passed on only as wide
  // text. The process number keeps runs side by side apart.
  const std::wstring folder = std::wstring(temp) + L"\u65e5\u672c-" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  wchar_t old[MAX_PATH] = L"";
  // Returns 0 when the variable is not set. The null pointer given later then removes it again,
  // where an empty text would be something else.
  const DWORD had = GetEnvironmentVariableW(L"LOCALAPPDATA", old, MAX_PATH);
  SetEnvironmentVariableW(L"LOCALAPPDATA", folder.c_str());
  Ok({"value", "set", "K", "v", "01,02", "--type", "binary"});
  SetEnvironmentVariableW(L"LOCALAPPDATA", had ? old : nullptr);
  EXPECT_EQ("binary  01,02\n", Ok({"value", "get", "K", "v"}));
  // A directory is removed only when it is empty. That both calls succeed shows that the journal
  // was put into this folder and was deleted after the change.
  EXPECT_TRUE(RemoveDirectoryW((folder + L"\\VELKOR").c_str()));
  EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
}
#endif

// watch prints each change as it happens, and the catalogue entries that
// come and go with it; a change elsewhere is not shown.
TEST_F(ToolTest, WatchShowsEachChange) {
  Ok({"value", "set", "Elsewhere", "x", "1"});
  // The watch starts in its own time, and a change made before its first look would not be
  // reported. The loop below therefore keeps changing Ready until the watch has shown it, and
  // gives a new number each time because the same value again is no change.
  Background watch({"--json", "watch"});
  // Once it shows a change, it is watching.
  for (int i = 0; i < 100 && watch.Output().find("\"Ready\"") == std::string::npos; ++i)
    Ok({"value", "set", "Ready", "n", std::to_string(i)});
  ASSERT_TRUE(watch.WaitFor("\"Ready\"")) << watch.Output();
  // Each step is a command and the lines it must bring. Writing below a key that does not exist
  // reports the parent first and then the key. A conduit shows up twice, as a key of the registry
  // and as an entry of its catalogue, and so it does when its key is deleted directly.
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> steps = {
      {{"value", "set", "W\\Sub", "d", "5", "--type", "dword"},
       {R"({"change":"key-added","key":"W"})", R"({"change":"key-added","key":"W\\Sub"})",
        R"({"change":"value-set","key":"W\\Sub","name":"d","type":"dword","data":5})"}},
      {{"value", "set", "W\\Sub", "@", "text"},
       {R"({"change":"value-set","key":"W\\Sub","name":"@","type":"sz","data":"text"})"}},
      {{"value", "delete", "W\\Sub", "d"}, {R"({"change":"value-deleted","key":"W\\Sub","name":"d"})"}},
      {{"conduit", "install", "abcd"},
       {R"({"change":"key-added","key":"Component0"})",
        R"({"change":"entry-appears","catalogue":"conduit","entry":"abcd"})"}},
      {{"notifier", "add", "n.dll"},
       {R"({"change":"entry-appears","catalogue":"notifier","entry":"n.dll"})"}},
      {{"key", "delete", "Component0"},
       {R"({"change":"key-removed","key":"Component0"})",
        R"({"change":"entry-goes","catalogue":"conduit","entry":"abcd"})"}},
  };
  for (const auto &[args, lines] : steps) {
    Ok(args);
    // Waits for the whole line with its end, so a line that goes on with further fields does not
    // pass. The order of the lines among each other is not checked.
    for (const std::string &line : lines)
      EXPECT_TRUE(watch.WaitFor(line + "\n")) << args[0] << " " << line << "\n" << watch.Output();
  }
#ifndef _WIN32
  EXPECT_EQ(0, watch.Stop());
#endif
  // Each line is one JSON object.
  std::string all = watch.Output();
  // Walks over the finished lines only; a last piece without a line break is left out. Each must
  // be an object by itself, so that a reader can take the output line by line.
  for (size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1)
    EXPECT_TRUE(Json::parse(all.substr(at, end - at)).is_object()) << all.substr(at, end - at);

  // Below one key, in words.
  Background below({"watch", "W"});
  for (int i = 0; i < 100 && below.Output().find("Ready") == std::string::npos; ++i)
    Ok({"value", "set", "W\\Ready", "n", std::to_string(i)});
  ASSERT_TRUE(below.WaitFor("value set W\\Ready: n = sz ")) << below.Output();
  // The change elsewhere is made before one below W. When the later one has been shown, the
  // earlier one would have been too, so its absence at the end is not a matter of waiting too
  // short.
  Ok({"value", "set", "Elsewhere", "x", "2"});
  Ok({"value", "set", "W", "v", "1", "--number"});
  EXPECT_TRUE(below.WaitFor("value set W: v = dword 1\n")) << below.Output();
  Ok({"key", "delete", "W\\Sub"});
  EXPECT_TRUE(below.WaitFor("key removed W\\Sub\n")) << below.Output();
  below.Stop();
  EXPECT_EQ(std::string::npos, below.Output().find("Elsewhere"));
}

#ifndef _WIN32
// watch follows the file at the registry's path: deleted and made again, or
// replaced by another, the new file's tree is shown, and so is each later
// change of it.
TEST_F(ToolTest, WatchFollowsTheFileAtThePath) {
  // The path the tool itself uses in this test, taken from the environment so that the file can be
  // replaced behind the running watch.
  const std::string path = getenv("VELKOR_REGISTRY");
  const std::string other = TempPath("other.db");
  Background watch({"watch"});
  for (int i = 0; i < 100 && watch.Output().find("Ready") == std::string::npos; ++i)
    Ok({"value", "set", "Ready", "n", std::to_string(i)});
  ASSERT_TRUE(watch.WaitFor("value set Ready: n = sz ")) << watch.Output();
  // Each replacement leaves the key Made with the value v given at the path.
  const struct {
    const char *what;
    std::function<void(const std::string &v)> replace;
  } cases[] = {
      {"deleted and made again",
       [&](const std::string &v) {
         // The companions go together with the file. A log left beside a new database would belong
         // to the old one.
         for (const char *suffix : {"", "-wal", "-shm"})
           std::remove((path + suffix).c_str());
         Ok({"value", "set", "Made", "v", v});
       }},
      {"a new file renamed over it",
       [&](const std::string &v) {
         Ok({"--registry", other, "value", "set", "Made", "v", v});
         // A rename puts the finished file in place in one step, so the watch meets the old file
         // or the new one and nothing between.
         ASSERT_EQ(0, std::rename(other.c_str(), path.c_str()));
       }},
      {"a changed copy renamed over it",
       [&](const std::string &v) {
         std::filesystem::copy_file(path, other);
         Ok({"--registry", other, "value", "set", "Made", "v", v});
         ASSERT_EQ(0, std::rename(other.c_str(), path.c_str()));
       }},
      {"a changed copy copied over it",
       [&](const std::string &v) {
         std::filesystem::copy_file(path, other);
         Ok({"--registry", other, "value", "set", "Made", "v", v});
         // Unlike the renames before it, this writes into the existing file: the name keeps its
         // file and only the contents change. The watch must notice that too.
         std::filesystem::copy_file(other, path, std::filesystem::copy_options::overwrite_existing);
         std::remove(other.c_str());
       }},
  };
  int n = 0;
  for (const auto &c : cases) {
    // The number of the case is the first digit of the value and the change within it the second:
    // case 2 gives 20, 21 and 22. Every expected line is therefore new, and one from an earlier
    // case cannot satisfy the wait.
    const std::string made = "value set Made: v = sz " + std::to_string(++n);
    c.replace(std::to_string(n) + "0");
    EXPECT_TRUE(watch.WaitFor(made + "0\n")) << c.what << "\n" << watch.Output();
    // Two more changes after each replacement show that the watch went over to the new file and
    // does not merely show it once.
    for (const char *later : {"1", "2"}) {
      Ok({"value", "set", "Made", "v", std::to_string(n) + later});
      EXPECT_TRUE(watch.WaitFor(made + later + "\n")) << c.what << "\n" << watch.Output();
    }
  }
  EXPECT_EQ(0, watch.Stop());
  testsupport::CleanRegistry();
}
#endif

#ifdef _WIN32

// The keys and values as Wine's reg.exe shows them: "HKEY...\KEY" lines,

// then "    NAME    REG_TYPE    DATA" lines, sorted.
std::vector<std::string> RegQuery(const std::string &key, bool subkeys) {
  // The root ends in a backslash, so cutting it from a line leaves the path below the root, the
  // form the tool lists.
  const std::string root = "HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\";
  Result r = Spawn("reg.exe", {"query", root + key});
  EXPECT_EQ(0, r.status) << r.err;
  std::vector<std::string> found;
  size_t at = 0;
  while (at < r.out.size()) {
    size_t end = r.out.find('\n', at);
    if (end == std::string::npos)
      end = r.out.size();
    std::string line = r.out.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    // The queried key itself is printed among the lines and has to be left out; what remains are
    // its subkeys.
    if (subkeys && line.compare(0, root.size(), root) == 0 && line != root + key)
      found.push_back(line.substr(root.size()));
    if (!subkeys && line.compare(0, 4, "    ") == 0) {
      // Fields apart by four spaces.
      std::string fields, rest = line.substr(4);
      // Turns the runs of four blanks into bars, so "text    REG_SZ    hello" becomes
      // "text|REG_SZ|hello". What is left after the last run is the data.
      for (size_t cut; (cut = rest.find("    ")) != std::string::npos; rest = rest.substr(cut + 4))
        fields += rest.substr(0, cut) + "|";
      // Wine's reg shows no data of a qword.
      found.push_back(fields.find("|REG_QWORD|") != std::string::npos ? fields : fields + rest);
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST_F(ToolTest, KeyAndValueListsMatchWineReg) {
  const std::string root = "HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\";
  // The keys are made by Wine's reg.exe and only read by the tool, so both programs describe a
  // registry that the tool had no part in writing.
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"add", root + "Made\\One", "/v", "text", "/t", "REG_SZ", "/d", "hello",
                                 "/f"},
        {"add", root + "Made\\One", "/v", "number", "/t", "REG_DWORD", "/d", "42", "/f"},
        {"add", root + "Made\\Two", "/v", "big", "/t", "REG_QWORD", "/d", "7", "/f"},
        {"add", root + "Made", "/ve", "/t", "REG_SZ", "/d", "default", "/f"},
        {"add", root + "Made", "/v", "path", "/t", "REG_EXPAND_SZ", "/d", "%TEMP%", "/f"}}) {
    Result r = Spawn("reg.exe", args);
    ASSERT_EQ(0, r.status) << args[1] << r.err;
  }
  std::vector<std::string> keys;
  for (const Json &key : OkJson({"key", "list", "Made"}))
    keys.push_back(key.get<std::string>());
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(RegQuery("Made", true), keys);
  for (const std::string key : {"Made", "Made\\One", "Made\\Two"}) {
    std::vector<std::string> values;
    for (const Json &value : OkJson({"value", "list", key})) {
      std::string type = value["type"];
      // Brings the tool's type names into the form of reg.exe: expand_sz becomes EXPAND_SZ, and
      // REG_ is put before it below. A number is written in hexadecimal for the same reason, 42 as
      // 0x2a.
      for (char &c : type)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      std::string data = value["data"].is_string() ? value["data"].get<std::string>() : "";
      if (value["data"].is_number()) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%llx", value["data"].get<unsigned long long>());
        data = hex;
      }
      const std::string name = value["name"];
      values.push_back((name.empty() ? "(Default)" : name) + "|REG_" + type + "|" +
                       (type == "QWORD" ? "" : data));
    }
    std::sort(values.begin(), values.end());
    EXPECT_EQ(RegQuery(key, false), values) << key;
  }
}

// The catalogue as the tool lists it, with everything the registry holds.
std::string Listing() {
  // One text from all the listings, so a single comparison covers them. "conduit show" adds the
  // values of abcd, which the lists leave out; the conduit must exist, or the command fails.
  std::string all;
  for (std::vector<std::string> args : {std::vector<std::string>{"conduit", "list"},
                                        {"ui", "list"},
                                        {"install-conduit", "list"},
                                        {"notifier", "list"},
                                        {"setting", "list"},
                                        {"conduit", "show", "abcd"}})
    all += OkJson(args).dump() + "\n";
  return all;
}

TEST_F(ToolTest, WineRegeditReadsWhatTheToolWritesAndBack) {
  // The first half comes from the tool's own commands and the rest is written directly, with the
  // types those commands do not make. Together they fill each catalogue and several kinds of value
  // before the state is recorded.
  Ok({"conduit", "install", "abcd", "--set", "Name=Mail", "--set-number", "Priority=2"});
  Ok({"conduit", "install", "wxyz", "--application"});
  Ok({"ui", "install", "abcd", "--set", "Module=mail.dll"});
  Ok({"install-conduit", "register", "1234", "--name", "Photos", "--mask", "3"});
  Ok({"notifier", "add", "n.dll"});
  Ok({"setting", "set", "core-path", "C:\\Orvik"});
  Put("Component0", "expand", plat::kRegExpandSz, "%TEMP%\\x\0"s);
  Put("Component0", "multi", plat::kRegMultiSz, "one\0two\0\0"s);
  Put("Component0", "binary", plat::kRegBinary, "\x01\xFF");
  Put("Component0", "qword", plat::kRegQword, "12345678");
  Put("Component0", "quoted", plat::kRegSz, "a \"b\" \\c\0"s);
  const std::string listing = Listing();
  const auto snapshot = Snapshot();

  // regedit's file (Unicode) into the tool.
  const std::string fromRegedit = TempPath("regedit.reg");
  std::remove(fromRegedit.c_str());
  Result r = Regedit({"/E", fromRegedit, "HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop"});
  ASSERT_EQ(0, r.status) << r.err;
  // The length 8 is given because the pattern has zero bytes in it: the mark FF FE and the letters
  // W, i and n in two bytes each. A file in the older format would make the import below test the
  // wrong reader.
  ASSERT_EQ(0u, ReadFile(fromRegedit).find("\xFF\xFEW\0i\0n\0", 0, 8)) << "not regedit's Unicode file";
  // Each direction starts from an empty registry, so what is compared afterwards was carried by
  // the file alone.
  testsupport::CleanRegistry();
  Ok({"import", fromRegedit});
  EXPECT_EQ(listing, Listing());
  EXPECT_EQ(snapshot, Snapshot());

  // The tool's file (REGEDIT4) into regedit.
  const std::string fromTool = TempPath("tool.reg");
  Ok({"export", fromTool});
  testsupport::CleanRegistry();
  r = Regedit({"/S", fromTool});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ(listing, Listing());
  EXPECT_EQ(snapshot, Snapshot());
}

#endif

}  // namespace
