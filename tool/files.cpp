// The whole desktop root at once: export to and import from .reg files, and
// the factory restore.
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>

#include "frame/client.h"
#include "include/velkor.h"
#include "store/store.h"
#include "tool/commands.h"
#include "tool/failure.h"
#include "tool/regfile.h"
#include "tool/restore.h"

namespace tool {
namespace {

void Export(const std::string &file) {
  // The whole root as one state of the hive.
  std::vector<client::KeyValues> tree;
  std::string failed;
  if (int32_t rc = client::ReadTree(&tree, &failed))
    Fail("key " + (failed.empty() ? std::string(regfile::kRootPath) : failed), rc);
  std::vector<regfile::Key> keys;
  for (client::KeyValues &key : tree)
    keys.push_back({std::move(key.section), std::move(key.values)});
  const std::string text = regfile::Write(keys);
  if (file.empty()) {
    std::cout << text << std::flush;
    return;
  }
  std::ofstream out(file, std::ios::binary);
  if (!(out << text) || !out.flush())
    Refuse("cannot write " + file);
}

// Applies one change of a file; a store result.
int32_t Apply(const regfile::Change &change) {
  switch (change.kind) {
    case regfile::Change::kCreateKey:
      return store::CreateRawSection(change.section);
    case regfile::Change::kDeleteKey:
      return store::DeleteKeyOrValue(change.section.empty() ? nullptr : change.section.c_str(), nullptr);
    case regfile::Change::kSetValue:
      return store::WriteRawValue(change.section, change.value);
    case regfile::Change::kDeleteValue:
      return store::DeleteRawValue(change.section, change.value.name);
  }
  return store::STORE_ERR_REGISTRY;
}

void Import(const std::string &file, bool dryRun) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    Refuse("cannot read " + file);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad())
    Refuse("cannot read " + file);
  std::vector<regfile::Change> changes;
  regfile::ParseError error;
  if (!regfile::Parse(bytes, &changes, &error))
    Refuse(file + ":" + std::to_string(error.line) + ": " + error.message + "; nothing was written");
  if (dryRun) {
    std::cout << file << ": " << changes.size() << " changes, nothing written (dry run)\n";
    return;
  }
  if (int32_t rc = store::BeginBatch())
    Fail("the registry", store::MapStoreResult(rc));
  for (const regfile::Change &change : changes) {
    if (int32_t rc = Apply(change)) {
      store::EndBatch(false);
      const std::string what =
          change.kind == regfile::Change::kSetValue || change.kind == regfile::Change::kDeleteValue
              ? "value " + change.value.name + " of key " + change.section
              : "key " + change.section;
      Fail(file + ":" + std::to_string(change.line) + ": " + what, store::MapStoreResult(rc));
    }
  }
  if (int32_t rc = store::EndBatch(true))
    Fail("the import of " + file, store::MapStoreResult(rc));
}

void Restore(const Context &context, bool repair) {
  std::vector<std::string> failures;
  if (!RunRestore(repair ? 0 : 1, &failures))
    Refuse("the factory restore is not available in this build");
  if (context.json) {
    Json list = Json::array();
    for (const std::string &failure : failures)
      list.push_back(JsonText(failure));
    PrintJson(Json{{"failures", list}});
  } else {
    for (const std::string &failure : failures)
      std::cout << failure << '\n';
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
  CLI::App *importing = app.add_subcommand("import", "A .reg file into the registry, checked whole first");
  importing->add_option("FILE", *file, "the file to read")->required();
  importing->add_flag("--dry-run", *flag, "check the file and write nothing");
  Bind(importing, chosen, [=] { Import(*file, *flag); });
  CLI::App *restore = app.add_subcommand("restore", "The factory restore; its report of calls that failed");
  restore->add_flag("--repair", *flag, "only add what is missing");
  Bind(restore, chosen, [=, &context] { Restore(context, *flag); });
}

}  // namespace tool
