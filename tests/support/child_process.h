// Child processes for the tests of processes sharing one hive (natively).
#pragma once
#ifndef _WIN32
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Runs body in a child process; returns its pid. The child ends with _exit
// and body's result as its status.
template <typename Body>
pid_t Spawn(Body body) {
  pid_t pid = fork();
  if (pid == 0)
    _exit(body());
  return pid;
}

// The child's exit status, or 128 and the signal that ended it.
inline int ExitCode(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid)
    return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace testsupport
#endif
