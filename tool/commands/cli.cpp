/*
 * Handles the words of a command line around the CLI11 parser: help spellings, unknown commands
 * with a suggestion, and the texts for help and usage errors. TakeHelpWords and CheckCommandWords
 * work on the raw words and need only the registered commands; the first must run before the
 * second, which would take /? for a command. ChosenCommands reads what the parser marked as
 * parsed, and UsageMessage builds on it to name the innermost command reached.
 */
#include "tool/commands/cli.h"

#include <algorithm>

#include "tool/output/failure.h"

namespace tool {
namespace {

// Edit distance kept in a single row: diagonal saves the value of the previous row that row[j - 1]
// has just overwritten. From chek to check it is 1.
size_t Distance(const std::string &a, const std::string &b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Nameless subcommands are CLI11's option groups, which nobody types as a word.
std::vector<CLI::App *> Commands(CLI::App *app) {
  return app->get_subcommands([](CLI::App *c) { return !c->get_name().empty(); });
}

// The option of command (or of a command above it) named by word.
const CLI::Option *FindOption(const std::vector<CLI::App *> &path, const std::string &word) {
  // Innermost command first, so its own option wins over one of the same name above it.
  for (auto it = path.rbegin(); it != path.rend(); ++it)
    if (const CLI::Option *option = (*it)->get_option_no_throw(word))
      return option;
  return nullptr;
}

}  // namespace

void TakeHelpWords(std::vector<std::string> *args) {
  for (std::string &arg : *args) {
    if (arg == "--")
      break;
    if (arg == "/?")
      arg = "--help";
  }
}

void CheckCommandWords(CLI::App &app, const std::vector<std::string> &args) {
  std::vector<CLI::App *> path{&app};
  std::string name;  // of the command so far, without "velkor"
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    if (arg == "--")
      return;
    if (arg.size() > 1 && arg[0] == '-') {
      const std::string word = arg.substr(0, arg.find('='));
      const CLI::Option *option = FindOption(path, word);
      // With --name=value the value is in the same word, so the next word is skipped only when
      // there was no equals sign.
      if (option && option->get_items_expected_min() > 0 && word.size() == arg.size())
        ++i;  // its value
      continue;
    }
    std::vector<CLI::App *> commands = Commands(path.back());
    if (commands.empty())
      return;  // the command's own arguments
    CLI::App *found = nullptr;
    const CLI::App *nearest = nullptr;
    size_t best = std::string::npos;
    for (CLI::App *command : commands) {
      if (command->get_name() == arg)
        found = command;
      size_t d = Distance(arg, command->get_name());
      if (d < best && !command->get_group().empty()) {  // a hidden command is never suggested
        best = d;
        nearest = command;
      }
    }
    if (!found) {
      std::string message = name + arg + ": no such command";
      // The allowed distance grows with the word: 2 for a word of 5 letters, 4 for one of 12.
      if (nearest && best <= std::max<size_t>(2, arg.size() / 3))
        message += "; did you mean " + name + nearest->get_name() + "?";
      else
        message += " (see velkor " + name + "--help)";
      Usage(message);
    }
    path.push_back(found);
    name += found->get_name() + " ";
  }
}

std::vector<const CLI::App *> ChosenCommands(const CLI::App &app) {
  std::vector<const CLI::App *> chosen;
  const CLI::App *at = &app;
  for (;;) {
    std::vector<const CLI::App *> below = at->get_subcommands([](const CLI::App *) { return true; });
    const CLI::App *next = nullptr;
    // If several commands on one level were parsed, the last in the list is followed.
    for (const CLI::App *command : below)
      if (command->parsed())
        next = command;
    if (!next)
      return chosen;
    chosen.push_back(next);
    at = next;
  }
}

std::string CommandName(const std::vector<const CLI::App *> &chosen) {
  std::string name = "velkor";
  for (const CLI::App *command : chosen)
    name += " " + command->get_name();
  return name;
}

std::string HelpOf(const CLI::App &app, const CLI::App *command, const std::string &name) {
  return app.get_formatter()->make_help(command, name, CLI::AppFormatMode::Normal);
}

std::string UsageMessage(const CLI::App &app, const CLI::ParseError &error) {
  const std::vector<const CLI::App *> chosen = ChosenCommands(app);
  const CLI::App *command = chosen.empty() ? &app : chosen.back();
  const std::string name = CommandName(chosen);
  const std::string what = error.what();
  // make_usage belongs to CLI::Formatter, not its base, so another kind of formatter leaves the
  // usage empty.
  const auto *formatter = dynamic_cast<const CLI::Formatter *>(app.get_formatter().get());
  std::string usage = formatter ? formatter->make_usage(command, name) : std::string();
  while (!usage.empty() && usage.back() == '\n')
    usage.pop_back();
  // 7 is the length of "velkor" and its space. With no command chosen the name has only 6
  // characters and substr(7) would throw, hence the test.
  return (chosen.empty() ? std::string() : name.substr(7) + ": ") + what + "\n" + usage + "\n(see " + name +
         " --help)";
}

// Replaces the footer of each command below app, at any depth, but not that of app itself.
void AddGlobalFooter(CLI::App &app, const std::string &footer) {
  for (CLI::App *command : app.get_subcommands([](CLI::App *) { return true; })) {
    command->footer(footer);
    AddGlobalFooter(*command, footer);
  }
}

}  // namespace tool
