/*
 * Runs a command's registry work as one unit of the client library and decides what stays of it,
 * with the state in variables that last for the whole run. BeginUnit comes first: it gathers the
 * recovery results that Recover later reports and lets EndUnit act once. Between the two,
 * ChangesAllOrNothing hands out change runs on the command's shared undo, and Make and Add stop
 * the work when a step was not recorded. TakeBackRun handles a command that had already succeeded,
 * choosing between the unit, the journal and keeping the change.
 */
#include "tool/system/unit.h"

#include "frame/client.h"
#include "include/velkor.h"
#include "tool/output/failure.h"
#include "tool/output/output.h"
#include "tool/output/streams.h"
#include "tool/system/os.h"

namespace tool {
namespace {

// Nothing clears it once set: EndUnit then asks the library to keep nothing, even when called with
// true.
bool dryRun = false;
bool keepDone = false;
bool unitEnded = false;
// Whether every write of the run was in a ChangesAllOrNothing body.
bool runCovered = false;
// A take-back of the journal failed: it stays for the next command.
bool journalLeft = false;
// What the recovery at the unit's start took back.
std::vector<client::Recovered> recovered;
bool recoveredWhole = true;

// complete is tested first, because such a journal belongs to a finished change with nothing to
// take back; only then does whole tell a full take-back from a partial one.
std::string RecoveredWords(const client::Recovered &done) {
  if (done.complete)
    return "a completed change's journal " + done.journal + " was removed";
  if (!done.whole)
    return "the change of a command that was stopped could not all be taken back (" +
           std::to_string(done.steps) + " steps were); its journal " + done.journal + " is kept";
  return "the change of a command that was stopped was taken back (" + std::to_string(done.steps) +
         (done.steps == 1 ? " step" : " steps") + ", journal " + done.journal + ")";
}

}  // namespace

void BeginUnit(bool write) {
  if (client::BeginCommand(write) == 0) {
    unitEnded = false;
    recoveredWhole = client::RecoverInterrupted(&recovered);
    // A journal that is both complete and whole is passed over in silence here; Recover still
    // lists it.
    for (const client::Recovered &done : recovered)
      if (!done.complete || !done.whole)
        ErrorLine("velkor: " + RecoveredWords(done));
    // Only a writing command stops here; a reading one goes on after the message. The unit is
    // ended before Refuse so that it is not left open.
    if (!recoveredWhole && write) {
      EndUnit(false);
      Refuse("an interrupted change could not be taken back: nothing was done (see velkor recover)");
    }
    return;
  }
  const std::string refusal = client::HiveRefusal();
  if (!refusal.empty())
    Refuse("the registry file is refused: " + refusal);
  const std::string file = client::HiveFile();
  if (!file.empty())
    Refuse("the registry " + file + " could not be opened");
  Refuse("the registry could not be had: another program holds it");
}

void EndUnit(bool keep) {
  if (unitEnded)
    return;
  // Set before the commit, so a second call does nothing even when the commit failed.
  unitEnded = true;
  // After a failed take-back Keep is left out, as the next command's recovery needs the journal.
  if (!journalLeft)
    client::CommandUndo().Keep();
  // A failing EndCommand matters only when something was to be kept: in a dry run, EndUnit(true)
  // passes false and ignores the result.
  if (client::EndCommand(keep && !dryRun) != 0 && keep && !dryRun)
    Refuse("the registry could not keep the changes: nothing was kept");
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

void Recover(bool json) {
  if (json) {
    Json report = Json::object();
    Json items = Json::array();
    for (const client::Recovered &done : recovered)
      items.push_back({{"journal", done.journal},
                       {"steps", done.steps},
                       {"taken-back", done.whole && !done.complete},
                       {"complete", done.complete}});
    report["recovered"] = items;
    PrintJson(report);
  } else if (recovered.empty()) {
    Out() << "nothing to recover\n";
  } else {
    for (const client::Recovered &done : recovered)
      Out() << RecoveredWords(done) << "\n";
  }
  // Comes after the report, so the journals are listed even when the command then fails.
  if (!recoveredWhole)
    Refuse("an interrupted change could not be taken back whole");
}

void ChangesAllOrNothing(const std::function<void(client::ChangeRun &)> &work) {
  client::ChangeUndo &undo = client::CommandUndo();
  // Only steps after this mark are taken back on failure; those of an earlier body in the same
  // command stay.
  const client::ChangeUndo::Mark mark = undo.Now();
  client::ChangeRun run(&undo);
  try {
    work(run);
    runCovered = true;
  } catch (Failure &failure) {
    // With no write begun, the failure goes on unchanged. Where the undo does not remember steps,
    // only the message is added here and the unit does the taking back. The failure is caught by
    // reference, so the bare throw carries the longer message.
    if (!undo.BegunSince(mark)) {
      throw;
    } else if (!undo.Remembers()) {
      failure.message += "; nothing was kept";
    } else if (undo.TakeBack(mark)) {
      failure.message += "; nothing was kept";
    } else {
      journalLeft = true;
      failure.message += "; it could not all be undone: part of it was kept";
    }
    throw;
  }
}

namespace {

// A result of run's; fails when what would take it back was not recorded.
int32_t Recorded(const client::ChangeRun &run, int32_t rc) {
  // Asked after the call, when the run knows whether its record succeeded. A store error in rc is
  // no failure here: the caller gets it as it is.
  if (!run.Unrecorded().empty())
    Refuse(run.Unrecorded() + ": nothing of the change was made");
  return rc;
}

}  // namespace

int32_t Make(client::ChangeRun &run, const regfile::Change &change) {
  return Make(run, change, {});
}

int32_t Add(client::ChangeRun &run, client::ChangeRun::Catalogue catalogue, uint32_t creator,
            const std::function<int32_t()> &add) {
  return Recorded(run, run.Add(catalogue, creator, add));
}

int32_t Make(client::ChangeRun &run, const regfile::Change &change, const std::function<int32_t()> &write) {
  // The kind is cast by number, so both Kind enums must keep the same values in the same order.
  const client::Change made{static_cast<client::Change::Kind>(change.kind), change.section, change.value};
  // An empty write, which the two-argument Make passes, lets the run make the change itself.
  return Recorded(run, write ? run.Make(made, write) : run.Make(made));
}

void TakeBackRun(Failure &failure, bool write) {
  if (!write || dryRun)
    return;
  if (UnitTakesBack()) {
    EndUnit(false);
    failure.message += "; nothing was kept";
  } else if (runCovered && !keepDone) {
    const bool journal = client::CommandUndo().TakeBack({});
    // Makes a later EndUnit leave the journal in place when the take-back failed.
    journalLeft = !journal;
    failure.message += journal ? "; nothing was kept" : "; it could not all be undone: part of it was kept";
  } else {
    // Ended before the status is changed: if this commit fails, its own failure is raised and
    // nothing claims the change was kept.
    EndUnit(true);
    failure.status = kReportLost;
    failure.message += "; the change was made and kept";
  }
}

}  // namespace tool
