// velkor check: what the catalogues pass over or get wrong, read from the
// whole desktop root in one unit, and the repairs that lose nothing a
// caller can see.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "base/value_types.h"
#include "frame/client.h"
#include "include/velkor.h"
#include "tool/commands/check.h"
#include "tool/commands/commands.h"
#include "tool/output/failure.h"
#include "tool/output/progress.h"
#include "tool/output/streams.h"
#include "tool/output/text.h"
#include "tool/regfile/limits.h"
#include "tool/regfile/transfer.h"
#include "tool/system/disk.h"
#include "tool/system/unit.h"

namespace tool {
namespace {

// Both the catalogue scans and the notifier list test size() >= kTableSize before adding, so the
// 100th entry still fits and the 101st is reported.
constexpr size_t kTableSize = 100;       // entries of a catalogue's table
// Compared with >=, so 255 characters still fit an entry and 256 do not.
constexpr size_t kEntryPathChars = 256;  // a path an entry cannot hold
// Compared with >, unlike the entry limit: a path of 260 is still walked and one of 261 ends the
// walk.
constexpr size_t kWalkPathChars = 260;   // a path the walk cannot form
constexpr char kInstallPrefix[] = "Zentrel Manager\\InstallConduit";

// Built by position in the Add calls, so the order of the fields counts. key and value keep the
// registry's own bytes because Repair hands them back to it; Shown converts them only for output.
struct Finding {
  std::string kind;   // a word for scripts: "beyond-table", ...
  std::string key;    // the registry's text
  std::string value;  // the value's name, when a value is meant
  // Tells a finding about the nameless value, whose name is empty too, from one about the key
  // itself.
  bool valueMeant = false;
  std::string message;  // what a caller sees, UTF-8
  // The repair that loses nothing a caller sees, when there is one.
  enum Repair { kNone, kDeleteValue, kDeleteKey } repair = kNone;
};

// path is relative to the root and empty for the root itself. A path over kWalkPathChars is
// recorded without values or subkeys, because ReadTree does not read it.
struct KeyData {
  std::string path;
  std::vector<client::RawValue> values;
  bool hasSubkeys = false;
};

// Folds ASCII letters only; any other byte must match exactly.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsNoCase(const std::string &text, const std::string &prefix) {
  if (text.size() < prefix.size())
    return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != Lower(prefix[i]))
      return false;
  return true;
}

bool EqualNoCase(const std::string &a, const std::string &b) {
  return a.size() == b.size() && StartsNoCase(a, b);
}

bool ContainsNoCase(const std::string &text, const std::string &part) {
  // Adding on the left avoids text.size() - part.size(), which would wrap around when part is the
  // longer one.
  for (size_t i = 0; i + part.size() <= text.size(); ++i)
    if (StartsNoCase(text.substr(i), part))
      return true;
  return false;
}

