// A registry tree drawn from the input, exported as the velkor command
// exports it, imported into an empty hive and compared: every key, value,
// type and byte comes back, or the export refuses a name the format cannot
// carry, naming it.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "frame/client.h"
#include "platform/registry.h"
#include "store/raw_values.h"
#include "store/store.h"
#include "support/fuzz_hive.h"
#include "tool/output/failure.h"
#include "tool/regfile/regfile.h"
#include "tool/regfile/transfer.h"

using fuzzsupport::Check;

namespace {

// A cursor over the fuzzer's bytes. Past the end Byte gives 0 and moves no further, so a tree can
// be cut short at any point and still decode the same way each time.
struct Input {
  const uint8_t *data;
  size_t size;
  size_t at = 0;

  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  // The first byte picks the length modulo most + 1: with most 8, a byte of 20 asks for 20 % 9 = 2
  // bytes. Fewer come back when the input ends first.
  std::string Bytes(size_t most) {
    std::string out;
    for (size_t n = Byte() % (most + 1); n > 0 && More(); --n)
      out += static_cast<char>(Byte());
    return out;
  }
};

// A name of one to eight bytes without the key separator or NUL.
std::string Name(Input &in) {
  std::string name = in.Bytes(8);
  for (char &c : name)
    if (c == '\\' || c == '\0')
      c = '_';
  // A length of zero would leave an empty path component, hence the fallback.
  return name.empty() ? "k" : name;
}

using Hive =
    std::pair<std::set<std::string>, std::set<std::tuple<std::string, std::string, uint32_t, std::string>>>;

// Sets make the comparison independent of the order of enumeration. Keys are kept apart from
// values so that a key without values is compared too.
Hive Read() {
  Hive hive;
  for (const regfile::Key &key : tool::KeysAt("")) {
    hive.first.insert(key.section);
    for (const store::RawValue &value : key.values)
      hive.second.insert({key.section, value.name, value.type, value.data});
  }
  return hive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzsupport::StartInput();
  Input in{data, size};
  const uint32_t types[] = {
      plat::kRegSz,      plat::kRegSz,   plat::kRegDword, plat::kRegBinary,         plat::kRegExpandSz,
      plat::kRegMultiSz, plat::kRegNone, plat::kRegQword, plat::kRegDwordBigEndian, 0x10000u};
  bool lineBreak = false;
  for (int values = 0; values < 24 && in.More(); ++values) {
    const uint8_t shape = in.Byte();
    std::string section = Name(in);
    // One shape byte steers the whole value. For 0x50, 80 % 3 = 2 adds two levels below the first
    // name, (80 >> 2) % 10 = 0 picks kRegSz, the clear bit 0x80 draws a value name from the input
    // and the set bit 0x40 appends a NUL.
    for (int depth = shape % 3; depth > 0; --depth)
      section += "\\" + Name(in);
    store::RawValue value;
    value.name = shape & 0x80 ? "" : in.Bytes(10);
    if (value.name.find('\0') != std::string::npos)
      value.name.erase(value.name.find('\0'));
    value.type = types[(shape >> 2) % (sizeof types / sizeof types[0])];
    value.data = in.Bytes(40);
    // Strings are stored both with and without a closing NUL, since the export must bring back
    // either form byte for byte.
    if (value.type == plat::kRegSz && shape & 0x40)
      value.data += '\0';
    // Names the registry refuses are no part of the tree.
    if (store::WriteRawValue(section, value) == store::STORE_OK)
      lineBreak = lineBreak || section.find_first_of("\r\n") != std::string::npos;
  }
  try {
    const Hive before = Read();
    std::string file, problem;
    // The refusal has to match lineBreak in both directions. Line breaks in value names or data
    // don't set the flag, so the export must carry those.
    if (!regfile::Write(tool::KeysAt(""), &file, &problem)) {
      Check(lineBreak, "regfile::Write", "refused a tree whose key names hold no line break");
      Check(problem.find("a key name with a line break") != std::string::npos, "regfile::Write",
            "refused without naming the key");
      return 0;
    }
    Check(!lineBreak, "regfile::Write", "wrote a key name with a line break");
    // Empties the hive before the import, so nothing left from the original can hide a lost key or
    // value. The original survives only in the sets held by before.
    fuzzsupport::StartInput();
    std::vector<regfile::Change> changes;
    regfile::ParseError error;
    Check(regfile::Parse(file, &changes, &error), "regfile::Parse", "refuses the export at line", error.line);
    client::ChangeRun run(nullptr);
    // The kind is cast by number, so the enumerators of the two Change types must keep the same
    // values.
    for (const regfile::Change &change : changes)
      Check(run.Make({static_cast<client::Change::Kind>(change.kind), change.section, change.value}) ==
                store::STORE_OK,
            "client::ChangeRun", "fails on the export's line", change.line);
    Check(Read() == before, "export and import", "the hive came back other than it was",
          static_cast<long long>(before.second.size()));
  } catch (const tool::Failure &failure) {
    // A tree that cannot be read back fails the run as well, whether before or after the import.
    fuzzsupport::Fail("tool::KeysAt", failure.message.c_str(), 0);
  }
  return 0;
}
