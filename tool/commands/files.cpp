// The whole desktop root at once: export to and import from .reg files, and
// the factory restore.
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "frame/client.h"
#include "include/velkor.h"
#include "tool/commands/commands.h"
#include "tool/commands/keys.h"
#include "tool/commands/restore.h"
#include "tool/output/failure.h"
#include "tool/output/progress.h"
#include "tool/output/streams.h"
#include "tool/output/text.h"
#include "tool/regfile/limits.h"
#include "tool/regfile/regfile.h"
#include "tool/regfile/transfer.h"
#include "tool/system/disk.h"
#include "tool/system/unit.h"

namespace tool {
namespace {

// A FILE without an extension that names a key below the desktop root is
// a KEY given first (as reg.exe takes them): refused, not written over by
// the whole root. "./NAME" names such a file.
void CheckNotAKey(const std::string &file) {
  const size_t base = file.find_last_of("/\\");
  const std::string last = base == std::string::npos ? file : file.substr(base + 1);
  if (file.empty() || file == "-" || last.find('.') != std::string::npos || base != std::string::npos ||
      KeyPathProblem(file).size())
    return;
  std::string section;
  try {
    section = Ansi(file, "FILE");
  } catch (const Failure &) {
    return;  // no key can have the name
  }
  bool exists = false;
  if (client::KeyExists(section, &exists) != 0 || !exists)
    return;
  Usage("FILE " + Brief(file) + " names a key: export takes FILE, then KEY (velkor export " + file + ".reg " +
        file + "; - for standard output; ./" + file + " for a file of that name)");
}

void Export(const std::string &file, const std::string &key) {
  CheckNotAKey(file);
  const std::string section = KeyArgument(key, true);
  Progress progress("exporting", 0);
  const bool toOutput = file.empty() || file == "-";
  // The file is written as the keys are read, a piece at a time: what is
  // held is one key and the path to it.
  std::unique_ptr<FileSink> sink;
  std::string text, problem;
  regfile::WriteHeader(&text);
  constexpr size_t kPiece = 1 << 16;
  auto flush = [&] {
    if (!sink)
      sink = std::make_unique<FileSink>(file);
    sink->Append(text);
    text.clear();
  };
  const bool found = ForEachKey(
      section,
      [&](const regfile::Key &read) {
        if (!regfile::WriteKey(read, &text, &problem))
          Refuse("cannot export: " + Utf8(problem) + (toOutput ? "" : "; no file was written"));
        if (text.size() >= kPiece) {
          if (toOutput) {
            OutBytes(text);
            FlushOutput();
            text.clear();
          } else {
            flush();
          }
        }
      },
      progress.Hook());
  progress.Done();
  if (!found && !section.empty())
    Fail(KeyWords(section), ERR_NOT_FOUND);
  if (toOutput) {
    OutBytes(text);
    return;
  }
  flush();
  sink->Commit();
}

// The change's key or value in messages.
std::string ChangeWords(const regfile::Change &change) {
  return change.kind == regfile::Change::kSetValue || change.kind == regfile::Change::kDeleteValue
             ? "value " + Brief(Utf8(change.value.name)) + " of " + KeyWords(change.section)
             : KeyWords(change.section);
}

// What an import did, or a dry run would do, counted as its file is read.
struct Tally {
  size_t keys = 0, values = 0, deletedKeys = 0, deletedValues = 0, changes = 0;
  void Add(const regfile::Change &change) {
    ++changes;
    keys += change.kind == regfile::Change::kCreateKey;
    values += change.kind == regfile::Change::kSetValue;
    deletedKeys += change.kind == regfile::Change::kDeleteKey;
    deletedValues += change.kind == regfile::Change::kDeleteValue;
  }
};

Json Summary(const std::string &file, const Tally &tally, bool dryRun) {
  return Json{{"file", file == "-" ? std::string("-") : file},
              {"dryRun", dryRun},
              {"keys", tally.keys},
              {"values", tally.values},
              {"deletedKeys", tally.deletedKeys},
              {"deletedValues", tally.deletedValues}};
}

std::string Count(size_t n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void PrintSummary(const Context &context, const Json &summary) {
  if (context.json) {
    PrintJson(summary);
    return;
  }
  const bool dryRun = summary["dryRun"];
  std::string line = summary["file"].get<std::string>() + ": " + Count(summary["keys"], "key", "keys") +
                     ", " + Count(summary["values"], "value", "values") + (dryRun ? " to write" : " written");
  if (summary["deletedKeys"] > 0 || summary["deletedValues"] > 0)
    line += ", " + Count(summary["deletedKeys"], "key", "keys") + ", " +
            Count(summary["deletedValues"], "value", "values") + (dryRun ? " to delete" : " deleted");
  Out() << line << (dryRun ? " (dry run: nothing was kept)" : "") << '\n';
}

// What a dry run lists: each change the file makes to the registry as it
// stands when the change comes, as text and as JSON. A change that finds
// what it asks for already there is no change.
class DryRunList {
 public:
  // overlay: the changes are not made (on Windows), so the list keeps what
  // they would have made and reads it before the registry.
  DryRunList(const Context &context, bool overlay) : context_(context), overlay_(overlay) {}
  void Before(const regfile::Change &change) {
    List(change);
    if (overlay_)
      Apply(change);
  }
  const Json &Items() const { return items_; }

 private:
  void List(const regfile::Change &change) {
    const std::string key = change.section.empty() ? std::string("\\") : Utf8(change.section);
    const std::string name = change.value.name.empty() ? std::string("@") : Utf8(change.value.name);
    switch (change.kind) {
      case regfile::Change::kCreateKey:
        if (!Exists(change.section))
          Add({{"change", "add-key"}, {"key", key}}, "add key " + key);
        break;
      case regfile::Change::kDeleteKey:
        if (Exists(change.section))
          Add({{"change", "delete-key"}, {"key", key}}, "delete key " + key);
        break;
      case regfile::Change::kSetValue: {
        client::RawValue old;
        const bool found = Read(change, &old);
        if (found && old.type == change.value.type && old.data == change.value.data)
          break;
        const Json typed = ValueJson(change.value);
        Json item{{"change", found ? "change-value" : "add-value"},
                  {"key", key},
                  {"name", name},
                  {"type", typed["type"]},
                  {"data", typed["data"]}};
        std::string line = std::string(found ? "change" : "add") + " value " + key + ": " + name + " = " +
                           TypeName(change.value.type) + " " + ValueText(change.value);
        if (found) {
          item["was"] = ValueJson(old);
          line += " (was " + TypeName(old.type) + " " + ValueText(old) + ")";
        }
        Add(item, line);
        break;
      }
      case regfile::Change::kDeleteValue: {
        client::RawValue old;
        if (Read(change, &old))
          Add({{"change", "delete-value"}, {"key", key}, {"name", name}},
              "delete value " + key + ": " + name);
        break;
      }
    }
  }
  static bool AtOrBelow(const std::string &section, const std::string &top) {
    return top.empty() || section == top ||
           (section.size() > top.size() && section[top.size()] == '\\' &&
            section.compare(0, top.size(), top) == 0);
  }
  void Made(std::string section) {
    for (;;) {
      made_.insert(section);
      const size_t cut = section.rfind('\\');
      if (section.empty() || cut == std::string::npos)
        break;
      section.resize(cut);
    }
    made_.insert("");
  }
  void Apply(const regfile::Change &change) {
    switch (change.kind) {
      case regfile::Change::kCreateKey:
        Made(change.section);
        break;
      case regfile::Change::kSetValue:
        Made(change.section);
        values_[{change.section, change.value.name}] = {true, change.value};
        break;
      case regfile::Change::kDeleteValue:
        values_[{change.section, change.value.name}] = {false, {}};
        break;
      case regfile::Change::kDeleteKey:
        for (auto it = made_.begin(); it != made_.end();)
          it = AtOrBelow(*it, change.section) ? made_.erase(it) : std::next(it);
        for (auto it = values_.begin(); it != values_.end();)
          it = AtOrBelow(it->first.first, change.section) ? values_.erase(it) : std::next(it);
        deleted_.push_back(change.section);
        break;
    }
  }
  bool Exists(const std::string &section) {
    if (made_.count(section))
      return true;
    for (const std::string &top : deleted_)
      if (AtOrBelow(section, top))
        return false;
    bool exists = false;
    if (int32_t rc = client::KeyExists(section, &exists))
      Fail(KeyWords(section), rc);
    return exists;
  }
  bool Read(const regfile::Change &change, client::RawValue *old) {
    auto kept = values_.find({change.section, change.value.name});
    if (kept != values_.end()) {
      *old = kept->second.second;
      return kept->second.first;
    }
    if (!Exists(change.section))
      return false;
    bool found = false;
    if (int32_t rc = client::ReadValue(change.section, change.value.name, old, &found))
      Fail(ChangeWords(change), rc);
    return found;
  }
  void Add(Json item, const std::string &line) {
    if (context_.json)
      items_.push_back(std::move(item));
    else
      Out() << line << '\n';
  }
  const Context &context_;
  bool overlay_;
  Json items_ = Json::array();
  std::set<std::string> made_;
  std::vector<std::string> deleted_;
  std::map<std::pair<std::string, std::string>, std::pair<bool, client::RawValue>> values_;
};

// Reads the whole file, handing each change to take as it is read: one
// change is held, not the file. Fails at the first fault. The next read
// starts at the file's start again.
void ReadChanges(InputFile &input, const std::string &file,
                 const std::function<void(const regfile::Change &)> &take) {
  regfile::ParseError error;
  const regfile::ReadBytes read = [&](char *buffer, size_t size) { return input.Read(buffer, size); };
  if (!regfile::Parse(
          read, [&](regfile::Change &&change) { take(change); }, &error))
    Refuse(file + ":" + std::to_string(error.line) + ": " + Utf8(error.message) + "; nothing was written");
  input.Rewind();
}

// Fails unless the change's names are within the registry's limits.
void CheckNames(const std::string &file, const regfile::Change &change) {
  std::string problem = KeyPathProblem(change.section);
  if (problem.empty() && change.kind != regfile::Change::kCreateKey &&
      change.kind != regfile::Change::kDeleteKey)
    problem = ValueNameProblem(change.value.name);
  if (!problem.empty())
    Refuse(file + ":" + std::to_string(change.line) + ": " + ChangeWords(change) + ": " + problem +
           "; nothing was written");
}

void Import(const Context &context, const std::string &file, bool dryRun) {
  InputFile input(file);
  // The whole file is read once before anything is written: its syntax, and
  // every name within the registry's limits. The changes are made as it is
  // read again (checked again: the file may have changed in between).
  Tally tally;
  ReadChanges(input, file, [&](const regfile::Change &change) {
    CheckNames(file, change);
    tally.Add(change);
  });
  // Natively a dry run makes every change and takes them back; on Windows
  // it stops at the checks.
  DryRunList listed(context, !UnitTakesBack());
  if (dryRun && !UnitTakesBack()) {
    KeepNothing();  // a report that cannot be written took nothing back
    ReadChanges(input, file, [&](const regfile::Change &change) { listed.Before(change); });
    Json summary = Summary(file, tally, true);
    summary["changes"] = listed.Items();
    PrintSummary(context, summary);
    return;
  }
  if (dryRun)
    KeepNothing();
  Progress progress("importing", tally.changes);
  ChangesAllOrNothing([&](client::ChangeRun &run) {
    ReadChanges(input, file, [&](const regfile::Change &change) {
      CheckNames(file, change);
      progress.Step();
      if (dryRun)
        listed.Before(change);
      if (int32_t rc = Make(run, change))
        Fail(file + ":" + std::to_string(change.line) + ": " + ChangeWords(change), rc);
    });
  });
  progress.Done();
  Json summary = Summary(file, tally, dryRun);
  if (dryRun)
    summary["changes"] = listed.Items();
  PrintSummary(context, summary);
}

void Restore(const Context &context, bool repair) {
  // The restore keeps what it could do and reports what it could not.
  KeepWhatWasDone();
  std::vector<std::string> failures;
  if (!RunRestore(repair ? 0 : 1, &failures))
    Refuse("the factory restore is not available in this build");
  Json list = Json::array();
  for (const std::string &failure : failures)
    list.push_back(Utf8(failure));
  if (!context.json)
    for (const std::string &failure : failures)
      Out() << Utf8(failure) << '\n';
  if (!failures.empty())
    throw Failure{kFailed, "the factory restore: " + std::to_string(failures.size()) + " calls failed", 0,
                  Json{{"failures", list}}.dump()};
  if (context.json)
    PrintJson(Json{{"failures", list}});
}

}  // namespace

void AddFileCommands(CLI::App &app, const Context &context, Action *chosen) {
  auto file = std::make_shared<std::string>();
  auto flag = std::make_shared<bool>(false);
  CLI::App *exporting =
      app.add_subcommand("export", "The desktop root, or one key below it, as a .reg file (REGEDIT4)");
  auto key = std::make_shared<std::string>();
  exporting->add_option("FILE", *file, "the file to write; - or none is standard output");
  exporting->add_option("KEY", *key, "only this key and what is below it");
  Bind(exporting, chosen, [=] { Export(*file, *key); });
  CLI::App *importing = app.add_subcommand("import", "A .reg file into the registry, all of it or nothing");
  importing->add_option("FILE", *file, "the file to read; - is standard input")->required();
  importing->add_flag("--dry-run", *flag, "make every change and keep none of them");
  Bind(importing, chosen, [=, &context] { Import(context, *file, *flag); });
  CLI::App *restore = app.add_subcommand("restore", "The factory restore; its report of calls that failed");
  restore->add_flag("--repair", *flag, "only add what is missing");
  Bind(restore, chosen, [=, &context] { Restore(context, *flag); });
}

}  // namespace tool