// A key's name is its prefix and decimal digits, directly below where
// numbered keys live.
bool IsNumbered(const std::string &path, const std::string &prefix) {
  // The bare prefix is no numbered key. A backslash counts as a non-digit, so Component12 passes
  // while Component12\Sub does not.
  if (!StartsNoCase(path, prefix) || path.size() == prefix.size())
    return false;
  return path.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

std::string Shown(const std::string &ansi) {
  return Utf8(ansi);
}

// Every key below the root, each before its subkeys, in the registry's
// order: the order of the catalogues' walk.
void ReadTree(const std::string &section, std::vector<KeyData> *keys, Progress *progress) {
  KeyData key{section, {}, false};
  // A path longer than the registry's calls take is where the walk ends;
  // what is below it cannot be read by path either.
  if (Characters(section) > kWalkPathChars) {
    // Recorded all the same: Checker::Run needs the key at its place in the list to find where the
    // scans stop.
    keys->push_back(std::move(key));
    return;
  }
  std::vector<std::string> subkeys;
  if (int32_t rc = client::ReadKey(section, &subkeys, &key.values))
    Fail(KeyWords(section), rc);
  // Kept for Scan, which offers to delete a key only when it has neither values nor subkeys.
  key.hasSubkeys = !subkeys.empty();
  keys->push_back(std::move(key));
  progress->Step();
  // Names directly below the root get no leading backslash, so that their paths can match prefixes
  // such as Component.
  for (const std::string &name : subkeys)
    ReadTree(section.empty() ? name : section + "\\" + name, keys, progress);
}

// The result points into key.values and holds only while that vector is left alone; null when no
// value has the name.
const client::RawValue *FindValue(const KeyData &key, const std::string &name) {
  for (const client::RawValue &value : key.values)
    if (EqualNoCase(value.name, name))
      return &value;
  return nullptr;
}

// A catalogue of numbered keys as its scan builds it.
struct Catalogue {
  std::string noun;        // "conduit"
  std::string prefix;      // of the key path
  std::string idValue;     // "Creator"
  std::string numberedAt;  // the numbered keys' prefix, as installs name them
  struct Entry {
    uint32_t id;
    std::string key;
  };
  // Kept between passes, so conduits from Component and Application keys share one set of ids and
  // one limit of 100.
  std::vector<Entry> entries;
};

// Reads the id as four characters, highest byte first: 0x6D61696C gives mail. A single byte
// outside printable ASCII turns the whole id into decimal, so 5, whose highest byte is 0, is shown
// as 5.
std::string IdText(uint32_t id) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>(id >> shift & 0xFF);
    // Where char is signed, bytes from 0x80 up are negative and caught by the first test; where it
    // is unsigned, by the second.
    if (c < 0x20 || c > 0x7E)
      return std::to_string(id);
    text += c;
  }
  return text;
}

// Findings pile up in findings_ in the order of the checks, so a second Run on the same object
// would repeat them.
class Checker {
 public:
  explicit Checker(std::vector<KeyData> keys) : keys_(std::move(keys)) {}

  std::vector<Finding> Run() {
    // The walk of every scan ends at the first path it cannot form.
    size_t seen = keys_.size();
    // Index 0 is the root, whose empty path needs no test. seen becomes an exclusive bound: with
    // the first path over 260 at index 40, the scans cover the keys before 40 and leave out 40
    // itself. Later long paths fail both tests and add nothing.
    for (size_t i = 1; i < keys_.size(); ++i) {
      const size_t characters = Characters(keys_[i].path);
      if (characters > kWalkPathChars && seen == keys_.size()) {
        seen = i;
        Add({"long-path", keys_[i].path, "", false,
             "its path has " + std::to_string(characters) +
                 " characters: every table's scan stops here, and no key after it is seen",
             Finding::kNone});
      } else if (characters >= kEntryPathChars && i < seen) {
        Add({"long-path", keys_[i].path, "", false,
             "its path has " + std::to_string(characters) +
                 " characters: a catalogue entry holds fewer than 256, so callers see no key for it",
             Finding::kNone});
      }
    }
    Catalogue conduits{"conduit", "Component", "Creator", "Component", {}};
    Scan(&conduits, seen, 0);
    // Must follow pass 0 on the same Catalogue: an Application key that repeats a Component key's
    // id then displaces that entry, and the Component key is reported as same-id.
    Scan(&conduits, seen, 1);
    Catalogue ui{"UI module", "UiModule", "Creator", "UiModule", {}};
    Scan(&ui, seen, 0);
    Catalogue installs{"install conduit", kInstallPrefix, "CreatorID", kInstallPrefix, {}};
    Scan(&installs, seen, 0);
    // The notifier list opens its key by name: no long path hides it.
    for (size_t i = 0; i < keys_.size(); ++i)
      if (EqualNoCase(keys_[i].path, client::ManagerKey()))
        Notifiers(keys_[i]);
    Settings(seen);
    Files(seen);
    return findings_;
  }

 private:
  void Add(Finding finding) { findings_.push_back(std::move(finding)); }

