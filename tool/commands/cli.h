// The command line around the commands: help, the nearest match of a word
// that names no command, usage errors that show the command's own usage.
#pragma once
#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace tool {

// "/?" asks for help, as on Windows.
void TakeHelpWords(std::vector<std::string> *args);
// Fails (usage) when a word where a command or subcommand belongs names
// none, with the nearest one.
void CheckCommandWords(CLI::App &app, const std::vector<std::string> &args);
// The commands chosen, from the top: {"conduit", "list"}.
std::vector<const CLI::App *> ChosenCommands(const CLI::App &app);
// "velkor conduit list".
std::string CommandName(const std::vector<const CLI::App *> &chosen);
// The help of command, which chosen leads to.
std::string HelpOf(const CLI::App &app, const CLI::App *command, const std::string &name);
// The usage error of a parse that failed, with the usage of the command it
// was for.
std::string UsageMessage(const CLI::App &app, const CLI::ParseError &error);
// Gives every command a footer naming the options all of them take.
void AddGlobalFooter(CLI::App &app, const std::string &footer);

}  // namespace tool
