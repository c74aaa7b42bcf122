// Any key and value below the desktop root, as the registry holds them:
// keys listed and deleted, values of every type listed, read, set and
// deleted, the root's own values and a key's default value (@) among them.
#include <iostream>
#include <iterator>
#include <memory>
#include <vector>

#include "base/value_types.h"
#include "frame/client.h"
#include "include/velkor.h"
#include "tool/commands/commands.h"
#include "tool/commands/keys.h"
#include "tool/output/failure.h"
#include "tool/output/streams.h"
#include "tool/output/text.h"
#include "tool/regfile/limits.h"
#include "tool/regfile/transfer.h"
#include "tool/system/disk.h"
#include "tool/system/unit.h"

namespace tool {

std::string KeyArgument(const std::string &key, bool rootAllowed) {
  if (key.empty() || key == "\\") {
    if (!rootAllowed)
      Usage("KEY must name a key below the desktop root, not the root itself");
    return "";
  }
  const std::string what = "KEY " + Brief(key);
  const std::string section = Ansi(key, what);
  CheckKeyPath(section, what);
  return section;
}

std::string ReadInput(const std::string &file) {
  if (file != "-")
    return ReadWholeFile(file);
  std::string bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  if (std::cin.bad())
    Refuse("cannot read standard input");
  return bytes;
}

namespace {

// "@" names a key's default value, as a .reg file does.
std::string ValueNameArgument(const std::string &name) {
  if (name.empty())
    Usage("NAME names a value; @ names the key's default value");
  if (name == "@")
    return "";
  const std::string what = "NAME " + Brief(name);
  const std::string ansi = Ansi(name, what);
  CheckValueName(ansi, what);
  return ansi;
}

std::string ValueWords(const std::string &key, const std::string &name) {
  return "value " + (name.empty() ? std::string("@") : Brief(Utf8(name))) + " of " + KeyWords(key);
}

bool Exists(const std::string &section) {
  bool exists = false;
  if (int32_t rc = client::KeyExists(section, &exists))
    Fail(KeyWords(section), rc);
  return exists;
}

// Whether the library's own value functions take this value: a named value
// of a key below the root, within their name lengths.
bool LibraryTakes(const std::string &section, const std::string &name) {
  return !section.empty() && !name.empty() && section.size() <= kMaxLibraryNameBytes &&
         name.size() <= kMaxLibraryNameBytes;
}

void ListKeys(const Context &context, const std::string &section, bool recursive) {
  // Each key before its subkeys, in the registry's order, as they are read;
  // in JSON the array PrintJson would print. The listing is printed when
  // it is whole: a failure part-way prints none of it.
  size_t listed = 0;
  auto list = [&](const std::string &path) {
    if (context.json)
      Out() << (listed ? ",\n  " : "[\n  ")
            << Json(Utf8(path)).dump(-1, ' ', false, Json::error_handler_t::replace);
    else
      Out() << Utf8(path) << '\n';
    ++listed;
  };
  if (recursive) {
    if (!ForEachKey(section, [&](const regfile::Key &key) {
          if (key.section.size() != section.size())
            list(key.section);
        }))
      Fail(KeyWords(section), ERR_NOT_FOUND);
  } else {
    std::vector<std::string> names;
    bool found = false;
    if (int32_t rc = client::ReadSubkeys(section, &names, &found))
      Fail(KeyWords(section), rc);
    if (!found)
      Fail(KeyWords(section), ERR_NOT_FOUND);
    for (const std::string &name : names)
      list(section.empty() ? name : section + "\\" + name);
  }
  if (context.json)
    Out() << (listed ? "\n]\n" : "[]\n");
}

void DeleteKey(const std::string &section) {
  if (!Exists(section))
    Fail(KeyWords(section), ERR_NOT_FOUND);
  const regfile::Change change{regfile::Change::kDeleteKey, section, {}, 0};
  ChangesAllOrNothing([&](client::ChangeRun &run) {
    if (int32_t rc = Make(run, change))
      Fail(KeyWords(section), DeletionCode(rc));
  });
}

void ListValues(const Context &context, const std::string &section) {
  if (!Exists(section))
    Fail(KeyWords(section), ERR_NOT_FOUND);
  std::vector<client::RawValue> values;
  if (int32_t rc = client::ReadKeyValues(section, &values))
    Fail(KeyWords(section), rc);
  if (context.json) {
    Json rows = Json::array();
    for (const client::RawValue &value : values) {
      const Json typed = ValueJson(value);
      Json row{{"name", Utf8(value.name)}, {"type", typed["type"]}, {"data", typed["data"]}};
      rows.push_back(row);
    }
    PrintJson(rows);
    return;
  }
  Table table({"NAME", "TYPE", "DATA"});
  for (const client::RawValue &value : values)
    table.Add({value.name.empty() ? "@" : Utf8(value.name), TypeName(value.type), ValueText(value)});
  table.Print();
}

client::RawValue ReadValue(const std::string &section, const std::string &name) {
  client::RawValue value;
  bool found = false;
  if (int32_t rc = client::ReadValue(section, name, &value, &found))
    Fail(ValueWords(section, name), rc);
  if (!found)
    Fail(ValueWords(section, name), ERR_NOT_FOUND);
  return value;
}

void GetValue(const Context &context, const std::string &section, const std::string &name) {
  client::RawValue value = ReadValue(section, name);
  const std::string subject = ValueWords(section, name);
  // The library's getters read what they offer, as callers see it.
  if (LibraryTakes(section, name) && IsText(value)) {
    value.data =
        ReadText(
            [&](char *b, int32_t *s) { return OvGetValueString(section.c_str(), name.c_str(), b, s, ""); },
            subject) +
        '\0';
  } else if (LibraryTakes(section, name) && IsNumber(value)) {
    uint32_t number = 0;
    Check(OvGetValueDword(section.c_str(), name.c_str(), &number, 0), subject);
    for (int i = 0; i < 4; ++i)
      value.data[i] = static_cast<char>(number >> (8 * i) & 0xFF);
  }
  if (context.json) {
    PrintJson(ValueJson(value));
    return;
  }
  Out() << TypeName(value.type) << "  " << ValueText(value) << '\n';
}

// One line break at the end of a text read from a file is not part of it.
std::string WithoutLineEnd(std::string text) {
  if (!text.empty() && text.back() == '\n')
    text.pop_back();
  if (!text.empty() && text.back() == '\r')
    text.pop_back();
  return text;
}

uint64_t ParseQword(const std::string &text) {
  const std::string what = "VALUE";
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty() || digits.size() > (hex ? 16u : 20u) ||
      digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
    Usage(what +
          " must be a number from 0 to 18446744073709551615 (decimal, or hexadecimal after 0x): " + text);
  uint64_t value = 0;
  for (char c : digits) {
    const uint64_t digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    const uint64_t base = hex ? 16 : 10;
    if (value > (UINT64_MAX - digit) / base)
      Usage(what +
            " must be a number from 0 to 18446744073709551615 (decimal, or hexadecimal after 0x): " + text);
    value = value * base + digit;
  }
  return value;
}

std::string ParseHex(const std::string &text) {
  std::string digits;
  for (char c : text) {
    if (c == ',' || c == ' ' || c == '\n' || c == '\r' || c == '\t')
      continue;
    if (!std::isxdigit(static_cast<unsigned char>(c)))
      Usage("VALUE must be bytes in hexadecimal (01ab or 01,ab): " + Brief(text));
    digits += c;
  }
  if (digits.size() % 2)
    Usage("VALUE must be bytes in hexadecimal, two digits each: " + Brief(text));
  std::string bytes;
  for (size_t i = 0; i < digits.size(); i += 2)
    bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  return bytes;
}

// The bytes of a value of type from the command line's texts, or from a
// file's bytes (fromFile).
std::string ValueData(uint32_t type, const std::vector<std::string> &texts, bool fromFile) {
  auto one = [&]() -> std::string {
    if (texts.size() != 1)
      Usage("a value of type " + TypeName(type) + " takes one VALUE, or --file");
    return fromFile ? WithoutLineEnd(texts[0]) : texts[0];
  };
  switch (type) {
    case base::kRegSz:
    case base::kRegExpandSz:
      return Ansi(one(), "VALUE") + '\0';
    case base::kRegDword: {
      const uint32_t number = ParseNumber(one(), "VALUE");
      std::string bytes(4, '\0');
      for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(number >> (8 * i) & 0xFF);
      return bytes;
    }
    case base::kRegQword: {
      const uint64_t number = ParseQword(one());
      std::string bytes(8, '\0');
      for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>(number >> (8 * i) & 0xFF);
      return bytes;
    }
    case base::kRegMultiSz: {
      std::vector<std::string> strings = texts;
      if (fromFile) {
        // One string a line.
        strings.clear();
        std::string text = texts.empty() ? std::string() : texts[0];
        size_t at = 0;
        while (at < text.size()) {
          size_t end = text.find('\n', at);
          if (end == std::string::npos)
            end = text.size();
          strings.push_back(WithoutLineEnd(text.substr(at, end - at)));
          at = end + 1;
        }
      }
      std::string bytes;
      for (const std::string &text : strings) {
        if (text.empty())
          Usage("a multi_sz value holds no empty string: it would end the list");
        bytes += Ansi(text, "VALUE") + '\0';
      }
      return bytes + '\0';
    }
    default:  // binary
      if (fromFile) {
        if (texts.size() != 1)
          Usage("a value of type binary takes one VALUE, or --file");
        return texts[0];
      }
      return ParseHex(one());
  }
}

struct SetArguments {
  std::string key, name, type = "sz", file;
  std::vector<std::string> values;
  bool number = false;
};

void SetValue(const Context &context, const SetArguments &a) {
  const std::string section = KeyArgument(a.key, true), name = ValueNameArgument(a.name);
  uint32_t type = base::kRegSz;
  if (a.number)
    type = base::kRegDword;
  else if (!TypeByName(a.type, &type) ||
           (type != base::kRegSz && type != base::kRegExpandSz && type != base::kRegMultiSz &&
            type != base::kRegDword && type != base::kRegQword && type != base::kRegBinary))
    Usage("--type must be sz, expand_sz, multi_sz, dword, qword or binary: " + a.type);
  std::vector<std::string> texts = a.values;
  const bool fromFile = !a.file.empty();
  if (fromFile) {
    if (!texts.empty())
      Usage("VALUE and --file cannot both be given");
    texts.push_back(ReadInput(a.file));
  } else if (texts.empty() && type != base::kRegMultiSz) {
    Usage("VALUE is required, or --file");
  }
  const client::RawValue value{name, type, ValueData(type, texts, fromFile)};
  const std::string subject = ValueWords(section, name);
  // A value of another type is replaced, as the system's own tools do; the
  // output says what it was.
  client::RawValue old;
  bool found = false;
  if (int32_t rc = client::ReadValue(section, name, &old, &found))
    Fail(subject, rc);
  const bool replaces = found && old.type != type;
  if (replaces) {
    if (context.json)
      ReportField("replaced", ValueJson(old));
    else
      Out() << subject << ": replaced " << TypeName(old.type) << " " << ValueText(old) << '\n';
  }
  // A text or number the library's own setters take goes through them.
  std::function<int32_t()> write;
  if (!replaces && LibraryTakes(section, name) && type == base::kRegSz &&
      value.data.find('\0') == value.data.size() - 1) {
    write = [&] { return OvSetValueString(section.c_str(), name.c_str(), value.data.c_str()); };
  } else if (!replaces && LibraryTakes(section, name) && type == base::kRegDword) {
    const auto *b = reinterpret_cast<const unsigned char *>(value.data.data());
    const uint32_t number = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    write = [&section, &name, number] { return OvSetValueDword(section.c_str(), name.c_str(), number); };
  }
  const regfile::Change change{regfile::Change::kSetValue, section, value, 0};
  ChangesAllOrNothing([&](client::ChangeRun &run) { Check(Make(run, change, write), subject); });
}

void DeleteValue(const std::string &section, const std::string &name) {
  ReadValue(section, name);  // it must be there
  const regfile::Change change{regfile::Change::kDeleteValue, section, {name, 0, ""}, 0};
  ChangesAllOrNothing([&](client::ChangeRun &run) {
    if (int32_t rc = Make(run, change))
      Fail(ValueWords(section, name), DeletionCode(rc));
  });
}

void AddKey(CLI::App &app, const Context &context, Action *chosen) {
  CLI::App *noun = app.add_subcommand("key", "Any key below the desktop root: list, delete");
  noun->require_subcommand(1);
  auto key = std::make_shared<std::string>();
  auto recursive = std::make_shared<bool>(false);
  CLI::App *list = noun->add_subcommand("list", "The subkeys of KEY (the desktop root without it)");
  list->add_option("KEY", *key, "a key below the desktop root; \\ is the root");
  list->add_flag("--recursive,-r", *recursive, "every key below it, each before its subkeys");
  Bind(list, chosen, [=, &context] { ListKeys(context, KeyArgument(*key, true), *recursive); });
  CLI::App *remove = noun->add_subcommand("delete", "Deletes KEY with every key and value below it");
  remove->add_option("KEY", *key, "a key below the desktop root")->required();
  Bind(remove, chosen, [=] { DeleteKey(KeyArgument(*key, false)); });
}

void AddValue(CLI::App &app, const Context &context, Action *chosen) {
  CLI::App *noun = app.add_subcommand("value", "Any value below the desktop root: list, get, set, delete");
  noun->require_subcommand(1);
  auto key = std::make_shared<std::string>();
  auto name = std::make_shared<std::string>();
  auto set = std::make_shared<SetArguments>();
  const char *keyWords = "its key below the desktop root; \\ is the root";
  const char *nameWords = "its name; @ is the key's default value";

  CLI::App *list = noun->add_subcommand("list", "Every value of KEY with its type");
  list->add_option("KEY", *key, keyWords)->required();
  Bind(list, chosen, [=, &context] { ListValues(context, KeyArgument(*key, true)); });

  CLI::App *get = noun->add_subcommand("get", "One value with its type");
  get->add_option("KEY", *key, keyWords)->required();
  get->add_option("NAME", *name, nameWords)->required();
  Bind(get, chosen, [=, &context] { GetValue(context, KeyArgument(*key, true), ValueNameArgument(*name)); });

  CLI::App *put = noun->add_subcommand("set", "Sets one value");
  put->add_option("KEY", set->key, keyWords)->required();
  put->add_option("NAME", set->name, nameWords)->required();
  put->add_option("VALUE", set->values, "the data: a text, a number, hex bytes; each string of a multi_sz");
  put->add_option("--type,-t", set->type, "sz (the default), expand_sz, multi_sz, dword, qword or binary")
      ->type_name("TYPE");
  put->add_option("--file,-f", set->file,
                  "the data from FILE (- is standard input): binary its bytes, "
                  "multi_sz one string a line")
      ->type_name("FILE");
  put->add_flag("--number", set->number, "the same as --type dword");
  Bind(put, chosen, [=, &context] { SetValue(context, *set); });

  CLI::App *remove = noun->add_subcommand("delete", "Deletes one value");
  remove->add_option("KEY", *key, keyWords)->required();
  remove->add_option("NAME", *name, nameWords)->required();
  Bind(remove, chosen, [=] { DeleteValue(KeyArgument(*key, true), ValueNameArgument(*name)); });
}

}  // namespace

void AddKeyCommands(CLI::App &app, const Context &context, Action *chosen) {
  AddKey(app, context, chosen);
  AddValue(app, context, chosen);
}

}  // namespace tool
