/*
 * Formats what commands print: aligned tables, JSON documents and registry values in either form.
 * A raw value is sorted by its type and, for numbers, its size; ValueText and ValueJson share the
 * same tests and decoders, so both forms agree on what a value is. Whatever fits no decoder falls
 * back to hex. Everything goes to Out(), which keeps it until the output is written.
 */
#include "tool/output/output.h"

#include <cstdio>

#include "base/value_types.h"
#include "tool/output/streams.h"
#include "tool/output/text.h"

namespace tool {
namespace {

// The columns a code point takes on a terminal: none for combining marks
// and zero-width characters, two for wide East Asian ones.
size_t CodePointWidth(uint32_t c) {
  // Both ends belong to the range.
  struct Range {
    uint32_t first, last;
  };
  static const Range kNone[] = {{0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A},
                                {0x064B, 0x065F}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x1AB0, 0x1AFF},
                                {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0x302A, 0x302D},
                                {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}};
  static const Range kWide[] = {{0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},  {0x3400, 0x4DBF},
                                {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},  {0xF900, 0xFAFF},
                                {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},  {0x1F300, 0x1F64F},
                                {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};
  // The zero-width ranges must be tried first, because some lie inside wide ones: 0x3099 is a
  // combining mark within 0x3041 to 0x33FF and has to give 0, not 2.
  for (const Range &r : kNone)
    if (c >= r.first && c <= r.last)
      return 0;
  for (const Range &r : kWide)
    if (c >= r.first && c <= r.last)
      return 2;
  return 1;
}

}  // namespace

size_t DisplayWidth(const std::string &text) {
  size_t width = 0;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the sequence length: 0xE4 >> 4 is 14, so three bytes. A stray
    // continuation byte counts as a sequence of one.
    size_t length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : lead >> 3 == 30 ? 4 : 1;
    // Keeps the payload bits of the lead byte: for length 3 the mask is 0x0F, so E4 B8 AD starts
    // from 4 and ends as 0x4E2D, two columns wide.
    uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
    size_t used = 1;
    while (used < length && i + used < text.size() &&
           (static_cast<unsigned char>(text[i + used]) & 0xC0) == 0x80)
      c = c << 6 | (static_cast<unsigned char>(text[i + used++]) & 0x3F);
    // A sequence cut short takes one column, and only the bytes that belonged to it are passed
    // over.
    width += used == length ? CodePointWidth(c) : 1;
    i += used;
  }
  return width;
}

namespace {

std::string Hex(const std::string &data, const char *separator) {
  std::string out;
  // Two digits and the terminating null.
  char byte[3];
  for (size_t i = 0; i < data.size(); ++i) {
    std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(data[i]));
    if (i > 0)
      out += separator;
    out += byte;
  }
  return out;
}

// Reads four little-endian bytes without a length check, so IsNumber must hold first. The top byte
// is widened to unsigned before its shift, since as an int it could run into the sign bit.
uint32_t Number(const client::RawValue &value) {
  const auto *b = reinterpret_cast<const unsigned char *>(value.data.data());
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

}  // namespace

void Table::Print() const {
  // Two passes: widths need every row before the first line can be padded. Rows may differ in
  // length, so the list of widths grows as longer ones turn up.
  std::vector<size_t> widths;
  for (const auto &row : rows_)
    for (size_t i = 0; i < row.size(); ++i) {
      if (widths.size() <= i)
        widths.push_back(0);
      widths[i] = std::max(widths[i], DisplayWidth(row[i]));
    }
  for (const auto &row : rows_) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      // Pads by display width, not bytes: a cell 3 columns wide in a column of 8 gets 5 spaces
      // plus the 2 between columns. The last cell gets none.
      line += row[i];
      if (i + 1 < row.size())
        line += std::string(widths[i] - DisplayWidth(row[i]) + 2, ' ');
    }
    // Empty cells at the end of a row would otherwise leave the padding of the cells before them.
    while (!line.empty() && line.back() == ' ')
      line.pop_back();
    Out() << line << '\n';
  }
}

