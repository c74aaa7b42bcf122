// velkor watch: each change below a key as it happens, and the catalogue
// entries it makes appear or go. It waits for the registry to say that
// something changed (natively the database's change counter, on Windows a
// change notification on the key) and only then reads the key's subtree
// again, comparing it with what it read before.
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <set>

#include "frame/client.h"
#include "include/velkor.h"
#include "tool/commands/commands.h"
#include "tool/commands/keys.h"
#include "tool/commands/watch.h"
#include "tool/output/failure.h"
#include "tool/output/streams.h"
#include "tool/output/text.h"
#include "tool/regfile/transfer.h"
#include "tool/system/unit.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <signal.h>
#endif

namespace tool {
namespace {

std::atomic<bool> interrupted{false};

#ifdef _WIN32
BOOL WINAPI OnControl(DWORD) {
  interrupted = true;
  return TRUE;
}

void CatchInterrupt() {
  SetConsoleCtrlHandler(OnControl, TRUE);
}

#else
extern "C" void OnSignal(int) {
  interrupted = true;
}

void CatchInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

#endif

// The subtree below a key: each key's values by name, its bytes with
// their type.
using Values = std::map<std::string, client::RawValue>;
using Tree = std::map<std::string, Values>;

// The catalogue entries, as "conduit abcd".
using Entries = std::set<std::pair<std::string, std::string>>;

struct Snapshot {
  std::vector<std::string> order;  // keys in the registry's order
  Tree tree;
  Entries entries;
};

std::string CreatorWord(const char *text) {
  return Utf8(std::string(text, strnlen(text, 4)));
}

template <class Count, class List>
void AddCreators(Entries *entries, const char *noun, Count count, List list) {
  int32_t n = count();
  if (n <= 0)
    return;
  std::vector<CreatorListRecord> records(static_cast<size_t>(n));
  if (list(records.data(), &n) != 0)
    return;
  for (int32_t i = 0; i < n && i < static_cast<int32_t>(records.size()); ++i)
    entries->insert({noun, CreatorWord(records[i].creatorText)});
}

Entries CatalogueEntries() {
  Entries entries;
  AddCreators(
      &entries, "conduit", [] { return VkGetConduitCount(); },
      [](CreatorListRecord *l, int32_t *n) { return VkGetCreatorIDList(l, n); });
  AddCreators(
      &entries, "UI module", [] { return UiGetCount(); },
      [](CreatorListRecord *l, int32_t *n) { return UiGetCreatorIDList(l, n); });
  std::vector<client::InstallConduitRow> installs;
  if (client::ListInstallConduits(&installs) == 0)
    for (const client::InstallConduitRow &row : installs)
      entries.insert({"install conduit", std::to_string(row.id)});
  std::vector<client::NotifierRow> notifiers;
  if (client::ListNotifiers(&notifiers) == 0)
    for (const client::NotifierRow &row : notifiers)
      entries.insert({"notifier", Utf8(row.module)});
  return entries;
}

Snapshot Read(const std::string &section) {
  BeginUnit(false);
  Snapshot snapshot;
  try {
    for (regfile::Key &key : KeysAt(section)) {
      Values &values = snapshot.tree[key.section];
      snapshot.order.push_back(key.section);
      for (client::RawValue &value : key.values)
        values[value.name] = std::move(value);
    }
    snapshot.entries = CatalogueEntries();
  } catch (...) {
    EndUnit(true);
    throw;
  }
  EndUnit(true);
  return snapshot;
}

bool Same(const Tree &a, const Tree &b) {
  auto sameValue = [](const std::pair<const std::string, client::RawValue> &x,
                      const std::pair<const std::string, client::RawValue> &y) {
    return x.first == y.first && x.second.type == y.second.type && x.second.data == y.second.data;
  };
  auto sameKey = [&](const Tree::value_type &x, const Tree::value_type &y) {
    return x.first == y.first && x.second.size() == y.second.size() &&
           std::equal(x.second.begin(), x.second.end(), y.second.begin(), sameValue);
  };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameKey);
}

std::string KeyText(const std::string &section) {
  return section.empty() ? std::string("\\") : Utf8(section);
}

std::string NameText(const std::string &name) {
  return name.empty() ? std::string("@") : Utf8(name);
}

void Print(const Context &context, const Json &change, const std::string &line) {
  if (context.json)
    Out() << change.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  else
    Out() << line << '\n';
}

void ValueSet(const Context &context, const std::string &section, const client::RawValue &value) {
  const Json typed = ValueJson(value);
  Print(context,
        {{"change", "value-set"},
         {"key", KeyText(section)},
         {"name", NameText(value.name)},
         {"type", typed["type"]},
         {"data", typed["data"]}},
        "value set " + KeyText(section) + ": " + NameText(value.name) + " = " + TypeName(value.type) + " " +
            ValueText(value));
}

void Compare(const Context &context, const Snapshot &before, const Snapshot &after) {
  for (const std::string &section : before.order)
    if (!after.tree.count(section))
      Print(context, {{"change", "key-removed"}, {"key", KeyText(section)}},
            "key removed " + KeyText(section));
  for (const std::string &section : after.order) {
    const Values &now = after.tree.at(section);
    auto old = before.tree.find(section);
    if (old == before.tree.end()) {
      Print(context, {{"change", "key-added"}, {"key", KeyText(section)}}, "key added " + KeyText(section));
      for (const auto &[name, value] : now)
        ValueSet(context, section, value);
      continue;
    }
    for (const auto &[name, value] : old->second)
      if (!now.count(name))
        Print(context, {{"change", "value-deleted"}, {"key", KeyText(section)}, {"name", NameText(name)}},
              "value deleted " + KeyText(section) + ": " + NameText(name));
    for (const auto &[name, value] : now) {
      auto was = old->second.find(name);
      if (was == old->second.end() || was->second.type != value.type || was->second.data != value.data)
        ValueSet(context, section, value);
    }
  }
  for (const auto &entry : before.entries)
    if (!after.entries.count(entry))
      Print(context, {{"change", "entry-goes"}, {"catalogue", entry.first}, {"entry", entry.second}},
            entry.first + " " + entry.second + " goes");
  for (const auto &entry : after.entries)
    if (!before.entries.count(entry))
      Print(context, {{"change", "entry-appears"}, {"catalogue", entry.first}, {"entry", entry.second}},
            entry.first + " " + entry.second + " appears");
  FlushOutput();
}

void Watch(const Context &context, const std::string &key) {
  const std::string section = KeyArgument(key, true);
  CatchInterrupt();
  // Each reading is a unit of its own, so that the others' changes are seen.
  EndUnit(true);
  try {
    client::ChangeWait signal(section);
    if (const std::string problem = signal.Arm(); !problem.empty())
      Refuse(problem);
    // Without a file (deleted, not yet made again) the tree is empty: reading
    // would make one.
    Snapshot last = signal.Present() ? Read(section) : Snapshot{};
    while (!interrupted) {
      if (!signal.Wait())
        continue;
      if (const std::string problem = signal.Arm(); !problem.empty())
        Refuse(problem);
      Snapshot now = signal.Present() ? Read(section) : Snapshot{};
      // Entries that came or went by a change elsewhere are not this key's.
      if (!Same(now.tree, last.tree))
        Compare(context, last, now);
      last = std::move(now);
    }
  } catch (...) {
    BeginUnit(false);  // the unit the command ends
    throw;
  }
  BeginUnit(false);
}

}  // namespace

void AddWatchCommand(CLI::App &app, const Context &context, Action *chosen) {
  CLI::App *watch = app.add_subcommand(
      "watch",
      "Each change below KEY as it happens, and the catalogue entries it makes appear or go, until "
      "interrupted");
  auto key = std::make_shared<std::string>();
  watch->add_option("KEY", *key, "a key below the desktop root; \\ or none is the root");
  Bind(watch, chosen, [=, &context] { Watch(context, *key); });
}

}  // namespace tool
