// The catalogues of numbered keys: conduits, UI modules and install
// conduits. Each shows its members and any value of a member's key, and
// installs, removes and changes them through the library's functions.
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "frame/client.h"
#include "include/velkor.h"
#include "tool/commands/commands.h"
#include "tool/output/failure.h"
#include "tool/output/text.h"
#include "tool/regfile/limits.h"
#include "tool/system/unit.h"

namespace tool {
namespace {

using TextGetter = std::function<int32_t(char *, int32_t *)>;

// The kinds of a conduit's key, as the creator list gives them.
constexpr int32_t kComponentKind = 0;
constexpr int32_t kApplicationKind = 1;

// What the commands of one catalogue need of it; a member is named by its
// ID in the registry's code page, as the library takes it.
struct Family {
  std::string noun;  // "conduit"
  // The member's key below the desktop root; fails when there is none.
  std::function<std::string(const std::string &id)> key;
  // The member as show gives it, before its values.
  std::function<Json(const std::string &id, const std::string &key)> about;
  std::function<int32_t(const std::string &id, const char *name, char *buffer, int32_t *size)> getText;
  std::function<int32_t(const std::string &id, const char *name, uint32_t *value)> getNumber;
  std::function<int32_t(const std::string &id, const char *name, const char *text)> setText;
  std::function<int32_t(const std::string &id, const char *name, uint32_t value)> setNumber;

  // Undoes an install of the member, where the unit cannot take it back.
  std::function<int32_t(const std::string &id)> remove;