  // One pass of a catalogue's scan; pass 1 of the conduits takes the
  // application keys.
  void Scan(Catalogue *catalogue, size_t seen, int pass) {
    const std::string prefix = pass == 1 ? "Application" : catalogue->prefix;
    for (size_t i = 1; i < seen; ++i) {
      const KeyData &key = keys_[i];
      // A prefix test alone, so subkeys such as Component1\Sub and names such as ComponentX are
      // also tried for an id.
      if (!StartsNoCase(key.path, prefix))
        continue;
      uint32_t id = 0;
      // Asked of the client by path rather than taken from key.values, so that call decides what
      // is readable. An id of 0 is treated like none.
      const bool readable = client::ReadNumber(key.path, catalogue->idValue, &id) == 0;
      const bool numbered = IsNumbered(key.path, prefix);
      if (!readable || id == 0) {
        if (!numbered)
          continue;
        Finding finding{"no-id",
                        key.path,
                        "",
                        false,
                        "a numbered " + catalogue->noun + " key without a readable \"" + catalogue->idValue +
                            "\": callers do not see this " + catalogue->noun,
                        Finding::kNone};
        // Only a key with nothing in it gets a repair; one value or one subkey is enough to keep
        // it.
        if (key.values.empty() && !key.hasSubkeys) {
          finding.message += "; it holds nothing";
          finding.repair = Finding::kDeleteKey;
        }
        Add(finding);
        continue;
      }
      // Looked up before the size test, so a repeated id still replaces its entry when the table
      // is full.
      auto found = std::find_if(catalogue->entries.begin(), catalogue->entries.end(),
                                [id](const Catalogue::Entry &e) { return e.id == id; });
      if (found != catalogue->entries.end()) {
        // The last key wins, and the finding names the one displaced. With one id in Component1,
        // Component4 and Component9, the findings name Component1, then Component4, and the entry
        // ends at Component9. Add must come before the assignment, which overwrites the path it
        // reports.
        Add({"same-id", found->key, "", false,
             "two keys of " + catalogue->noun + " " + IdText(id) + ": callers see only " + Shown(key.path) +
                 ", never this one",
             Finding::kNone});
        found->key = key.path;
      } else if (catalogue->entries.size() >= kTableSize) {
        Add({"beyond-table", key.path, "", false,
             catalogue->noun + " " + IdText(id) + " is beyond the 100 the table holds: callers never see it",
             Finding::kNone});
      } else {
        catalogue->entries.push_back({id, key.path});
      }
    }
  }

  void Notifiers(const KeyData &key) {
    std::vector<std::string> modules;
    for (const client::RawValue &value : key.values) {
      if (value.name.empty() || !ContainsNoCase(value.name, "notifier"))
        continue;
      // Cuts the text at its first null; without one, find gives npos and substr keeps it whole.
      const std::string text = value.data.substr(0, value.data.find('\0'));
      // Such a value takes no place in modules and so does not count towards the 100.
      if (value.type != base::kRegSz || Characters(text) >= kEntryPathChars) {
        Add({"unreadable-notifier", key.path, value.name, true,
             value.type != base::kRegSz
                 ? "a notifier value that is no text: callers do not see it"
                 : "a notifier module of 256 characters or more: callers do not see it",
             Finding::kNone});
        continue;
      }
      if (modules.size() >= kTableSize) {
        Add({"beyond-table", key.path, value.name, true,
             "a notifier beyond the 100 the list holds: callers never see it", Finding::kNone});
        continue;
      }
      // Worked out before push_back; after it, each module would match itself.
      const bool repeated = std::any_of(modules.begin(), modules.end(),
                                        [&](const std::string &m) { return EqualNoCase(m, text); });
      // Empty and repeated modules are pushed too, since they fill places in the list: 98 distinct
      // modules and 2 repeats leave no room for another.
      modules.push_back(text);
      if (text.empty())
        Add({"empty-notifier", key.path, value.name, true,
             "a notifier with an empty module: callers see an entry that names no module",
             Finding::kDeleteValue});
      else if (repeated)
        Add({"repeated-notifier", key.path, value.name, true,
             "the notifier module " + Shown(text) + " is registered before: callers find only the first",
             Finding::kDeleteValue});
    }
  }

  void Settings(size_t seen) {
    for (size_t i = 0; i < seen; ++i)
      for (const client::SettingPlace &expected : client::SettingPlaces()) {
        if (!EqualNoCase(keys_[i].path, expected.key))
          continue;
        const client::RawValue *value = FindValue(keys_[i], expected.value);
        // An absent setting is no finding; only one that is there with the wrong type is.
        if (!value)
          continue;
        uint32_t number = 0;
        // number is thrown away: for a number the success of the read decides, for a text the
        // stored type.
        const bool right = expected.number ? client::ReadNumber(keys_[i].path, value->name, &number) == 0
                                           : value->type == base::kRegSz;
        if (!right)
          Add({"wrong-type", keys_[i].path, value->name, true,
               std::string("a setting of type ") + TypeName(value->type) + ", not " +
                   (expected.number ? "a 32-bit number" : "a text") + ": callers fail to read it",
               Finding::kNone});
      }
  }

