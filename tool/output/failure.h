// How the tool ends: its exit statuses, and the one-line failure messages,
// which name the library's public code where there is one.
#pragma once
#include <cstdint>
#include <string>

namespace tool {

// kReportLost: the command's change was made and stands, but what it
// prints could not be written.
enum ExitStatus { kSuccess = 0, kFailed = 1, kUsage = 2, kReportLost = 3 };

// Thrown by a command to end the run with status and message (one line,
// printed after "velkor: " on standard error).
struct Failure {
  int status;
  std::string message;
  int32_t code = 0;  // the library's public code, 0 for a failure of the tool's own
  std::string json;  // fields of a JSON object that say more, for --json (may be empty)
};

// The public code's name, or "" for a code the library does not define.
const char *CodeName(int32_t code);

// Fails with "<subject> <what the code means> (<NAME>, <code>)".
[[noreturn]] void Fail(const std::string &subject, int32_t code);
// Fails unless result is 0 or more (a count, position or kind).
int32_t Check(int32_t result, const std::string &subject);
// An operation that failed for a reason of the tool's own.
[[noreturn]] void Refuse(const std::string &message);
// A usage error.
[[noreturn]] void Usage(const std::string &message);

// The exit status of a run that succeeds: a check with findings ends with 1
// without failing.
void SetExitStatus(int status);
int ExitStatusOfRun();

// The status a failure of the command ends with in place of kFailed: check
// ends with kUsage (2) when it cannot read what it checks.
void SetFailedStatus(int status);
// The failure as the run ends with it.
Failure Ended(Failure failure);

// A command that prints one JSON object a line (watch) has its failure
// printed on one line too.
void SetJsonLines();
bool JsonLines();

}  // namespace tool
