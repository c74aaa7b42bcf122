// One line per command, option and argument, tab-separated:
//   command  PATH  DESCRIPTION
//   option   PATH  NAMES  VALUE  DESCRIPTION
//   argument PATH  NAME   REQUIRED  REPEATED  DESCRIPTION
// PATH is the command's words ("velkor conduit install"), NAMES the
// option's spellings joined by commas, VALUE the name of its value (empty
// for a flag), REQUIRED and REPEATED 1 or 0. Hidden commands are left out.
#include "tool/commands/command_table.h"

#include <iostream>
#include <string>

#include "tool/output/failure.h"

namespace tool {
namespace {

// A tab or line break inside a text would split its line.
std::string Field(std::string text) {
  for (char &c : text) {
    if (c == '\t' || c == '\n' || c == '\r')
      c = ' ';
  }
  return text;
}

void PrintCommand(std::ostream &out, const CLI::App &command, const std::string &path) {
  out << "command\t" << path << '\t' << Field(command.get_description()) << '\n';
  for (const CLI::Option *option : command.get_options()) {
    if (!option->nonpositional()) {
      out << "argument\t" << path << '\t' << option->get_name() << '\t' << (option->get_required() ? 1 : 0)
          << '\t' << (option->get_items_expected_max() > 1 ? 1 : 0) << '\t'
          << Field(option->get_description()) << '\n';
      continue;
    }
    std::string names;
    for (const std::string &name : option->get_snames())
      names += (names.empty() ? "-" : ",-") + name;
    for (const std::string &name : option->get_lnames())
      names += (names.empty() ? "--" : ",--") + name;
    const std::string value = option->get_type_size() != 0 ? option->get_type_name() : std::string();
    out << "option\t" << path << '\t' << names << '\t' << Field(value) << '\t'
        << Field(option->get_description()) << '\n';
  }
  for (const CLI::App *sub : command.get_subcommands([](const CLI::App *) { return true; })) {
    if (!sub->get_group().empty())
      PrintCommand(out, *sub, path + ' ' + sub->get_name());
  }
}

}  // namespace

void AddCommandTable(CLI::App &app) {
  CLI::App *table = app.add_subcommand("command-table", "Every command, option and argument, one a line");
  table->group("");
  table->callback([&app] {
    PrintCommand(std::cout, app, app.get_name());
    if (!std::cout.flush())
      Refuse("the command table could not be written");
    throw CLI::Success();
  });
}

}  // namespace tool
