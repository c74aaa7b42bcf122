// The sync manager's side: the notifier list, the settings by name, any
// value below the desktop root, and the status of the whole.
#include <iostream>
#include <memory>
#include <vector>

#include "frame/client.h"
#include "include/velkor.h"
#include "platform/hive.h"
#include "tool/commands.h"
#include "tool/failure.h"

namespace tool {
namespace {

// The notifier list as rows: index, value name, module.
Json NotifierRows() {
  // The exports offer no value name of a notifier: the tool's interface does.
  std::vector<client::NotifierRow> found;
  Check(client::ListNotifiers(&found), "the notifier list");
  Json rows = Json::array();
  for (const client::NotifierRow &row : found)
    rows.push_back(
        {{"index", row.index}, {"value", JsonText(row.valueName)}, {"module", JsonText(row.module)}});
  return rows;
}

void AddNotifier(CLI::App &app, const Context &context, Action *chosen) {
  CLI::App *noun = app.add_subcommand("notifier", "Notifiers of the sync manager: list, add, remove, rename");
  noun->require_subcommand(1);
  Bind(noun->add_subcommand("list", "The notifier list"), chosen, [&context] {
    PrintRows(context, {"index", "value", "module"}, NotifierRows());
  });
  auto module = std::make_shared<std::string>();
  auto index = std::make_shared<std::string>();
  CLI::App *add = noun->add_subcommand("add", "Registers a notifier module");
  add->add_option("MODULE", *module, "the module's file name or path")->required();
  Bind(add, chosen, [=] { Check(NmRegister(module->c_str()), "notifier " + *module); });
  CLI::App *remove = noun->add_subcommand("remove", "Unregisters a notifier module");
  remove->add_option("MODULE", *module, "the module's file name or path")->required();
  Bind(remove, chosen, [=] { Check(NmUnregister(module->c_str()), "notifier " + *module); });
  CLI::App *rename = noun->add_subcommand("rename", "Gives the notifier at INDEX another module");
  rename->add_option("INDEX", *index, "its index in the list")->required();
  rename->add_option("MODULE", *module, "the new module")->required();
  Bind(rename, chosen,
       [=] { Check(NmRenameByIndex(ParseSigned(*index, "INDEX"), module->c_str()), "notifier " + *index); });
}

// One setting of the sync manager by the tool's name for it: a text or a
// 32-bit number.
struct Setting {
  std::string name;
  // A setting fills either the text pair or the number pair. The other code tests getText or
  // setText and otherwise calls the number function, so a half-filled pair would end in a call of
  // an empty std::function, which throws.
  std::function<int32_t(char *, int32_t *)> getText;  // null for a number
  std::function<int32_t(const char *)> setText;
  std::function<int32_t(uint32_t *)> getNumber;
  std::function<int32_t(uint32_t)> setNumber;
};

// Must stay in lower case: NotifierNumber compares it with letters folded to lower case.
constexpr char kNotifierSetting[] = "notifier";

// number is captured by value, since the setting outlives this call. For 2 the name is
// "notifier2", for -1 it is "notifier-1".
Setting NotifierSetting(int32_t number) {
  return {kNotifierSetting + std::to_string(number),
          [number](char *b, int32_t *s) { return VkGetNotifierDll(number, b, s); },
          [number](const char *t) { return VkSetNotifierDll(number, t); },
          {},
          {}};
}

// Built at the first call and shared from then on. The order here is the order of the setting list
// and of the names in help and error messages. Port 0 is the direct one, port 1 the modem's.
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
  // sizeof counts the terminating null, so 9 - 1 gives the 8 letters. A name of just those letters
  // has no number and is refused.
  const size_t length = sizeof kNotifierSetting - 1;
  if (name.size() <= length)
    return false;
  // Setting bit 0x20 turns an ASCII capital into its small letter, as 'N' (0x4E) into 'n' (0x6E),
  // and no other character gives the same result.
  for (size_t i = 0; i < length; ++i)
    if ((name[i] | 0x20) != kNotifierSetting[i])
      return false;
  std::string digits = name.substr(length);
  // stoll would skip leading spaces, take a plus sign and stop quietly at the first other
  // character, reading "3x" as 3. Allowing digits and one leading minus rules that out.
  if (digits.find_first_not_of("-0123456789") != std::string::npos ||
      digits.find('-', 1) != std::string::npos || digits == "-")
    return false;
  // stoll throws when the digits pass a long long, and the range test catches what still fits
  // there, such as 2147483648. Leading zeros are accepted: "notifier007" gives 7. The output is
  // written on success alone.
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

// Fixed names must match exactly, while notifier names ignore case. The result is a copy named in
// the tool's own form, so "Notifier02" comes back as "notifier2". The last statement relies on
// Usage not returning.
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
    return JsonText(ReadText(setting.getText, subject));
  uint32_t value = 0;
  Check(setting.getNumber(&value), subject);
  return value;
}

// Every fixed setting, then the notifier numbers the manager's values
// carry, read as one state of the hive.
Json SettingRows() {
  Json rows = Json::array();
  Check(client::AsOneUnit(client::CallAccess::kRead,
                          [&] {
                            std::vector<Setting> settings = FixedSettings();
                            std::vector<client::NotifierRow> notifiers;
                            Check(client::ListNotifiers(&notifiers), "the notifier list");
                            for (const client::NotifierRow &notifier : notifiers) {
                              int32_t number = 0;
                              if (NotifierNumber(notifier.valueName, &number))
                                settings.push_back(NotifierSetting(number));
                            }
                            for (const Setting &setting : settings)
                              rows.push_back({{"name", setting.name}, {"value", SettingValue(setting)}});
                          }),
        "the settings");
  return rows;
}

void AddSetting(CLI::App &app, const Context &context, Action *chosen) {
  CLI::App *noun = app.add_subcommand("setting", "Settings of the sync manager by name: list, get, set");
  noun->require_subcommand(1);
  Bind(noun->add_subcommand("list", "Every setting: " + SettingNames()), chosen, [&context] {
    PrintRows(context, {"name", "value"}, SettingRows());
  });
  auto name = std::make_shared<std::string>();
  auto value = std::make_shared<std::string>();
  CLI::App *get = noun->add_subcommand("get", "One setting");
  get->add_option("NAME", *name, SettingNames())->required();
  Bind(get, chosen, [=, &context] {
    Json value = SettingValue(FindSetting(*name));
    if (context.json)
      PrintJson(value);
    else
      std::cout << (value.is_string() ? value.get<std::string>() : value.dump()) << '\n';
  });
  CLI::App *set = noun->add_subcommand("set", "Sets one setting");
  set->add_option("NAME", *name, SettingNames())->required();
  set->add_option("VALUE", *value, "its value")->required();
  Bind(set, chosen, [=] {
    Setting setting = FindSetting(*name);
    const std::string subject = "setting " + setting.name;
    if (setting.setText)
      Check(setting.setText(value->c_str()), subject);
    else
      Check(setting.setNumber(ParseNumber(*value, "VALUE")), subject);
  });
}

void AddValue(CLI::App &app, const Context &context, Action *chosen) {
  CLI::App *noun = app.add_subcommand("value", "Any value below the desktop root: get, set");
  noun->require_subcommand(1);
  auto section = std::make_shared<std::string>();
  auto name = std::make_shared<std::string>();
  auto text = std::make_shared<std::string>();
  auto number = std::make_shared<bool>(false);
  CLI::App *get = noun->add_subcommand("get", "One value");
  get->add_option("SECTION", *section, "its key, below the desktop root")->required();
  get->add_option("NAME", *name, "its name")->required();
  Bind(get, chosen, [=, &context] {
    PrintValue(
        context, *section, *name, "value " + *section + "\\" + *name,
        [=](char *b, int32_t *s) { return OvGetValueString(section->c_str(), name->c_str(), b, s, ""); },
        [=](uint32_t *v) { return OvGetValueDword(section->c_str(), name->c_str(), v, 0); });
  });
  CLI::App *set = noun->add_subcommand("set", "Sets one value");
  set->add_option("SECTION", *section, "its key, below the desktop root")->required();
  set->add_option("NAME", *name, "its name")->required();
  set->add_option("VALUE", *text, "the value")->required();
  set->add_flag("--number", *number, "store a 32-bit number, not a text");
  Bind(set, chosen, [=] {
    const std::string subject = "value " + *section + "\\" + *name;
    if (*number)
      Check(OvSetValueDword(section->c_str(), name->c_str(), ParseNumber(*text, "VALUE")), subject);
    else
      Check(OvSetValueString(section->c_str(), name->c_str(), text->c_str()), subject);
  });
}

std::string RegistryPlace() {
  // An empty name means the registry is not a file, so the place is given as a key under the
  // current user. The root is taken to end in a backslash, which pop_back() removes.
  const std::string file = plat::HiveFile();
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
    // The counts and the settings as one state of the hive.
    Json about;
    Json settings;
    Check(client::AsOneUnit(client::CallAccess::kRead,
                            [&] {
                              int32_t notifierCount = 0;
                              Check(NmGetCount(&notifierCount), "the notifier list");
                              std::vector<client::InstallConduitRow> installConduits;
                              Check(client::ListInstallConduits(&installConduits), "the install conduits");
                              about = Json{{"registry", JsonText(RegistryPlace())},
                                           {"conduits", Check(VkGetConduitCount(), "the conduit table")},
                                           {"uiModules", Check(UiGetCount(), "the UI modules")},
                                           {"installConduits", installConduits.size()},
                                           {"notifiers", notifierCount}};
                              settings = SettingRows();
                            }),
          "the registry");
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
    std::cout << '\n';
    PrintRows(context, {"name", "value"}, settings);
  });
}

}  // namespace

void AddManagerCommands(CLI::App &app, const Context &context, Action *chosen) {
  AddStatus(app, context, chosen);
  AddNotifier(app, context, chosen);
  AddSetting(app, context, chosen);
  AddValue(app, context, chosen);
}

}  // namespace tool
