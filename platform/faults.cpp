// Planned faults for tests: per operation, which calls fail and how.
#include "faults.h"

#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

namespace faults {
namespace {

// Keeps one operation's running call count and its single planned fault; planning again replaces
// the fault but leaves the count.
struct Plan {
  int calls = 0;
  int failAt = 0;       // 0: no fault planned
  bool onward = false;  // every call from failAt on fails
  long error = 0;
};

Plan plans[static_cast<int>(Op::kCount)];

struct PathFault {
  Op op;
  std::string path;
  long error;
};

std::vector<PathFault> &PathFaults() {
  // Allocated once and never freed, so the list stays usable while other static objects are
  // destroyed.
  static auto *faults = new std::vector<PathFault>();
  return *faults;
}

bool SamePath(const std::string &a, const char *b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  // Both must end together, so a path that is only the beginning of the other does not match.
  return i == a.size() && !b[i];
}

std::string &PlantedName() {
  static auto *name = new std::string();
  return *name;
}
bool planted = false;
int plansMade = 0;

// The calls Op::Any counts: a unit's end is planned on its own.
bool IsRegistryOp(Op op) {
  // Relies on the order of Op: registry operations must stay between Any and CallEnd, and memory
  // operations after it.
  return op > Op::Any && op < Op::CallEnd;
}

long Step(Plan &plan) {
  ++plan.calls;
  if (plan.failAt == 0)
    return 0;
  if (plan.calls == plan.failAt || (plan.onward && plan.calls > plan.failAt))
    return plan.error;
  return 0;
}

void Plant(Op op, int nth, long error, bool onward) {
  Plan &plan = plans[static_cast<int>(op)];
  // Calls already made are added in: after 2 calls, nth 3 gives failAt 5, so two more pass and the
  // third fails. An nth of 0 or less removes the plan.
  plan.failAt = nth > 0 ? plan.calls + nth : 0;
  plan.onward = onward;
  plan.error = error;
}

}  // namespace

void FailNth(Op op, int nth, long error) {
  ++plansMade;
  Plant(op, nth, error, false);
}

void FailFrom(Op op, int nth, long error) {
  ++plansMade;
  Plant(op, nth, error, true);
}

void FailPath(Op op, const char *path, long error) {
  ++plansMade;
  PathFaults().push_back({op, path ? path : "", error});
}

void Reset() {
  ++plansMade;
  // Open keys and their paths are kept, since keys may stay open across a Reset.
  for (Plan &plan : plans)
    plan = Plan{};
  PathFaults().clear();
  PlantModuleFileName(nullptr);
}

int PlansMade() {
  return plansMade;
}

void PlantModuleFileName(const char *path) {
  // The flag tells an empty planted name from none at all.
  planted = path != nullptr;
  PlantedName() = path ? path : "";
}

const char *PlantedModuleFileName() {
  return planted ? PlantedName().c_str() : nullptr;
}

int Calls(Op op) {
  return plans[static_cast<int>(op)].calls;
}

long Check(Op op) {
  // Both counters advance before either fault is returned, so neither count misses a call; the
  // operation's own error wins over Any's.
  long anyFault = IsRegistryOp(op) ? Step(plans[static_cast<int>(Op::Any)]) : 0;
  long ownFault = Step(plans[static_cast<int>(op)]);
  if (ownFault)
    return ownFault;
  if (anyFault)
    return anyFault;
  return 0;
}

namespace {

int openKeys = 0;
int keysClosed = 0;

// The path of each open key, relative to a key opened from the hive.
std::unordered_map<const void *, std::string> &KeyPaths() {
  static auto *paths = new std::unordered_map<const void *, std::string>();
  return *paths;
}

// The path of parent\path.
std::string KeyPath(const void *parent, const char *path) {
  std::string resolved;
  if (parent) {
    auto found = KeyPaths().find(parent);
    // An unrecorded parent adds nothing, leaving the path argument alone.
    if (found != KeyPaths().end())
      resolved = found->second;
  }
  if (path && *path) {
    if (!resolved.empty())
      resolved += '\\';
    resolved += path;
  }
  return resolved;
}

}  // namespace

long Check(Op op, const void *parent, const char *path) {
  // Runs first so that the call is counted even when a path fault then fails it.
  if (long fault = Check(op))
    return fault;
  if (PathFaults().empty())
    return 0;
  const std::string resolved = KeyPath(parent, path);
  for (const PathFault &fault : PathFaults())
    if (fault.op == op && SamePath(fault.path, resolved.c_str()))
      return fault.error;
  return 0;
}

int OpenKeys() {
  return openKeys;
}

int KeysClosed() {
  return keysClosed;
}

long CountKeyOpened(long result, const void *parent, const char *path, const void *key) {
  if (result == 0) {
    ++openKeys;
    // A key opened without a parent gets an empty path, so "A" below it is "A", and "B" below that
    // is "A\B".
    KeyPaths()[key] = parent ? KeyPath(parent, path) : std::string();
  }
  return result;
}

long CountKeyClosed(long result, const void *key) {
  if (result == 0) {
    --openKeys;
    ++keysClosed;
    KeyPaths().erase(key);
  }
  return result;
}

}  // namespace faults