  // A path that can be tested: an absolute one.
  static bool Testable(const std::string &path, std::string *native) {
#ifdef _WIN32
    // A drive letter needs a slash after the colon, because C:dir is relative to that drive's
    // current directory. Two leading backslashes admit network paths such as \\server\share.
    if (!(path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) &&
        path.compare(0, 2, "\\\\") != 0)
      return false;
    *native = path;
#else
    if (path.empty() || (path[0] != '/' && path[0] != '\\'))
      return false;
    *native = path;
    // Backslashes are separators in the stored paths, so \apps\x is tested as /apps/x.
    std::replace(native->begin(), native->end(), '\\', '/');
#endif
    return true;
  }

  void Files(size_t seen) {
    struct Named {
      const char *prefix;
      const char *value;
      bool directory;
    };
    // Matched by prefix like the scans, so subkeys are tested too. directory only picks the word
    // in the message; the test is the same for both.
    static const Named kNamed[] = {
        {"Component", "Conduit", false},   {"Component", "Module", false},
        {"Component", "Directory", true},  {"Application", "Conduit", false},
        {"Application", "Module", false},  {"Application", "Directory", true},
        {"UiModule", "Module", false},     {"UiModule", "Directory", true},
        {kInstallPrefix, "Module", false}, {kInstallPrefix, "Directory", true},
    };
    auto test = [&](const KeyData &key, const client::RawValue &value, bool directory) {
      if (value.type != base::kRegSz)
        return;
      std::string native;
      const std::string text = Utf8(value.data.substr(0, value.data.find('\0')));
      if (!Testable(text, &native))
        return;
      std::string reason;
      // Only kMissing becomes a finding; any other kind stays silent, whatever reason holds.
      const PathKind kind = KindOf(native, &reason);
      if (kind == PathKind::kMissing)
        Add({"missing-file", key.path, value.name, true,
             std::string("the ") + (directory ? "directory " : "module ") + text +
                 " does not exist: callers are given a path to nothing",
             Finding::kNone});
    };
    for (size_t i = 1; i < seen; ++i) {
      for (const Named &named : kNamed)
        if (StartsNoCase(keys_[i].path, named.prefix))
          if (const client::RawValue *value = FindValue(keys_[i], named.value))
            test(keys_[i], *value, named.directory);
      if (EqualNoCase(keys_[i].path, client::ManagerKey()))
        for (const client::RawValue &value : keys_[i].values)
          if (!value.name.empty() && ContainsNoCase(value.name, "notifier"))
            test(keys_[i], value, false);
    }
  }

  std::vector<KeyData> keys_;
  std::vector<Finding> findings_;
};

std::string Where(const Finding &finding) {
  std::string where = finding.key.empty() ? std::string("(root)") : Brief(Shown(finding.key));
  if (finding.valueMeant)
    where += " (value " + (finding.value.empty() ? std::string("@") : Shown(finding.value)) + ")";
  return where;
}

// Empty for kNone, but that text is not printed: FindingJson tests for kNone first and Check
// passes only planned repairs.
std::string RepairWords(const Finding &finding) {
  switch (finding.repair) {
    case Finding::kDeleteValue:
      return "delete the value";
    case Finding::kDeleteKey:
      return "delete the key";
    case Finding::kNone:
      break;
  }
  return "";
}

Json FindingJson(const Finding &finding) {
  Json json{{"kind", finding.kind}, {"key", Shown(finding.key)}};
  // null means the finding concerns the key; an empty string means its nameless value.
  json["value"] = finding.valueMeant ? Json(Shown(finding.value)) : Json(nullptr);
  json["message"] = finding.message;
  json["repair"] = finding.repair == Finding::kNone ? Json(nullptr) : Json(RepairWords(finding));
  return json;
}

