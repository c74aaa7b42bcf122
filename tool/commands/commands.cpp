#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "frame/client.h"
#include "include/velkor.h"
#include "tool/commands/commands.h"
#include "tool/output/failure.h"
#include "tool/output/streams.h"

namespace tool {

void Bind(CLI::App *command, Action *chosen, Action action) {
  command->callback([chosen, action] { *chosen = action; });
}

std::string ReadText(const std::function<int32_t(char *, int32_t *)> &get, const std::string &subject) {
  std::vector<char> buffer(256);
  for (;;) {
    int32_t size = static_cast<int32_t>(buffer.size());
    int32_t rc = get(buffer.data(), &size);
    // Some getters tell the size they need, others only that it is more.
    if (rc == ERR_BUFFER_TOO_SMALL && buffer.size() < (1u << 24)) {
      buffer.assign(std::max(buffer.size() * 2, static_cast<size_t>(size > 0 ? size : 0)), '\0');
      continue;
    }
    Check(rc, subject);
    size_t length = 0;
    while (length < buffer.size() && buffer[length])
      ++length;
    return std::string(buffer.data(), length);
  }
}

namespace {

bool Parse(const std::string &text, bool negative, int64_t *value) {
  if (text.empty() || text.size() > 20)
    return false;
  const char *start = text.c_str();
  bool minus = negative && *start == '-';
  const char *digits = minus ? start + 1 : start;
  if (*digits == '-' || *digits == '+' || *digits == ' ' || !*digits)
    return false;
  int base = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') ? 16 : 10;
  char *end = nullptr;
  errno = 0;
  long long parsed = std::strtoll(start, &end, base);
  *value = parsed;
  return errno == 0 && *end == '\0';
}

}  // namespace

uint32_t ParseNumber(const std::string &text, const std::string &what) {
  int64_t value = 0;
  if (!Parse(text, false, &value) || value < 0 || value > 0xFFFFFFFFll)
    Usage(what + " must be a number from 0 to 4294967295 (decimal, or hexadecimal after 0x): " + text);
  return static_cast<uint32_t>(value);
}

int32_t ParseSigned(const std::string &text, const std::string &what) {
  int64_t value = 0;
  if (!Parse(text, true, &value) || value < INT32_MIN || value > INT32_MAX)
    Usage(what + " must be a signed 32-bit number: " + text);
  return static_cast<int32_t>(value);
}

void PrintRows(const Context &context, const std::vector<std::string> &fields, const Json &rows) {
  if (context.json) {
    PrintJson(rows);
    return;
  }
  std::vector<std::string> headings;
  for (std::string field : fields) {
    for (char &c : field)
      c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    headings.push_back(field);
  }
  Table table(headings);
  for (const Json &row : rows) {
    std::vector<std::string> cells;
    for (const std::string &field : fields) {
      const Json &cell = row.at(field);
      cells.push_back(cell.is_string() ? cell.get<std::string>() : cell.dump());
    }
    table.Add(cells);
  }
  table.Print();
}

void PrintValue(const Context &context, const std::string &section, const std::string &name,
                const std::string &subject, const std::function<int32_t(char *, int32_t *)> &getText,
                const std::function<int32_t(uint32_t *)> &getNumber) {
  client::RawValue value;
  bool found = false;
  if (int32_t rc = client::ReadValue(section, name, &value, &found))
    Fail(subject, rc);
  if (!found)
    Fail(subject, ERR_NOT_FOUND);
  if (IsText(value)) {
    value.data = ReadText(getText, subject) + '\0';
  } else if (IsNumber(value)) {
    uint32_t number = 0;
    Check(getNumber(&number), subject);
    for (int i = 0; i < 4; ++i)
      value.data[i] = static_cast<char>(number >> (8 * i) & 0xFF);
  }
  if (context.json)
    PrintJson(ValueJson(value));
  else
    Out() << ValueText(value) << '\n';
}

}  // namespace tool
