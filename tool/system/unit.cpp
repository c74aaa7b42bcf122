#include "tool/system/unit.h"

#include "frame/client.h"
#include "include/velkor.h"
#include "platform/hive.h"
#include "tool/output/failure.h"

namespace tool {
namespace {

bool dryRun = false;
bool keepDone = false;
bool unitEnded = false;
// What the run's successful AllOrNothing bodies would need to be taken
// back, and whether every write of the run was in one.
Undo runUndo;
bool runCovered = false;

}  // namespace

void BeginUnit(bool write) {
  if (client::BeginCommand(write ? client::CallAccess::kWrite : client::CallAccess::kRead) == 0) {
    unitEnded = false;
    return;
  }
  const std::string refusal = plat::HiveRefusal();
  if (!refusal.empty())
    Refuse("the registry file is refused: " + refusal);
  const std::string file = plat::HiveFile();
  if (!file.empty())
    Refuse("the registry " + file + " could not be opened");
  Refuse("the registry could not be had: another program holds it");
}

void EndUnit(bool keep) {
  if (unitEnded)
    return;
  unitEnded = true;
  if (client::EndCommand(keep && !dryRun) != 0 && keep && !dryRun)
    Refuse("the registry could not keep the changes: nothing was kept");
}

bool UnitTakesBack() {
#ifdef _WIN32
  return false;
#else
  return true;
#endif
}

void KeepNothing() {
  dryRun = true;
}

void KeepWhatWasDone() {
  keepDone = true;
}

bool KeepsWhatWasDone() {
  return keepDone;
}

bool Undo::Run() {
  bool all = true;
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it)
    all = (*it)() && all;
  steps_.clear();
  return all;
}

void AllOrNothing(const std::function<void(Undo &)> &work) {
  Undo undo;
  try {
    work(undo);
    undo.MoveTo(runUndo);
    runCovered = true;
  } catch (Failure &failure) {
    if (undo.Empty()) {
      throw;
    } else if (UnitTakesBack()) {
      failure.message += "; nothing was kept";
    } else if (undo.Run()) {
      failure.message += "; nothing was kept";
    } else {
      failure.message += "; it could not all be undone: part of it was kept";
    }
    throw;
  }
}

void TakeBackRun(Failure &failure, bool write) {
  if (!write || dryRun)
    return;
  if (UnitTakesBack()) {
    EndUnit(false);
    failure.message += "; nothing was kept";
  } else if (runCovered && !keepDone) {
    failure.message +=
        runUndo.Run() ? "; nothing was kept" : "; it could not all be undone: part of it was kept";
  } else {
    EndUnit(true);
    failure.status = kReportLost;
    failure.message += "; the change was made and kept";
  }
}

}  // namespace tool
