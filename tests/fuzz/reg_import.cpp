// The .reg reader of the velkor command with the input as the file: it gives
// either changes or one fault whose line lies inside the file; and the keys
// and values the changes leave, written as a file again, read back the same.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/fuzz_hive.h"
#include "tool/regfile/regfile.h"

using fuzzsupport::Check;

namespace {

constexpr const char *kCall = "regfile::Parse";

using Values = std::map<std::pair<std::string, std::string>, std::pair<uint32_t, std::string>>;

// The values the changes leave, by section and name.
Values Result(const std::vector<regfile::Change> &changes) {
  Values values;
  for (const regfile::Change &change : changes) {
    switch (change.kind) {
      case regfile::Change::kCreateKey:
        break;
      case regfile::Change::kDeleteKey:
        for (auto it = values.begin(); it != values.end();) {
          const std::string &section = it->first.first;
          const bool below =
              section == change.section || (section.size() > change.section.size() &&
                                            section.compare(0, change.section.size(), change.section) == 0 &&
                                            section[change.section.size()] == '\\');
          it = below ? values.erase(it) : std::next(it);
        }
        break;
      case regfile::Change::kSetValue:
        values[{change.section, change.value.name}] = {change.value.type, change.value.data};
        break;
      case regfile::Change::kDeleteValue:
        values.erase({change.section, change.value.name});
        break;
    }
  }
  return values;
}

int Lines(const std::string &bytes) {
  return static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  std::vector<regfile::Change> changes;
  regfile::ParseError error;
  if (!regfile::Parse(bytes, &changes, &error)) {
    Check(changes.empty(), kCall, "a refused file gave changes", static_cast<long long>(changes.size()));
    // A UTF-16 file counts its lines in characters; every line ends in one.
    Check(error.line >= 1 && error.line <= Lines(bytes), kCall, "the fault's line lies outside the file",
          error.line);
    Check(!error.message.empty(), kCall, "the fault has no message");
    return 0;
  }
  const Values values = Result(changes);
  std::map<std::string, regfile::Key> keys;
  for (const auto &[where, value] : values) {
    regfile::Key &key = keys[where.first];
    key.section = where.first;
    key.values.push_back(client::RawValue{where.second, value.first, value.second});
  }
  std::vector<regfile::Key> ordered;
  for (auto &[section, key] : keys)
    ordered.push_back(key);
  std::vector<regfile::Change> again;
  regfile::ParseError againError;
  std::string file, problem;
  if (!regfile::Write(ordered, &file, &problem)) {
    // Only a key name with a line break is refused, and only a UTF-16 or
    // UTF-8 file, turned into lines, can never hold one.
    bool lineBreak = false;
    for (const regfile::Key &key : ordered)
      lineBreak = lineBreak || key.section.find_first_of("\r\n") != std::string::npos;
    Check(lineBreak, "regfile::Write", "refused keys whose names hold no line break");
    return 0;
  }
  Check(regfile::Parse(file, &again, &againError), "regfile::Write", "its own file is refused at line",
        againError.line);
  Check(Result(again) == values, "regfile::Write", "its own file reads back other values",
        static_cast<long long>(values.size()));
  return 0;
}
