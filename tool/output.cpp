#include "tool/output.h"

#include <cstdio>

#include "platform/registry.h"
#include "tool/streams.h"
#include "tool/text.h"

namespace tool {
namespace {

// Characters of a UTF-8 text, as columns of a terminal.
size_t Width(const std::string &text) {
  size_t width = 0;
  for (char c : text)
    width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return width;
}

std::string Hex(const std::string &data, const char *separator) {
  std::string out;
  char byte[3];
  for (size_t i = 0; i < data.size(); ++i) {
    // Without the cast a negative char would be widened with its sign, and the two digits would
    // not fit the buffer.
    std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(data[i]));
    if (i > 0)
      out += separator;
    out += byte;
  }
  return out;
}

// Needs four bytes, lowest first, which IsNumber ensures: 10 27 00 00 gives 10000. The top byte is
// widened before its shift so that it cannot run into the sign bit of an int.
uint32_t Number(const store::RawValue &value) {
  const auto *b = reinterpret_cast<const unsigned char *>(value.data.data());
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

}  // namespace

void Table::Print() const {
  std::vector<size_t> widths;
  for (const auto &row : rows_)
    for (size_t i = 0; i < row.size(); ++i) {
      if (widths.size() <= i)
        widths.push_back(0);
      widths[i] = std::max(widths[i], Width(row[i]));
    }
  for (const auto &row : rows_) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size())
        line += std::string(widths[i] - Width(row[i]) + 2, ' ');
    }
    Out() << line << '\n';
  }
}

void PrintJson(const Json &value) {
  // With the replace handler a byte that is not valid UTF-8 becomes the replacement character; the
  // default handler would throw. Other non-ASCII characters are written unescaped.
  Out() << value.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

bool IsText(const store::RawValue &value) {
  return value.type == plat::kRegSz;
}

bool IsNumber(const store::RawValue &value) {
  return value.type == plat::kRegDword && value.data.size() == 4;
}

std::string TypeName(uint32_t type) {
  switch (type) {
    case plat::kRegNone:
      return "none";
    case plat::kRegSz:
      return "text";
    case plat::kRegExpandSz:
      return "expand-text";
    case plat::kRegBinary:
      return "binary";
    case plat::kRegDword:
      return "number";
    case plat::kRegMultiSz:
      return "multi-text";
    case plat::kRegQword:
      return "qword";
    default:
      return "type-" + std::to_string(type);
  }
}

std::string ValueText(const store::RawValue &value) {
  if (IsText(value))
    return Utf8(value.data.substr(0, value.data.find('\0')));
  if (IsNumber(value))
    return std::to_string(Number(value));
  return Hex(value.data, ",");
}

Json ValueJson(const store::RawValue &value) {
  if (IsText(value))
    return ValueText(value);
  if (IsNumber(value))
    return Number(value);
  return Json{{"type", value.type}, {"hex", Hex(value.data, "")}};
}

void PrintValues(const Context &context, Json object, const std::vector<store::RawValue> &values) {
  if (context.json) {
    Json all = Json::object();
    // The key's default value has an empty name: it stays an empty key in JSON and reads
    // "(default)" in the table.
    for (const store::RawValue &value : values)
      all[Utf8(value.name)] = ValueJson(value);
    object["values"] = all;
    PrintJson(object);
    return;
  }
  Table about;
  for (auto &[name, item] : object.items())
    about.Add({name, item.is_string() ? item.get<std::string>() : item.dump()});
  about.Print();
  Table table({"NAME", "TYPE", "VALUE"});
  for (const store::RawValue &value : values)
    table.Add({value.name.empty() ? "(default)" : Utf8(value.name), TypeName(value.type), ValueText(value)});
  Out() << '\n';
  table.Print();
}

}  // namespace tool
