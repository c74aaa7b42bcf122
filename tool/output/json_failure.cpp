/*
 * Reports a failed run either as a plain error line after the output kept so far, or as a JSON
 * error object that takes the place of that output, followed by the same line. The choice comes
 * from the raw arguments, so it needs no parsed options.
 */
#include "tool/output/json_failure.h"

#include <cstring>

#include "tool/output/output.h"
#include "tool/output/streams.h"

namespace tool {

bool WantsJson(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0)
      return false;
    if (std::strcmp(argv[i], "--json") == 0)
      return true;
  }
  return false;
}

void Fallen(int argc, char **argv, const Failure &failure) {
  if (!WantsJson(argc, argv)) {
    AbandonOutput();
    ErrorLine("velkor: " + failure.message);
    return;
  }
  DiscardOutput();
  // Code and name stay null for a failure of the tool's own; name also stays null for a code
  // without an entry in the table.
  Json error{{"code", nullptr}, {"name", nullptr}, {"message", failure.message}, {"status", failure.status}};
  if (failure.code != 0) {
    error["code"] = failure.code;
    const char *name = CodeName(failure.code);
    if (*name)
      error["name"] = name;
  }
  if (!failure.json.empty()) {
    // With exceptions turned off, text that does not parse gives a discarded value, which the
    // object test below passes over.
    const Json more = Json::parse(failure.json, nullptr, false);
    if (more.is_object())
      for (auto &[key, item] : more.items())
        error[key] = item;
  }
  try {
    if (JsonLines())
      Out() << Json{{"error", error}}.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    else
      PrintJson(Json{{"error", error}});
  } catch (...) {
    // The error line below still tells.
  }
  AbandonOutput();
  ErrorLine("velkor: " + failure.message);
}

}  // namespace tool
