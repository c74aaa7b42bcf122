// The whole desktop root at once: export to and import from .reg files, and
// the factory restore.
#include <memory>

#include "include/velkor.h"
#include "store/store.h"
#include "tool/commands.h"
#include "tool/disk.h"
#include "tool/failure.h"
#include "tool/limits.h"
#include "tool/regfile.h"
#include "tool/restore.h"
#include "tool/streams.h"
#include "tool/text.h"
#include "tool/transfer.h"
#include "tool/unit.h"

namespace tool {
namespace {

void Export(const std::string &file) {
  std::string text, problem;
  if (!regfile::Write(KeysAt(""), &text, &problem))
    Refuse("cannot export: " + Utf8(problem) + (file.empty() ? "" : "; no file was written"));
  if (file.empty())
    OutBytes(text);
  else
    WriteWholeFile(file, text);
}

// The change's key or value in messages.
std::string ChangeWords(const regfile::Change &change) {
  // Only the set and delete value kinds are described by value.name; for key changes the section
  // alone names the subject.
  return change.kind == regfile::Change::kSetValue || change.kind == regfile::Change::kDeleteValue
             ? "value " + Brief(Utf8(change.value.name)) + " of " + KeyWords(change.section)
             : KeyWords(change.section);
}

void Import(const std::string &file, bool dryRun) {
  const std::string bytes = ReadWholeFile(file);
  std::vector<regfile::Change> changes;
  regfile::ParseError error;
  if (!regfile::Parse(bytes, &changes, &error))
    Refuse(file + ":" + std::to_string(error.line) + ": " + Utf8(error.message) + "; nothing was written");
  // Every name within the registry's limits, before anything is written.
  for (const regfile::Change &change : changes) {
    std::string problem = KeyPathProblem(change.section);
    if (problem.empty() && change.kind != regfile::Change::kCreateKey &&
        change.kind != regfile::Change::kDeleteKey)
      problem = ValueNameProblem(change.value.name);
    if (!problem.empty())
      Refuse(file + ":" + std::to_string(change.line) + ": " + ChangeWords(change) + ": " + problem +
             "; nothing was written");
  }
  // Natively a dry run makes every change and takes them back; on Windows
  // it stops at the checks.
  if (dryRun && !UnitTakesBack()) {
    Out() << file << ": " << changes.size() << " changes, nothing written (dry run)\n";
    return;
  }
  if (dryRun)
    KeepNothing();
  AllOrNothing([&](Undo &undo) {
    for (const regfile::Change &change : changes) {
      if (UnitTakesBack())
        undo.Add([] { return true; });  // the unit takes it back; a write has begun
      else
        RememberUndo(change, &undo);
      if (int32_t rc = Apply(change))
        Fail(file + ":" + std::to_string(change.line) + ": " + ChangeWords(change),
             store::MapStoreResult(rc));
    }
  });
  if (dryRun)
    Out() << file << ": " << changes.size() << " changes, nothing written (dry run)\n";
}

void Restore(const Context &context, bool repair) {
  // The restore keeps what it could do and reports what it could not.
  KeepWhatWasDone();
  std::vector<std::string> failures;
  if (!RunRestore(repair ? 0 : 1, &failures))
    Refuse("the factory restore is not available in this build");
  if (context.json) {
    Json list = Json::array();
    for (const std::string &failure : failures)
      list.push_back(Utf8(failure));
    PrintJson(Json{{"failures", list}});
  } else {
    for (const std::string &failure : failures)
      Out() << Utf8(failure) << '\n';
  }
  if (!failures.empty())
    Refuse("the factory restore: " + std::to_string(failures.size()) + " calls failed");
}

}  // namespace

void AddFileCommands(CLI::App &app, const Context &context, Action *chosen) {
  auto file = std::make_shared<std::string>();
  auto flag = std::make_shared<bool>(false);
  CLI::App *exporting = app.add_subcommand("export", "The whole desktop root as a .reg file (REGEDIT4)");
  exporting->add_option("FILE", *file, "the file to write; standard output without it");
  Bind(exporting, chosen, [=] { Export(*file); });
  CLI::App *importing = app.add_subcommand("import", "A .reg file into the registry, all of it or nothing");
  importing->add_option("FILE", *file, "the file to read")->required();
  importing->add_flag("--dry-run", *flag, "make every change and keep none of them");
  Bind(importing, chosen, [=] { Import(*file, *flag); });
  CLI::App *restore = app.add_subcommand("restore", "The factory restore; its report of calls that failed");
  restore->add_flag("--repair", *flag, "only add what is missing");
  Bind(restore, chosen, [=, &context] { Restore(context, *flag); });
}

}  // namespace tool
