/*
 * Turns result codes into exceptions that end the run, and holds the settings that shape how it
 * ends. Check lets a good result through and hands a negative one to Fail, which words it from one
 * table and throws; Refuse and Usage throw messages of their own under code 0. The exit status,
 * the status for failures and the one-line JSON flag are statics of the process, so a setter
 * counts only for what reads them afterwards.
 */
#include "tool/output/failure.h"

#include "frame/client.h"
#include "include/velkor.h"

namespace tool {
namespace {

struct CodeWords {
  int32_t code;
  const char *name;
  const char *words;  // what it says of the subject
};

// Every public code, with what it says of the thing a command worked on.
const CodeWords kCodes[] = {
    {ERR_INDEX_OUT_OF_RANGE, "ERR_INDEX_OUT_OF_RANGE", "is out of range"},
    {ERR_UNABLE_TO_DELETE, "ERR_UNABLE_TO_DELETE", "could not be deleted"},
    {ERR_NOT_FOUND, "ERR_NOT_FOUND", "was not found"},
    {ERR_OUT_OF_MEMORY, "ERR_OUT_OF_MEMORY", "could not be handled: out of memory"},
    {ERR_CREATOR_ALREADY_INSTALLED, "ERR_CREATOR_ALREADY_INSTALLED", "is already installed"},
    {ERR_REGISTRY_ACCESS, "ERR_REGISTRY_ACCESS", "could not be read or written in the registry"},
    {ERR_UNABLE_TO_INSTALL, "ERR_UNABLE_TO_INSTALL", "could not be installed"},
    {ERR_BUFFER_TOO_SMALL, "ERR_BUFFER_TOO_SMALL", "is too large for its buffer"},
    {ERR_INVALID_VALUE_NAME, "ERR_INVALID_VALUE_NAME", "has no valid value name"},
    {ERR_INVALID_CREATOR_ID, "ERR_INVALID_CREATOR_ID", "is not a valid creator ID"},
    {ERR_INVALID_POINTER, "ERR_INVALID_POINTER", "was given an invalid pointer"},
    {ERR_INVALID_PORT_TYPE, "ERR_INVALID_PORT_TYPE", "is not a valid port type"},
    {ERR_NOT_SUPPORTED, "ERR_NOT_SUPPORTED", "is not supported"},
    {ERR_NAME_TOO_LONG, "ERR_NAME_TOO_LONG", "has a name that is too long"},
    {ERR_NOTIFIER_ALREADY_REGISTERED, "ERR_NOTIFIER_ALREADY_REGISTERED", "is already registered"},
    {ERR_UNABLE_TO_WRITE_ID, "ERR_UNABLE_TO_WRITE_ID", "could not have its ID written"},
    {ERR_NOTIFIER_NOT_FOUND, "ERR_NOTIFIER_NOT_FOUND", "is not registered"},
    {ERR_INSTALL_ID_IN_USE, "ERR_INSTALL_ID_IN_USE", "is already registered"},
    {ERR_INVALID_INSTALL_ID, "ERR_INVALID_INSTALL_ID", "is not a valid install ID"},
};

// Searches the table in order and gives null for a code it does not list; both callers handle
// that.
const CodeWords *Find(int32_t code) {
  for (const CodeWords &entry : kCodes)
    if (entry.code == code)
      return &entry;
  return nullptr;
}

}  // namespace

const char *CodeName(int32_t code) {
  const CodeWords *entry = Find(code);
  return entry ? entry->name : "";
}

void Fail(const std::string &subject, int32_t code) {
  const CodeWords *entry = Find(code);
  // Both forms leave the parenthesis open for the code and the closing one added below. A listed
  // code gives "x was not found (ERR_NOT_FOUND, N)", an unlisted -999 gives "x failed (code
  // -999)".
  std::string what =
      entry ? std::string(entry->words) + " (" + entry->name + ", " : std::string("failed (code ");
  std::string message = subject + " " + what + std::to_string(code) + ")";
  // A registry file the library refused to use says why.
  if (code == ERR_REGISTRY_ACCESS) {
    const std::string refusal = client::HiveRefusal();
    if (!refusal.empty())
      message += ": " + refusal;
  }
  throw Failure{kFailed, message, code, ""};
}

// Hands zero and positive results back unchanged, so a call can be wrapped in place and its count
// or position used directly.
int32_t Check(int32_t result, const std::string &subject) {
  if (result < 0)
    Fail(subject, result);
  return result;
}

void Refuse(const std::string &message) {
  throw Failure{kFailed, message, 0, ""};
}

static int exitStatus = kSuccess;

void SetExitStatus(int status) {
  exitStatus = status;
}

int ExitStatusOfRun() {
  return exitStatus;
}

static int failedStatus = kFailed;
static bool jsonLines = false;

void SetFailedStatus(int status) {
  failedStatus = status;
}

// Replaces kFailed alone: after SetFailedStatus(kUsage) a status of 1 becomes 2, while a usage
// error or a lost report keeps its own status.
Failure Ended(Failure failure) {
  if (failure.status == kFailed)
    failure.status = failedStatus;
  return failure;
}

void SetJsonLines() {
  jsonLines = true;
}

bool JsonLines() {
  return jsonLines;
}

void Usage(const std::string &message) {
  throw Failure{kUsage, message, 0, ""};
}

}  // namespace tool
