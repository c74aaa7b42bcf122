#include "tool/output.h"

#include <cstdio>
#include <iostream>

#include "platform/codepage.h"
#include "platform/registry.h"

namespace tool {
namespace {

std::string Utf8(const std::u16string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Hex(const std::string &data, const char *separator) {
  std::string out;
  char byte[3];
  for (size_t i = 0; i < data.size(); ++i) {
    std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(data[i]));
    if (i > 0)
      out += separator;
    out += byte;
  }
  return out;
}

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
      widths[i] = std::max(widths[i], row[i].size());
    }
  for (const auto &row : rows_) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size())
        line += std::string(widths[i] - row[i].size() + 2, ' ');
    }
    std::cout << line << '\n';
  }
}

void PrintJson(const Json &value) {
  std::cout << value.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

Json JsonText(const std::string &ansi) {
  std::u16string wide;
  if (plat::AnsiToUtf16(ansi, &wide))
    return Utf8(wide);
  return ansi;  // bytes the page does not define are shown replaced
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
    return value.data.substr(0, value.data.find('\0'));
  if (IsNumber(value))
    return std::to_string(Number(value));
  return Hex(value.data, ",");
}

Json ValueJson(const store::RawValue &value) {
  if (IsText(value))
    return JsonText(ValueText(value));
  if (IsNumber(value))
    return Number(value);
  return Json{{"type", value.type}, {"hex", Hex(value.data, "")}};
}

void PrintValues(const Context &context, Json object, const std::vector<store::RawValue> &values) {
  if (context.json) {
    Json all = Json::object();
    for (const store::RawValue &value : values)
      all[JsonText(value.name).get<std::string>()] = ValueJson(value);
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
    table.Add({value.name.empty() ? "(default)" : value.name, TypeName(value.type), ValueText(value)});
  std::cout << '\n';
  table.Print();
}

}  // namespace tool
