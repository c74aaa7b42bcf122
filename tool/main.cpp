// velkor: the desktop's catalogue for people and scripts. Every operation
// the library's exported functions offer goes through them.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <set>

#include "frame/client.h"
#include "include/velkor.h"
#include "tool/commands/check.h"
#include "tool/commands/cli.h"
#include "tool/commands/command_table.h"
#include "tool/commands/commands.h"
#include "tool/commands/watch.h"
#include "tool/output/failure.h"
#include "tool/output/json_failure.h"
#include "tool/output/output.h"
#include "tool/output/streams.h"
#include "tool/output/text.h"
#include "tool/system/disk.h"
#include "tool/system/process.h"
#include "tool/system/unit.h"

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

// Commands that only read: they never make a registry where there is none.
bool OnlyReads(const std::vector<const CLI::App *> &chosen) {
  static const std::set<std::string> reading = {"status", "list",  "show",  "get",
                                                "export", "check", "watch", "recover"};
  return !chosen.empty() && reading.count(chosen.back()->get_name()) > 0 &&
         !tool::CheckWrites(*chosen.back());
}

#ifndef _WIN32
// The registry file as the command may use it: a file of the user's that
// can be opened, or, for a command that writes, a place where one can be
// made.
void CheckRegistryFile(bool onlyReads) {
  const std::string path = client::HiveFile();
  if (path.empty())
    tool::Refuse("no registry file: neither VELKOR_REGISTRY, XDG_CONFIG_HOME nor HOME names a place for it");
  std::string reason;
  switch (tool::KindOf(path, &reason)) {
    case tool::PathKind::kMissing:
      if (onlyReads)
        tool::Refuse("no registry at " + path);
      return;
    case tool::PathKind::kDirectory:
      tool::Refuse("the registry " + path + " is a directory, not a file");
    case tool::PathKind::kOther:
      tool::Refuse("the registry " + path + " is not a regular file");
    case tool::PathKind::kUnreachable:
      tool::Refuse("the registry " + path + " cannot be reached: " + reason);
    case tool::PathKind::kFile:
      break;
  }
  if (access(path.c_str(), onlyReads ? R_OK : R_OK | W_OK) != 0)
    tool::Refuse("the registry " + path + " cannot be " + (onlyReads ? "read" : "written") + ": " +
                 std::strerror(errno));
}
#endif

// For --json, what a changing command that prints nothing of its own
// did: the command, the arguments it was given, and what it adds.
tool::Json WriteReport(const std::vector<const CLI::App *> &commands) {
  std::string done;
  for (const CLI::App *command : commands)
    done += (done.empty() ? "" : " ") + command->get_name();
  tool::Json arguments = tool::Json::object();
  for (const CLI::Option *option : commands.back()->get_options()) {
    if (option->count() == 0 || option->get_name() == "--help")
      continue;
    const std::string name = option->get_name();
    if (option->get_items_expected_max() == 0) {
      arguments[name] = true;
      continue;
    }
    const std::vector<std::string> &results = option->results();
    tool::Json given = tool::Json::array();
    for (const std::string &result : results)
      given.push_back(result);
    arguments[name] = given.size() == 1 && option->get_items_expected_max() <= 1 ? given[0] : given;
  }
  tool::Json report{{"done", done}, {"arguments", arguments}};
  for (auto &[name, item] : tool::ReportFields().items())
    report[name] = item;
  return report;
}

// Written by hand for the footer, so an option added to or dropped from the app in Run has to be
// changed here too.
constexpr char kGlobalOptions[] =
    "Options of every command:\n"
    "  --json            machine-readable output on standard output\n"
#ifndef _WIN32
    "  --registry FILE   the registry file (as VELKOR_REGISTRY)\n"
#endif
    "  -h,--help         this help";