  // The member in messages, from the ID in the code page.
  std::string Subject(const std::string &id) const { return noun + " " + Utf8(id); }
};

std::string CreatorText(const char *text) {
  return std::string(text, strnlen(text, 4));
}

std::string CreatorOf(uint32_t creator) {
  char text[8] = {};
  int32_t size = sizeof text;
  if (VkConvertCreatorIDToString(creator, text, &size) < 0)
    return "";
  return CreatorText(text);
}

// The kind of a conduit's key, as the tool names it.
const char *KindName(int32_t kind) {
  return kind == kApplicationKind ? "application" : "component";
}

// A member's ID as the by-creator functions take it.
const char *CreatorArgument(const std::string &id) {
  return id.c_str();
}

// A value's name as the registry takes it.
std::string ValueName(const std::string &name) {
  const std::string ansi = Ansi(name, "NAME " + Brief(name));
  CheckLibraryName(ansi, "NAME " + Brief(name));
  return ansi;
}

// A removal's result: a well-formed ID that is not there is "not
// installed" (the library says so with the code of a bad creator too).
void Removed(int32_t rc, const std::string &subject, bool wellFormed) {
  if (wellFormed && (rc == ERR_NOT_FOUND || rc == ERR_INVALID_CREATOR_ID || rc == ERR_INVALID_INSTALL_ID))
    Refuse(subject + " is not installed (" + CodeName(rc) + ", " + std::to_string(rc) + ")");
  Check(rc, subject);
}

bool IsCreator(const std::string &id) {
  uint32_t creator = 0;
  return VkConvertStringToCreatorID(id.c_str(), &creator) >= 0;
}

// The value functions of a catalogue: the library's four getters and
// setters, whose first argument is the member's ID as argument(id) gives it.
template <auto GetText, auto GetNumber, auto SetText, auto SetNumber, class Argument>
void ValueFunctions(Family *f, Argument argument) {
  f->getText = [argument](const std::string &id, const char *name, char *b, int32_t *s) {
    return GetText(argument(id), name, b, s, "");
  };
  f->getNumber = [argument](const std::string &id, const char *name, uint32_t *v) {
    return GetNumber(argument(id), name, v, 0);
  };
  f->setText = [argument](const std::string &id, const char *name, const char *t) {
    return SetText(argument(id), name, t);
  };
  f->setNumber = [argument](const std::string &id, const char *name, uint32_t v) {
    return SetNumber(argument(id), name, v);
  };
}

Family ConduitFamily() {
  Family f;
  f.noun = "conduit";
  f.key = [](const std::string &id) {
    // The kind tells a conduit not installed from a malformed creator, which
    // the path's getter reports alike.
    Check(VkGetCreatorType(id.c_str()), "conduit " + id);
    std::string path =
        ReadText([&](char *b, int32_t *s) { return VkGetCreatorRegPath(id.c_str(), b, s); }, "conduit " + id);
    // The library gives the path from the hive; the tool's keys are below the desktop root.
    const char *desktopRoot = client::DesktopRoot();
    const size_t root = std::strlen(desktopRoot);
    return path.compare(0, root, desktopRoot) == 0 ? path.substr(root) : path;
  };
  f.about = [](const std::string &id, const std::string &key) {
    int32_t kind = Check(VkGetCreatorType(id.c_str()), "conduit " + id);
    return Json{{"creator", Utf8(id)}, {"kind", KindName(kind)}, {"key", Utf8(key)}};
  };
  ValueFunctions<VkGetCreatorValueString, VkGetCreatorValueDword, VkSetCreatorValueString,
                 VkSetCreatorValueDword>(&f, CreatorArgument);
  f.remove = [](const std::string &id) { return VkRemoveConduitByCreatorID(id.c_str()); };
  return f;
}

Family UiFamily() {
  Family f;
  f.noun = "UI module";
  f.key = [](const std::string &id) {
    uint32_t creator = 0;
    Check(VkConvertStringToCreatorID(id.c_str(), &creator), "UI module " + id);
    // The exports offer no key path of a UI module: the tool's interface does.
    std::string key;
    Check(client::UiModuleKey(creator, &key), "UI module " + id);
    return key;
  };
  f.about = [](const std::string &id, const std::string &key) {
    return Json{{"creator", Utf8(id)}, {"key", Utf8(key)}};
  };
  ValueFunctions<UiGetCreatorString, UiGetCreatorDword, UiSetCreatorString, UiSetCreatorDword>(
      &f, CreatorArgument);
  f.remove = [](const std::string &id) { return UiRemoveByCreatorID(id.c_str()); };
  return f;
}

// An install ID: a number, or a creator's four characters.
uint32_t InstallId(const std::string &id) {
  if (!id.empty() && std::isdigit(static_cast<unsigned char>(id[0])))
    return ParseNumber(id, "an install ID");
  uint32_t creator = 0;
  if (id.size() != 4 || VkConvertStringToCreatorID(id.c_str(), &creator) < 0)
    Usage("an install ID must be a number or four characters: " + id);
  return creator;
}

Family InstallFamily() {
  Family f;
  f.noun = "install conduit";
  f.key = [](const std::string &id) {
    uint32_t installId = InstallId(id);
    if (installId == 0)
      Fail("install conduit " + id, ERR_INVALID_INSTALL_ID);
    // The exports offer no key path of an install conduit: the tool's interface does.
    std::string key;
    Check(client::InstallConduitKey(installId, &key), "install conduit " + id);
    return key;
  };
  f.about = [](const std::string &id, const std::string &key) {
    uint32_t installId = InstallId(id);
    return Json{{"id", installId}, {"creator", Utf8(CreatorOf(installId))}, {"key", Utf8(key)}};
  };
  ValueFunctions<ImGetString, ImGetDWord, ImSetString, ImSetDWord>(&f, InstallId);
  f.remove = [](const std::string &id) { return ImUnregisterID(InstallId(id)); };
  return f;
}

// The commands every catalogue has: show, get and set.
void AddValueCommands(CLI::App *noun, const Family &family, const Context &context, Action *chosen) {
  auto id = std::make_shared<std::string>();
  auto name = std::make_shared<std::string>();
  auto text = std::make_shared<std::string>();
  auto number = std::make_shared<bool>(false);

  CLI::App *show = noun->add_subcommand("show", "One " + family.noun + " with every value of its key");
  show->add_option("ID", *id, "the " + family.noun)->required();
  Bind(show, chosen, [=, &context] {
    const std::string member = Ansi(*id, "ID");
    std::string key = family.key(member);
    std::vector<client::RawValue> values;
    Check(client::ReadKeyValues(key, &values), family.Subject(member));
    PrintValues(context, family.about(member, key), values);
  });

  CLI::App *get = noun->add_subcommand("get", "A value of the " + family.noun + "'s key");
  get->add_option("ID", *id, "the " + family.noun)->required();
  get->add_option("NAME", *name, "the value's name")->required();
  Bind(get, chosen, [=, &context] {
    const std::string member = Ansi(*id, "ID"), valueName = ValueName(*name);
    std::string subject = "value " + Brief(*name) + " of " + family.Subject(member);
    PrintValue(
        context, family.key(member), valueName, subject,
        [&](char *b, int32_t *s) { return family.getText(member, valueName.c_str(), b, s); },
        [&](uint32_t *v) { return family.getNumber(member, valueName.c_str(), v); });
  });

  CLI::App *set = noun->add_subcommand("set", "Sets a value of the " + family.noun + "'s key");
  set->add_option("ID", *id, "the " + family.noun)->required();
  set->add_option("NAME", *name, "the value's name")->required();
  set->add_option("VALUE", *text, "the value")->required();
  set->add_flag("--number", *number, "store a 32-bit number, not a text");
  Bind(set, chosen, [=] {
    const std::string member = Ansi(*id, "ID"), valueName = ValueName(*name);
    std::string subject = "value " + Brief(*name) + " of " + family.Subject(member);
    if (*number) {
      Check(family.setNumber(member, valueName.c_str(), ParseNumber(*text, "VALUE")), subject);
    } else {
      const std::string value = Ansi(*text, "VALUE");
      Check(family.setText(member, valueName.c_str(), value.c_str()), subject);
    }
  });
}

// NAME=VALUE pairs of an install's --set and --set-number, checked and
// turned into the code page before anything is installed.
struct Assignments {
  std::vector<std::string> texts;
  std::vector<std::string> numbers;

