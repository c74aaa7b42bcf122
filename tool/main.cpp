// velkor: the desktop's catalogue for people and scripts. Every operation
// the library's exported functions offer goes through them.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>

#include "tool/command_table.h"
#include "tool/commands.h"
#include "tool/failure.h"
#include "tool/process.h"

namespace {

int Run(int argc, char **argv) {
  tool::BinaryStandardStreams();
  CLI::App app(
      "The desktop's catalogue of conduits, UI modules, install conduits and notifiers, and the "
      "sync manager's settings, in the current user's registry.",
      "velkor");
  // Global options are taken after any command too.
  app.fallthrough();
  app.require_subcommand(1);
  tool::Context context;
  std::string registry;
  app.add_flag("--json", context.json, "machine-readable output on standard output");
#ifndef _WIN32
  app.add_option("--registry", registry, "the registry file (as VELKOR_REGISTRY)");
#endif
  tool::Action chosen;
  CLI::App *help = app.add_subcommand("help", "This help, or a command's: velkor help COMMAND");
  std::vector<std::string> topic;
  help->add_option("COMMAND", topic, "a command, and its subcommand");
  help->callback([&] {
    const CLI::App *about = &app;
    for (const std::string &name : topic) {
      try {
        about = const_cast<CLI::App *>(about)->get_subcommand(name);
      } catch (const CLI::OptionNotFound &) {
        tool::Usage("no command is named " + name);
      }
    }
    chosen = [about] { std::cout << about->help(); };
  });
  tool::AddManagerCommands(app, context, &chosen);
  tool::AddCatalogueCommands(app, context, &chosen);
  tool::AddFileCommands(app, context, &chosen);
  tool::AddCommandTable(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &e) {
    if (e.get_exit_code() == 0)
      return app.exit(e);
    throw tool::Failure{tool::kUsage, std::string(e.what()) + " (see velkor --help)"};
  }
#ifndef _WIN32
  if (!registry.empty())
    setenv("VELKOR_REGISTRY", registry.c_str(), 1);
#endif
  if (!chosen)
    tool::Usage("a command is required (see velkor --help)");
  if (!tool::AttachLibrary())
    tool::Refuse("the library could not be loaded");
  struct Detach {
    ~Detach() { tool::DetachLibrary(); }
  } detach;
  chosen();
  std::cout.flush();
  return tool::kSuccess;
}

}  // namespace

int main(int argc, char **argv) {
  try {
    return Run(argc, argv);
  } catch (const tool::Failure &failure) {
    std::cout.flush();
    std::cerr << "velkor: " << failure.message << '\n';
    return failure.status;
  } catch (const std::exception &e) {
    std::cerr << "velkor: " << e.what() << '\n';
    return tool::kFailed;
  }
}
