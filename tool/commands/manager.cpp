// The sync manager's side: the notifier list, the settings by name, and
// the status of the whole.
#include <memory>
#include <vector>

#include "base/value_types.h"
#include "frame/client.h"
#include "include/velkor.h"
#include "tool/commands/commands.h"
#include "tool/output/failure.h"
#include "tool/output/streams.h"
#include "tool/output/text.h"
#include "tool/regfile/limits.h"

namespace tool {
namespace {

// The words of a failure, for a row that shows an entry it cannot read.
std::string Problem(const Failure &failure, const std::string &subject) {
  const std::string &m = failure.message;
  return "unreadable: " +
         (m.compare(0, subject.size() + 1, subject + " ") == 0 ? m.substr(subject.size() + 1) : m);
}

// The notifier list as rows: index, value name, module. An entry that
// cannot be read is shown with its problem, not a failure of the list.
Json NotifierRows() {
  // The exports offer no value name of a notifier: the tool's interface does.
  std::vector<client::NotifierRow> listed;
  Check(client::ListNotifiers(&listed), "the notifier list");
  const int32_t count = static_cast<int32_t>(listed.size());
  Json rows = Json::array();
  for (int32_t i = 0; i < count; ++i) {
    const std::string subject = "notifier " + std::to_string(i);
    Json row{{"index", i}, {"value", Utf8(listed[i].valueName)}};
    try {
      row["module"] = Utf8(ReadText([i](char *b, int32_t *s) { return NmGetByIndex(i, b, s); }, subject));
      if (row["module"].get<std::string>().empty())
        row["problem"] = "empty: it names no module";
    } catch (const Failure &failure) {
      row["module"] = nullptr;
      row["problem"] = Problem(failure, subject);
    }
    rows.push_back(row);
  }
  return rows;
}

// Rows for a table: a row with a problem shows it in place of its value.
Json Marked(Json rows, const char *field) {
  for (Json &row : rows)
    if (row.contains("problem"))
      row[field] = "(" + row["problem"].get<std::string>() + ")";
  return rows;
}

void AddNotifier(CLI::App &app, const Context &context, Action *chosen) {
  CLI::App *noun = app.add_subcommand("notifier", "Notifiers of the sync manager: list, add, remove, rename");
  noun->require_subcommand(1);
  Bind(noun->add_subcommand("list", "The notifier list"), chosen, [&context] {
    Json rows = NotifierRows();
    PrintRows(context, {"index", "value", "module"}, context.json ? rows : Marked(rows, "module"));
  });
  auto module = std::make_shared<std::string>();
  auto index = std::make_shared<std::string>();
  CLI::App *add = noun->add_subcommand("add", "Registers a notifier module");
  add->add_option("MODULE", *module, "the module's file name or path")->required();
  Bind(add, chosen, [=] {
    if (module->empty())
      Usage("MODULE must name a module, not be empty");
    Check(NmRegister(Ansi(*module, "MODULE").c_str()), "notifier " + *module);
  });
  CLI::App *remove = noun->add_subcommand("remove", "Unregisters a notifier module");
  remove->add_option("MODULE", *module, "the module's file name or path")->required();
  Bind(remove, chosen, [=] {
    if (module->empty())
      Usage("MODULE must name a module, not be empty");
    Check(NmUnregister(Ansi(*module, "MODULE").c_str()), "notifier " + *module);
  });
  CLI::App *rename = noun->add_subcommand("rename", "Gives the notifier at INDEX another module");
  rename->add_option("INDEX", *index, "its index in the list")->required();
  rename->add_option("MODULE", *module, "the new module")->required();
  Bind(rename, chosen, [=] {
    const int32_t at = ParseSigned(*index, "INDEX");
    if (module->empty())
      Usage("MODULE must name a module, not be empty");
    Check(NmRenameByIndex(at, Ansi(*module, "MODULE").c_str()), "notifier " + *index);
  });
}

// One setting of the sync manager by the tool's name for it: a text or a
// 32-bit number.
struct Setting {
  std::string name;
  std::function<int32_t(char *, int32_t *)> getText;  // null for a number
  std::function<int32_t(const char *)> setText;
  std::function<int32_t(uint32_t *)> getNumber;
  std::function<int32_t(uint32_t)> setNumber;
};

constexpr char kNotifierSetting[] = "notifier";

Setting NotifierSetting(int32_t number) {
  return {kNotifierSetting + std::to_string(number),
          [number](char *b, int32_t *s) { return VkGetNotifierDll(number, b, s); },
          [number](const char *t) { return VkSetNotifierDll(number, t); },
          {},
          {}};
}

const std::vector<Setting> &FixedSettings() {
  static const std::vector<Setting> settings = {
      {"direct-port",
       [](char *b, int32_t *s) { return VkGetComPort(0, b, s); },
       [](const char *t) { return VkSetComPort(0, t); },
       {},
       {}},
      {"modem-port",
       [](char *b, int32_t *s) { return VkGetComPort(1, b, s); },
       [](const char *t) { return VkSetComPort(1, t); },
       {},
       {}},
      {"backup-conduit",
       [](char *b, int32_t *s) { return VkGetBackupConduit(b, s); },
       [](const char *t) { return VkSetBackupConduit(t); },
       {},
       {}},
      {"pc-identifier",
       {},
       {},
       [](uint32_t *v) { return VkGetPCIdentifier(v); },
       [](uint32_t v) { return VkSetPCIdentifier(v); }},
      {"core-path",
       [](char *b, int32_t *s) { return VkGetCorePath(b, s); },
       [](const char *t) { return VkSetCorePath(t); },
       {},
       {}},
      {"sync-manager-path",
       [](char *b, int32_t *s) { return VkGetZentrelExecPath(b, s); },
       [](const char *t) { return VkSetZentrelExecPath(t); },
       {},
       {}},
  };
  return settings;
}

// "notifier" and a number, without regard to case: the number.
bool NotifierNumber(const std::string &name, int32_t *number) {
  const size_t length = sizeof kNotifierSetting - 1;
  if (name.size() <= length)
    return false;
  for (size_t i = 0; i < length; ++i)
    if ((name[i] | 0x20) != kNotifierSetting[i])
      return false;
  std::string digits = name.substr(length);
  if (digits.find_first_not_of("-0123456789") != std::string::npos ||
      digits.find('-', 1) != std::string::npos || digits == "-")
    return false;
  try {
    long long value = std::stoll(digits);
    if (value < INT32_MIN || value > INT32_MAX)
      return false;
    *number = static_cast<int32_t>(value);
  } catch (const std::exception &) {
    return false;
  }
  return true;
}

std::string SettingNames() {
  std::string names;
  for (const Setting &setting : FixedSettings())
    names += setting.name + ", ";
  return names + "notifierN";
}

Setting FindSetting(const std::string &name) {
  for (const Setting &setting : FixedSettings())
    if (setting.name == name)
      return setting;
  int32_t number = 0;
  if (NotifierNumber(name, &number))
    return NotifierSetting(number);
  Usage("no setting is named " + name + "; the settings: " + SettingNames());
}

Json SettingValue(const Setting &setting) {
  const std::string subject = "setting " + setting.name;
  if (setting.getText)
    return Utf8(ReadText(setting.getText, subject));
  uint32_t value = 0;
  Check(setting.getNumber(&value), subject);
  return value;
}

// A setting's value for scripts, as any value: the type it has in the
// registry (a text sz, a number dword) and its data.
Json TypedSetting(const Setting &setting) {
  Json data = SettingValue(setting);
  return Json{{"type", TypeName(setting.getText ? base::kRegSz : base::kRegDword)},
              {"data", std::move(data)}};
}

// Every fixed setting, then the notifier numbers the manager's values carry,
// the values typed for scripts; a setting that cannot be read is shown with
// its problem.
Json SettingRows(bool typed) {
  std::vector<Setting> settings = FixedSettings();
  std::vector<client::NotifierRow> notifiers;
  Check(client::ListNotifiers(&notifiers), "the notifier list");
  for (const client::NotifierRow &notifier : notifiers) {
    int32_t number = 0;
    if (NotifierNumber(notifier.valueName, &number))
      settings.push_back(NotifierSetting(number));
  }
  Json rows = Json::array();
  for (const Setting &setting : settings) {
    Json row{{"name", setting.name}};
    try {
      row["value"] = typed ? TypedSetting(setting) : SettingValue(setting);
    } catch (const Failure &failure) {
      row["value"] = nullptr;
      row["problem"] = Problem(failure, "setting " + setting.name);
    }
    rows.push_back(row);
  }
  return rows;
}

void AddSetting(CLI::App &app, const Context &context, Action *chosen) {
  CLI::App *noun = app.add_subcommand("setting", "Settings of the sync manager by name: list, get, set");
  noun->require_subcommand(1);
  Bind(noun->add_subcommand("list", "Every setting: " + SettingNames()), chosen, [&context] {
    Json rows = SettingRows(context.json);
    PrintRows(context, {"name", "value"}, context.json ? rows : Marked(rows, "value"));
  });
  auto name = std::make_shared<std::string>();
  auto value = std::make_shared<std::string>();
  CLI::App *get = noun->add_subcommand("get", "One setting");
  get->add_option("NAME", *name, SettingNames())->required();
  Bind(get, chosen, [=, &context] {
    const Setting setting = FindSetting(*name);
    if (context.json) {
      PrintJson(TypedSetting(setting));
      return;
    }
    const Json value = SettingValue(setting);
    Out() << (value.is_string() ? value.get<std::string>() : value.dump()) << '\n';
  });
  CLI::App *set = noun->add_subcommand("set", "Sets one setting");
  set->add_option("NAME", *name, SettingNames())->required();
  set->add_option("VALUE", *value, "its value")->required();
  Bind(set, chosen, [=] {
    Setting setting = FindSetting(*name);
    const std::string subject = "setting " + setting.name;
    if (setting.setText)
      Check(setting.setText(Ansi(*value, "VALUE").c_str()), subject);
    else
      Check(setting.setNumber(ParseNumber(*value, "VALUE")), subject);
  });
}

std::string RegistryPlace() {
  const std::string file = client::HiveFile();
  if (!file.empty())
    return file;
  std::string root = client::DesktopRoot();
  root.pop_back();  // the key, without its final backslash
  return "HKEY_CURRENT_USER\\" + root;
}

void AddStatus(CLI::App &app, const Context &context, Action *chosen) {
  CLI::App *status = app.add_subcommand(
      "status", "Where the registry is, the size of each catalogue and the sync manager's settings");
  Bind(status, chosen, [&context] {
    int32_t notifierCount = 0;
    Check(NmGetCount(&notifierCount), "the notifier list");
    std::vector<client::InstallConduitRow> installConduits;
    Check(client::ListInstallConduits(&installConduits), "the install conduits");
    Json about{{"registry", RegistryPlace()},
               {"conduits", Check(VkGetConduitCount(), "the conduit table")},
               {"uiModules", Check(UiGetCount(), "the UI modules")},
               {"installConduits", installConduits.size()},
               {"notifiers", notifierCount}};
    Json settings = SettingRows(context.json);
    if (context.json) {
      about["settings"] = settings;
      PrintJson(about);
      return;
    }
    const char *labels[] = {"registry", "conduits", "UI modules", "install conduits", "notifiers"};
    Table table;
    size_t i = 0;
    for (auto &[key, item] : about.items())
      table.Add({labels[i++], item.is_string() ? item.get<std::string>() : item.dump()});
    table.Print();
    Out() << '\n';
    PrintRows(context, {"name", "value"}, Marked(settings, "value"));
  });
}

}  // namespace

void AddManagerCommands(CLI::App &app, const Context &context, Action *chosen) {
  AddStatus(app, context, chosen);
  AddNotifier(app, context, chosen);
  AddSetting(app, context, chosen);
}

}  // namespace tool