void PrintJson(const Json &value) {
  Out() << value.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

// One object for the whole run, made on first use; a field set twice under one name keeps the
// later value.
Json &ReportFields() {
  static Json fields = Json::object();
  return fields;
}

void ReportField(const std::string &name, Json value) {
  ReportFields()[name] = std::move(value);
}

bool IsText(const client::RawValue &value) {
  return value.type == base::kRegSz;
}

// A dword whose data is not four bytes long is no number here and is shown as hex instead.
bool IsNumber(const client::RawValue &value) {
  return value.type == base::kRegDword && value.data.size() == 4;
}

namespace {

bool IsAnyText(const client::RawValue &value) {
  return value.type == base::kRegSz || value.type == base::kRegExpandSz;
}

bool IsQword(const client::RawValue &value) {
  return value.type == base::kRegQword && value.data.size() == 8;
}

// Starts at the last byte because the data is little-endian; IsQword must hold first, as eight
// bytes are read.
uint64_t Qword(const client::RawValue &value) {
  uint64_t number = 0;
  for (int i = 7; i >= 0; --i)
    number = number << 8 | static_cast<unsigned char>(value.data[i]);
  return number;
}

// The strings of a multi-string, in UTF-8: up to the empty one that ends it.
std::vector<std::string> Strings(const std::string &data) {
  std::vector<std::string> strings;
  size_t at = 0;
  while (at < data.size()) {
    // For the bytes of a, null, b, null, null the ends found are 1, 3 and 4; the last equals its
    // start, which is the empty string that stops the loop. A final string without its null runs
    // to the end of the data.
    size_t end = data.find('\0', at);
    if (end == std::string::npos)
      end = data.size();
    if (end == at)
      break;
    strings.push_back(Utf8(data.substr(at, end - at)));
    at = end + 1;
  }
  return strings;
}

}  // namespace

// The position in the table is the type's number, so the order of the names must not change.
std::string TypeName(uint32_t type) {
  static const char *const kNames[] = {"none",
                                       "sz",
                                       "expand_sz",
                                       "binary",
                                       "dword",
                                       "dword_big_endian",
                                       "link",
                                       "multi_sz",
                                       "resource_list",
                                       "full_resource_descriptor",
                                       "resource_requirements_list",
                                       "qword"};
  if (type < sizeof kNames / sizeof kNames[0])
    return kNames[type];
  return "type-" + std::to_string(type);
}

// Searches through TypeName, so the two directions cannot drift apart; *type is left alone when no
// name matches.
bool TypeByName(const std::string &name, uint32_t *type) {
  for (uint32_t t = 0; t <= base::kRegQword; ++t)
    if (TypeName(t) == name) {
      *type = t;
      return true;
    }
  return false;
}

std::string ValueText(const client::RawValue &value) {
  // Text stops at the first null; without one, find gives npos and the whole data is taken.
  if (IsAnyText(value))
    return Utf8(value.data.substr(0, value.data.find('\0')));
  if (IsNumber(value))
    return std::to_string(Number(value));
  if (IsQword(value))
    return std::to_string(Qword(value));
  if (value.type == base::kRegMultiSz) {
    std::string joined;
    // The separator is a visible backslash and zero, not a null byte. Strings yields no empty
    // entries, so joined is empty only before the first.
    for (const std::string &text : Strings(value.data))
      joined += (joined.empty() ? "" : "\\0") + text;
    return joined;
  }
  return Hex(value.data, ",");
}

// Numbers stay JSON numbers and a multi-string becomes an array. Hex has no separator here: the
// bytes 01 ff give "01ff", where ValueText gives "01,ff".
Json ValueJson(const client::RawValue &value) {
  Json data;
  if (IsAnyText(value))
    data = ValueText(value);
  else if (IsNumber(value))
    data = Number(value);
  else if (IsQword(value))
    data = Qword(value);
  else if (value.type == base::kRegMultiSz)
    data = Strings(value.data);
  else
    data = Hex(value.data, "");
  return Json{{"type", TypeName(value.type)}, {"data", data}};
}

// The object is a copy, so adding "values" does not touch the caller's. As text, its fields become
// a table of their own above the values.
void PrintValues(const Context &context, Json object, const std::vector<client::RawValue> &values) {
  if (context.json) {
    Json all = Json::object();
    for (const client::RawValue &value : values)
      all[Utf8(value.name)] = ValueJson(value);
    object["values"] = all;
    PrintJson(object);
    return;
  }
  Table about;
  // Strings are taken out directly because dump would put quotes around them.
  for (auto &[name, item] : object.items())
    about.Add({name, item.is_string() ? item.get<std::string>() : item.dump()});
  about.Print();
  Table table({"NAME", "TYPE", "VALUE"});
  for (const client::RawValue &value : values)
    table.Add({value.name.empty() ? "(default)" : Utf8(value.name), TypeName(value.type), ValueText(value)});
  Out() << '\n';
  table.Print();
}

}  // namespace tool
