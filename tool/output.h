// What the tool prints: plain aligned tables for people, JSON for scripts,
// and the forms of registry values in both.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "store/raw_values.h"

namespace tool {

using Json = nlohmann::ordered_json;

// The options every command shares.
struct Context {
  bool json = false;
};

// Columns aligned on the widest cell, two spaces apart.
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

// A value's type as people read it: text, number, binary, ...
std::string TypeName(uint32_t type);
// A value for people: texts in UTF-8, numbers in decimal, other types
// as their bytes in hexadecimal.
std::string ValueText(const store::RawValue &value);
// A value for scripts: texts as strings, numbers as numbers, other types as
// {"type": N, "hex": "..."}.
Json ValueJson(const store::RawValue &value);
// The values of a key as people and scripts see them.
void PrintValues(const Context &context, Json object, const std::vector<store::RawValue> &values);

// Whether value is a plain text a text getter reads, or a 32-bit number.
bool IsText(const store::RawValue &value);
bool IsNumber(const store::RawValue &value);

}  // namespace tool