int Run(int argc, char **argv) {
  tool::BinaryStandardStreams();
#ifndef _WIN32
  // A file-size limit fails the write, which says so, instead of ending the run.
  signal(SIGXFSZ, SIG_IGN);
#endif
  std::vector<std::string> args = tool::Arguments(argc, argv);
  if (!args.empty())
    args.erase(args.begin());
  tool::TakeHelpWords(&args);
  const bool versionJson = args.size() == 2 && ((args[0] == "--version" && args[1] == "--json") ||
                                                (args[0] == "--json" && args[1] == "--version"));
  if (versionJson || (args.size() == 1 && args[0] == "--version")) {
    if (versionJson)
      tool::PrintJson(tool::Json{{"tool", VELKOR_TOOL_VERSION},
                                 {"library", VELKOR_TOOL_VERSION},
                                 {"interfaceVersion", VkGetLibVersion()}});
    else
      tool::Out() << "velkor " << VELKOR_TOOL_VERSION << "\n"
                  << "VELKOR library " << VELKOR_TOOL_VERSION << ", interface version " << VkGetLibVersion()
                  << "\n";
    tool::FinishOutput();
    return tool::kSuccess;
  }

  CLI::App app(
      "The desktop's catalogue of conduits, UI modules, install conduits and notifiers, and the "
      "sync manager's settings, in the current user's registry.",
      "velkor");
  // Only - and -- start options, on Windows too: /x is a path.
  app.allow_windows_style_options(false);
  // Global options are taken after any command too.
  app.fallthrough();
  app.require_subcommand(1);
  tool::Context context;
  std::string registry;
  app.add_flag("--json", context.json, "machine-readable output on standard output");
#ifndef _WIN32
  CLI::Option *registryOption =
      app.add_option("--registry", registry, "the registry file (as VELKOR_REGISTRY)");
#endif
  app.add_flag("--version", "the tool's and the library's versions");
  tool::Action chosen;
  bool helpChosen = false;
  CLI::App *help = app.add_subcommand("help", "The commands, or a command's help: velkor help COMMAND");
  std::vector<std::string> topic;
  help->add_option("COMMAND", topic, "a command, and its subcommand");
  help->callback([&] {
    helpChosen = true;
    const CLI::App *about = &app;
    std::string name = "velkor";
    for (const std::string &word : topic) {
      const CLI::App *next = nullptr;
      for (const CLI::App *command : about->get_subcommands([](const CLI::App *) { return true; }))
        if (command->get_name() == word)
          next = command;
      if (!next)
        tool::Usage(word + ": no such command (see velkor help)");
      about = next;
      name += " " + word;
    }
    chosen = [&app, about, name] { tool::Out() << tool::HelpOf(app, about, name); };
  });
  tool::AddManagerCommands(app, context, &chosen);
  tool::AddCatalogueCommands(app, context, &chosen);
  tool::AddKeyCommands(app, context, &chosen);
  tool::AddFileCommands(app, context, &chosen);
  tool::AddCheckCommand(app, context, &chosen);
  tool::AddRecoverCommand(app, context, &chosen);
  tool::AddWatchCommand(app, context, &chosen);
  tool::AddGlobalFooter(app, kGlobalOptions);
  tool::AddCommandTable(app);

  tool::CheckCommandWords(app, args);
  std::reverse(args.begin(), args.end());
  try {
    app.parse(args);
  } catch (const CLI::CallForHelp &) {
    tool::Out() << app.help();
    tool::FinishOutput();
    return tool::kSuccess;
  } catch (const CLI::CallForAllHelp &) {
    tool::Out() << app.help("", CLI::AppFormatMode::All);
    tool::FinishOutput();
    return tool::kSuccess;
  } catch (const CLI::Success &) {
    // A command that did its whole work while the line was parsed.
    return tool::kSuccess;
  } catch (const CLI::ParseError &e) {
    throw tool::Failure{tool::kUsage, tool::UsageMessage(app, e), 0, ""};
  }
  if (!chosen)
    tool::Usage("a command is required (see velkor help)");
  if (helpChosen) {
    chosen();
    tool::FinishOutput();
    return tool::kSuccess;
  }
  const std::vector<const CLI::App *> commands = tool::ChosenCommands(app);
  const bool onlyReads = OnlyReads(commands);
  // check: 0 clean, 1 findings, 2 when what it checks cannot be read.
  if (commands.back()->get_name() == "check")
    tool::SetFailedStatus(tool::kUsage);
  // watch prints one JSON object a line, its failure too.
  if (commands.back()->get_name() == "watch")
    tool::SetJsonLines();
#ifndef _WIN32
  // Natively a unit takes its own change back: there is never anything to
  // recover, with or without a registry.
  if (commands.back()->get_name() == "recover") {
    chosen();
    tool::FinishOutput();
    return tool::kSuccess;
  }
  if (registryOption->count() > 0) {
    if (registry.empty())
      tool::Usage("--registry takes a file, not an empty text");
    setenv("VELKOR_REGISTRY", registry.c_str(), 1);
  }
  CheckRegistryFile(onlyReads);
#endif
  if (!tool::AttachLibrary())
    tool::Refuse("the library could not be loaded");
  struct Detach {
    ~Detach() { tool::DetachLibrary(); }
  } detach;
  tool::BeginUnit(!onlyReads);
  try {
    chosen();
  } catch (...) {
    tool::EndUnit(tool::KeepsWhatWasDone());
    throw;
  }
  tool::SetFailedStatus(tool::kFailed);
  if (context.json && !onlyReads && tool::OutputEmpty())
    tool::PrintJson(WriteReport(commands));
  // What the command prints is part of it: written before its unit is
  // kept, and when it cannot be, the change is taken back where it can be.
  try {
    tool::FinishOutput();
  } catch (tool::Failure &failure) {
    tool::TakeBackRun(failure, !onlyReads);
    tool::EndUnit(false);
    throw;
  }
  tool::EndUnit(true);
  return tool::ExitStatusOfRun();
}

}  // namespace

int main(int argc, char **argv) {
  try {
    return Run(argc, argv);
  } catch (const tool::Failure &failure) {
    const tool::Failure ended = tool::Ended(failure);
    tool::Fallen(argc, argv, ended);
    return ended.status;
  } catch (const std::exception &e) {
    tool::Fallen(argc, argv, tool::Failure{tool::kFailed, e.what(), 0, ""});
    return tool::kFailed;
  }
}
