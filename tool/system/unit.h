// A command as one unit of the library: it does all it says or nothing.
// Natively one registry transaction, taken back when the command fails; on
// Windows the catalogue's mutex for the whole command, and a command that
// fails part-way undoes its own writes: the library's ChangeRun with its
// journal.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "frame/client.h"
#include "tool/output/failure.h"
#include "tool/regfile/regfile.h"

namespace tool {

// Starts the command's unit; fails (exit 1) with the registry's reason.
// Under Windows the change of a command that was stopped part-way is then
// taken back first, each such change told on standard error.
void BeginUnit(bool write);
// Ends it: what the command did is kept when keep is true (and the run is
// not a dry run); natively taken back otherwise. Fails when the commit does.
void EndUnit(bool keep);
// The run keeps nothing even when it succeeds: a dry run.
void KeepNothing();
// The run keeps what it did even when it fails: the restore.
void KeepWhatWasDone();
bool KeepsWhatWasDone();

// Takes back the changes of stopped commands (see BeginUnit): the recover
// command's work. Its report in JSON, each journal's; fails (exit 1) when
// one of them could not be taken back whole.
void Recover(bool json);

// Runs work with the command's change run; when it fails after its first
// write, takes back what it wrote: natively the unit does, on Windows the
// run's journal is. The failure's message then says whether anything was
// kept. When work succeeds, the journal keeps its steps for TakeBackRun.
void ChangesAllOrNothing(const std::function<void(client::ChangeRun &)> &work);
// Makes change in run: a store result; fails (exit 1) when what would take
// it back could not be recorded, before anything of it was made.
int32_t Make(client::ChangeRun &run, const regfile::Change &change);
// The same for a value set by a call of the library's (write).
int32_t Make(client::ChangeRun &run, const regfile::Change &change, const std::function<int32_t()> &write);
// Adds a member of catalogue with add, a call of the library's, in run
// (ChangeRun::Add): add's result; fails (exit 1) as Make does.
int32_t Add(client::ChangeRun &run, client::ChangeRun::Catalogue catalogue, uint32_t creator,
            const std::function<int32_t()> &add);

// After a command succeeded, when its output cannot be written: takes
// back what it did and adds to failure what was kept. Natively the unit
// is ended without keeping; on Windows the journal of its ChangeRuns is
// taken back. A change that cannot be taken back (the restore, a write of
// the library's outside a ChangeRun) stands: the failure's status is then
// kReportLost and its message says the change was kept. write tells
// whether the command could change the registry at all.
void TakeBackRun(Failure &failure, bool write);

}  // namespace tool