void Repair(const std::vector<Finding> &repairs) {
  // A repair that fails is a failed operation, not a registry that cannot
  // be read.
  SetFailedStatus(kFailed);
  ChangesAllOrNothing([&](client::ChangeRun &run) {
    for (const Finding &finding : repairs) {
      // A kDeleteKey finding has an empty value name, so the value part matters only for
      // kDeleteValue. Its type and data are blank because a deletion sets neither.
      regfile::Change change{
          finding.repair == Finding::kDeleteKey ? regfile::Change::kDeleteKey : regfile::Change::kDeleteValue,
          finding.key,
          {finding.value, 0, ""},
          0};
      if (int32_t rc = Make(run, change))
        Fail(Where(finding), DeletionCode(rc));
    }
  });
}

void Check(const Context &context, bool fix, bool yes) {
  std::vector<KeyData> keys;
  bool exists = false;
  if (int32_t rc = client::KeyExists("", &exists))
    Fail(KeyWords(""), rc);
  // Without a root, keys stays empty and the checks find nothing.
  if (exists) {
    Progress progress("reading keys", 0);
    ReadTree("", &keys, &progress);
  }
  // Taken before any repair, so the output also lists what is repaired below.
  const std::vector<Finding> findings = Checker(std::move(keys)).Run();
  std::vector<Finding> repairs;
  for (const Finding &finding : findings)
    if (fix && finding.repair != Finding::kNone)
      repairs.push_back(finding);
  // Also decides the exit status: of 5 findings with 2 repairs made, 3 are left and the status is
  // kFailed; with the repairs only planned, all 5 count.
  const bool repaired = yes && !repairs.empty();
  if (repaired)
    Repair(repairs);
  if (context.json) {
    Json all = Json::array();
    for (const Finding &finding : findings)
      all.push_back(FindingJson(finding));
    Json out{{"findings", all}};
    // repairs and repaired appear only with --fix, and then even when the plan is empty.
    if (fix) {
      Json plan = Json::array();
      for (const Finding &finding : repairs)
        plan.push_back(FindingJson(finding));
      out["repairs"] = plan;
      out["repaired"] = repaired;
    }
    PrintJson(out);
  } else {
    for (const Finding &finding : findings)
      Out() << Where(finding) << ": " << finding.message << '\n';
    if (fix) {
      if (repairs.empty())
        Out() << "nothing to repair without losing what a caller sees\n";
      for (const Finding &finding : repairs)
        Out() << (repaired ? "repaired: " : "would ") << RepairWords(finding) << " " << Where(finding)
              << '\n';
      if (!repairs.empty() && !repaired)
        Out() << "(run again with --yes to make these repairs, as one unit)\n";
    }
  }
  // Findings left after the repairs make the exit status 1.
  if (findings.size() > (repaired ? repairs.size() : 0))
    SetExitStatus(kFailed);
}

}  // namespace

bool CheckWrites(const CLI::App &command) {
  // The name is tested first because get_option throws for a command without that option. The
  // counts are filled by parsing, so ask only afterwards.
  return command.get_name() == "check" && command.get_option("--fix")->count() > 0 &&
         command.get_option("--yes")->count() > 0;
}

void AddCheckCommand(CLI::App &app, const Context &context, Action *chosen) {
  CLI::App *check = app.add_subcommand(
      "check", "What the catalogues pass over or get wrong; exit status 1 when there is a finding");
  // The parser writes to these flags after this function has returned, so they live on the heap
  // and the action's copies of the pointers keep them alive. context is captured by reference and
  // must outlive the action.
  auto fix = std::make_shared<bool>(false);
  auto yes = std::make_shared<bool>(false);
  check->add_flag("--fix", *fix, "the repairs that lose nothing a caller can see: the plan");
  check->add_flag("--yes", *yes, "with --fix: make them, as one unit");
  Bind(check, chosen, [=, &context] {
    if (*yes && !*fix)
      Usage("--yes confirms --fix, which is missing");
    Check(context, *fix, *yes);
  });
}

void AddRecoverCommand(CLI::App &app, const Context &context, Action *chosen) {
  CLI::App *recover = app.add_subcommand(
      "recover", "Takes back the change of a command that was stopped part-way (under Windows)");
  Bind(recover, chosen, [&context] { Recover(context.json); });
}

}  // namespace tool
