// What the tool prints: plain aligned tables for people, JSON for scripts,
// and the forms of registry values in both.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "frame/client.h"

namespace tool {

using Json = nlohmann::ordered_json;

// The options every command shares.
struct Context {
  bool json = false;
};

// Columns aligned on the widest cell by display width, two spaces apart;
// no line ends in a space.
class Table {
 public:
  Table() = default;
  explicit Table(std::vector<std::string> headings) : rows_{std::move(headings)} {}
  void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  void Print() const;

 private:
  std::vector<std::vector<std::string>> rows_;
};

// Prints value on standard output as JSON, one document.
void PrintJson(const Json &value);

// What a changing command that prints nothing of its own did, for --json:
// fields it adds to the report the run prints, {"done": COMMAND,
// "arguments": {...}, ...}.
void ReportField(const std::string &name, Json value);
Json &ReportFields();

// The columns a UTF-8 text takes on a terminal.
size_t DisplayWidth(const std::string &text);

// A value's type by name: sz, expand_sz, multi_sz, dword, qword, binary,
// none, ...; "type-N" for a type without a name.
std::string TypeName(uint32_t type);
// The type of a name TypeName gives; false for none.
bool TypeByName(const std::string &name, uint32_t *type);
// A value for people: texts in UTF-8, numbers in decimal, other types
// as their bytes in hexadecimal.
std::string ValueText(const client::RawValue &value);
// A value for scripts: {"type": NAME, "data": ...}, the data a string for
// sz and expand_sz, a number for dword and qword, an array of strings for
// multi_sz, and hex text for any other type or for a number of another
// size.
Json ValueJson(const client::RawValue &value);
// The values of a key as people and scripts see them.
void PrintValues(const Context &context, Json object, const std::vector<client::RawValue> &values);

// Whether value is a plain text a text getter reads, or a 32-bit number.
bool IsText(const client::RawValue &value);
bool IsNumber(const client::RawValue &value);

}  // namespace tool
