/*
 * Starts other programs for the benchmarks and builds the paths they need, once for Windows and
 * once for POSIX. Both forms of RunProgram block until the child ends and send its standard output
 * to the null device. Temporary names carry the process id, so benchmark processes running side by
 * side do not share files.
 */
#include "bench_process.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;
#endif

namespace bench {

#ifdef _WIN32

std::string ProgramDirectory() {
  char name[MAX_PATH];
  DWORD size = GetModuleFileNameA(nullptr, name, sizeof name);
  std::string path(name, size < sizeof name ? size : 0);
  // Without a separator the search gives npos, and npos + 1 wraps to 0, so an empty path yields an
  // empty folder.
  return path.substr(0, path.find_last_of("\\/") + 1);
}

std::string TempFile(const std::string &name) {
  char folder[MAX_PATH];
  DWORD size = GetTempPathA(sizeof folder, folder);
  return std::string(folder, size < sizeof folder ? size : 0) + "velkor-bench-" +
         std::to_string(GetCurrentProcessId()) + "-" + name;
}

int RunProgram(const std::string &program, const std::vector<std::string> &arguments) {
  std::string line = "\"" + program + "\"";
  for (const std::string &argument : arguments)
    line += " \"" + argument + "\"";
  // The program shares this one's console, as when it is run from a shell:
  // a console of its own would start a console host with it (under Wine a
  // process of its own). Its standard output goes to NUL.
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  // Both the inheritable attribute and the TRUE passed to CreateProcessA are needed for the child
  // to use this handle.
  HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                           OPEN_EXISTING, 0, nullptr);
  if (nul == INVALID_HANDLE_VALUE)
    return -1;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = nul;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  // The child holds its own inherited copy, so this one is closed whether or not the start
  // succeeded.
  CloseHandle(nul);
  if (!started)
    return -1;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

#else

std::string ProgramDirectory() {
  char name[4096];
  ssize_t size = readlink("/proc/self/exe", name, sizeof name);
  // readlink adds no terminator, so the length comes from its result. A failure, or a full buffer
  // that may hold a cut name, gives an empty path.
  std::string path(name, size > 0 && static_cast<size_t>(size) < sizeof name ? static_cast<size_t>(size) : 0);
  return path.substr(0, path.rfind('/') + 1);
}

std::string TempFile(const std::string &name) {
  return "/tmp/velkor-bench-" + std::to_string(getpid()) + "-" + name;
}

int RunProgram(const std::string &program, const std::vector<std::string> &arguments) {
  std::vector<char *> argv{const_cast<char *>(program.c_str())};
  for (const std::string &argument : arguments)
    argv.push_back(const_cast<char *>(argument.c_str()));
  // The array must end in a null pointer. Its entries borrow the strings of program and arguments,
  // which outlive the call.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // This replaces descriptor 1 in the child only; the benchmark's own output is unaffected.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  int rc = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (rc != 0 || waitpid(child, &status, 0) != child)
    return -1;
  // A child ended by a signal has no exit code and is reported as -1, like one that did not start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

}  // namespace bench
