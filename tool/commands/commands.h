// The tool's commands, added to the command line by family. Each command's
// work is handed to *chosen while the line is parsed and run once parsing
// is done and the library is attached.
#pragma once
#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <string>

#include "tool/output/output.h"

namespace tool {

using Action = std::function<void()>;

// conduit, ui, install-conduit
void AddCatalogueCommands(CLI::App &app, const Context &context, Action *chosen);
// notifier, setting, status
void AddManagerCommands(CLI::App &app, const Context &context, Action *chosen);
// export, import, restore
void AddFileCommands(CLI::App &app, const Context &context, Action *chosen);
// key, value
void AddKeyCommands(CLI::App &app, const Context &context, Action *chosen);

// Helpers of the commands.

// Makes action the work of command when the command is chosen.
void Bind(CLI::App *command, Action *chosen, Action action);
// A text from a getter of the library, the buffer grown as it asks; fails
// with subject when the getter fails.
std::string ReadText(const std::function<int32_t(char *, int32_t *)> &get, const std::string &subject);
// A 32-bit number given on the command line, decimal or 0x-hexadecimal, or
// with a minus sign where negative is true; a usage error otherwise.
uint32_t ParseNumber(const std::string &text, const std::string &what);
int32_t ParseSigned(const std::string &text, const std::string &what);
// Prints rows (objects of the same fields) as a JSON array or as a table
// headed by the fields' names in capitals.
void PrintRows(const Context &context, const std::vector<std::string> &fields, const Json &rows);
// Prints one value: the value's own type read from the registry, its
// content through the library's getter of that type. section and name are
// the registry's texts, subject the UTF-8 words for messages.
void PrintValue(const Context &context, const std::string &section, const std::string &name,
                const std::string &subject, const std::function<int32_t(char *, int32_t *)> &getText,
                const std::function<int32_t(uint32_t *)> &getNumber);

}  // namespace tool