  void AddOptions(CLI::App *command) {
    command->add_option("--set", texts, "then set the text value NAME to VALUE")->type_name("NAME=VALUE");
    command->add_option("--set-number", numbers, "then set the 32-bit value NAME to VALUE")
        ->type_name("NAME=VALUE");
  }

  static std::pair<std::string, std::string> Split(const std::string &assignment) {
    size_t at = assignment.find('=');
    if (at == 0 || at == std::string::npos)
      Usage("expected NAME=VALUE: " + assignment);
    return {assignment.substr(0, at), assignment.substr(at + 1)};
  }

  struct Ready {
    std::string shown;  // the name in messages
    std::string name;
    bool isNumber;
    std::string text;
    uint32_t number;
  };

  std::vector<Ready> Prepare() const {
    std::vector<Ready> ready;
    for (const auto &a : texts) {
      auto [name, value] = Split(a);
      ready.push_back({name, ValueName(name), false, Ansi(value, "the value of " + Brief(name)), 0});
    }
    for (const auto &a : numbers) {
      auto [name, value] = Split(a);
      ready.push_back({name, ValueName(name), true, "", ParseNumber(value, Brief(name))});
    }
    return ready;
  }

  static void Apply(const Family &family, const std::string &id, const std::vector<Ready> &ready) {
    for (const Ready &r : ready) {
      const std::string subject = "value " + Brief(r.shown) + " of " + family.Subject(id);
      if (r.isNumber)
        tool::Check(family.setNumber(id, r.name.c_str(), r.number), subject);
      else
        tool::Check(family.setText(id, r.name.c_str(), r.text.c_str()), subject);
    }
  }
};

// Installs a member of catalogue with install, then sets its values; all
// of it or, when a value fails, nothing (under Windows through the
// command's journal, so that a stopped install is taken back too).
void InstallWithValues(const Family &family, client::ChangeRun::Catalogue catalogue,
                       const std::string &shownId, const Assignments &assignments,
                       const std::function<int32_t(const char *)> &install) {
  const std::string id = Ansi(shownId, "ID");
  const std::vector<Assignments::Ready> ready = assignments.Prepare();
  uint32_t creator = 0;
  if (VkConvertStringToCreatorID(id.c_str(), &creator) < 0)
    creator = 0;  // no creator, which the library refuses
  ChangesAllOrNothing([&](client::ChangeRun &run) {
    Check(Add(run, catalogue, creator, [&] { return install(id.c_str()); }), family.Subject(id));
    Assignments::Apply(family, id, ready);
  });
}

// The rows of a creator list as the library gives it, each with its key.
template <class Count, class List>
Json CreatorRows(const Family &family, Count count, List list, bool withKind) {
  int32_t n = Check(count(), family.noun + " list");
  std::vector<CreatorListRecord> records(static_cast<size_t>(n > 0 ? n : 1));
  Check(list(records.data(), &n), family.noun + " list");
  Json rows = Json::array();
  for (int32_t i = 0; i < n; ++i) {
    std::string creator = CreatorText(records[i].creatorText);
    Json row{{"creator", Utf8(creator)}};
    if (withKind)
      row["kind"] = KindName(records[i].kind);
    row["key"] = Utf8(family.key(creator));
    rows.push_back(row);
  }
  return rows;
}

void AddConduit(CLI::App &app, const Context &context, Action *chosen) {
  static const Family family = ConduitFamily();
  CLI::App *noun = app.add_subcommand("conduit", "Conduits: list, show, install, remove, get, set");
  noun->require_subcommand(1);
  Bind(noun->add_subcommand("list", "The conduit table"), chosen, [&context] {
    Json rows = CreatorRows(
        family, [] { return VkGetConduitCount(); },
        [](CreatorListRecord *list, int32_t *n) { return VkGetCreatorIDList(list, n); }, true);
    PrintRows(context, {"creator", "kind", "key"}, rows);
  });
  auto id = std::make_shared<std::string>();
  auto application = std::make_shared<bool>(false);
  auto assignments = std::make_shared<Assignments>();
  CLI::App *install = noun->add_subcommand("install", "Installs a conduit, then sets its values");
  install->add_option("ID", *id, "the conduit's creator")->required();
  install->add_flag("--application", *application, "an application's conduit, not a component's");
  assignments->AddOptions(install);
  Bind(install, chosen, [=] {
    const int32_t kind = *application ? kApplicationKind : kComponentKind;
    const auto catalogue = *application ? client::ChangeRun::Catalogue::kApplicationConduits
                                        : client::ChangeRun::Catalogue::kComponentConduits;
    InstallWithValues(family, catalogue, *id, *assignments,
                      [kind](const char *c) { return VkInstallCreator(c, kind); });
  });
  CLI::App *remove = noun->add_subcommand("remove", "Removes a conduit");
  remove->add_option("ID", *id, "the conduit's creator")->required();
  Bind(remove, chosen, [=] {
    const std::string member = Ansi(*id, "ID");
    Removed(VkRemoveConduitByCreatorID(member.c_str()), family.Subject(member), IsCreator(member));
  });
  AddValueCommands(noun, family, context, chosen);
}

void AddUi(CLI::App &app, const Context &context, Action *chosen) {
  static const Family family = UiFamily();
  CLI::App *noun = app.add_subcommand("ui", "UI modules: list, show, install, remove, get, set");
  noun->require_subcommand(1);
  Bind(noun->add_subcommand("list", "The UI modules"), chosen, [&context] {
    Json rows = CreatorRows(
        family, [] { return UiGetCount(); },
        [](CreatorListRecord *list, int32_t *n) { return UiGetCreatorIDList(list, n); }, false);
    PrintRows(context, {"creator", "key"}, rows);
  });
  auto id = std::make_shared<std::string>();
  auto assignments = std::make_shared<Assignments>();
  CLI::App *install = noun->add_subcommand("install", "Installs a UI module, then sets its values");
  install->add_option("ID", *id, "the UI module's creator")->required();
  assignments->AddOptions(install);
  Bind(install, chosen, [=] {
    InstallWithValues(family, client::ChangeRun::Catalogue::kUiModules, *id, *assignments,
                      [](const char *c) { return UiInstallCreator(c); });
  });
  CLI::App *remove = noun->add_subcommand("remove", "Removes a UI module");
  remove->add_option("ID", *id, "the UI module's creator")->required();
  Bind(remove, chosen, [=] {
    const std::string member = Ansi(*id, "ID");
    Removed(UiRemoveByCreatorID(member.c_str()), family.Subject(member), IsCreator(member));
  });
  AddValueCommands(noun, family, context, chosen);
}

// Copies text into a field of a registration; a text too long for it fills
// the field without a terminator, which the library refuses.
template <size_t N>
void Field(char (&field)[N], const std::string &text) {
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

void AddInstallConduit(CLI::App &app, const Context &context, Action *chosen) {
  static const Family family = InstallFamily();
  CLI::App *noun =
      app.add_subcommand("install-conduit",
                         "Install conduits: list, show, register, unregister, get, set; an ID is a number or "
                         "a four-character creator");
  noun->require_subcommand(1);
  Bind(noun->add_subcommand("list", "The install conduits"), chosen, [&context] {
    // The exports offer no list of install conduits: the tool's interface does.
    std::vector<client::InstallConduitRow> found;
    Check(client::ListInstallConduits(&found), "install conduit list");
    Json rows = Json::array();
    for (const client::InstallConduitRow &row : found)
      rows.push_back({{"id", row.id}, {"creator", Utf8(CreatorOf(row.id))}, {"key", Utf8(row.key)}});
    PrintRows(context, {"id", "creator", "key"}, rows);
  });

  struct Registration {
    std::string id;
    std::string directory, extensions, mask, module, name;
  };
  auto r = std::make_shared<Registration>();
  CLI::App *reg = noun->add_subcommand("register", "Registers an install conduit");
  reg->add_option("ID", r->id, "the install ID")->required();
  CLI::Option *options[] = {
      reg->add_option("--directory", r->directory, "the directory of its files"),
      reg->add_option("--extensions", r->extensions, "the file extensions it installs"),
      reg->add_option("--mask", r->mask, "its mask, a 32-bit number"),
      reg->add_option("--module", r->module, "its module"),
      reg->add_option("--name", r->name, "its name"),
  };
  Bind(reg, chosen, [=] {
    const std::string id = Ansi(r->id, "ID");
    uint32_t installId = InstallId(id);
    bool any = false;
    for (CLI::Option *option : options)
      any = any || option->count() > 0;
    InstallConduitRecord record{};
    record.creatorId = installId;
    record.mask = r->mask.empty() ? 0 : ParseNumber(r->mask, "--mask");
    Field(record.directory, Ansi(r->directory, "--directory"));
    Field(record.extensions, Ansi(r->extensions, "--extensions"));
    Field(record.module, Ansi(r->module, "--module"));
    Field(record.name, Ansi(r->name, "--name"));
    // A registration stopped or refused part-way is taken back: it was not
    // there before.
    ChangesAllOrNothing([&](client::ChangeRun &run) {
      Check(Add(run, client::ChangeRun::Catalogue::kInstallConduits, installId,
                [&] { return any ? ImRegister(record) : ImRegisterID(installId); }),
            family.Subject(id));
    });
  });
  CLI::App *unregister = noun->add_subcommand("unregister", "Unregisters an install conduit");
  unregister->add_option("ID", r->id, "the install ID")->required();
  Bind(unregister, chosen, [=] {
    const std::string id = Ansi(r->id, "ID");
    const uint32_t installId = InstallId(id);
    Removed(ImUnregisterID(installId), family.Subject(id), installId != 0);
  });
  AddValueCommands(noun, family, context, chosen);
}

}  // namespace

void AddCatalogueCommands(CLI::App &app, const Context &context, Action *chosen) {
  AddConduit(app, context, chosen);
  AddUi(app, context, chosen);
  AddInstallConduit(app, context, chosen);
}

}  // namespace tool
