#include "tool/regfile/regfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/ascii.h"
#include "base/value_types.h"
#include "frame/client.h"
#include "tool/output/text.h"
#include "tool/regfile/limits.h"

namespace regfile {

const char kRootPath[] = "HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop";

namespace {

constexpr char kHeader4[] = "REGEDIT4";
constexpr char kHeader5[] = "Windows Registry Editor Version 5.00";
constexpr size_t kLineWidth = 76;  // hex lines are continued beyond this

// --- writing ---

// A text inside quotes, with the escapes the reader takes: a line break or
// a zero byte in a name must not end the line. Appended to out.
void AppendEscaped(std::string_view text, std::string *out) {
  for (char c : text) {
    switch (c) {
      case '\\':
      case '"':
        *out += '\\';
        *out += c;
        break;
      case '\n':
        *out += "\\n";
        break;
      case '\r':
        *out += "\\r";
        break;
      case '\0':
        *out += "\\0";
        break;
      default:
        *out += c;
    }
  }
}

// A byte as two lower-case hexadecimal digits, appended to out.
void AppendHex(unsigned char byte, std::string *out) {
  static const char kDigits[] = "0123456789abcdef";
  *out += kDigits[byte >> 4];
  *out += kDigits[byte & 0xF];
}

// A text that reads back as itself from a quoted string: one terminator at
// its end, and no line break.
bool WritableAsString(const client::RawValue &value) {
  const std::string &d = value.data;
  return value.type == base::kRegSz && !d.empty() && d.find('\0') == d.size() - 1 &&
         d.find_first_of("\r\n") == std::string::npos;
}

// The value's line (or lines), appended to out.
void WriteValue(const client::RawValue &value, std::string *out) {
  size_t lineStart = out->size();
  if (value.name.empty()) {
    *out += "@=";
  } else {
    *out += '"';
    AppendEscaped(value.name, out);
    *out += "\"=";
  }
  if (WritableAsString(value)) {
    *out += '"';
    AppendEscaped(std::string_view(value.data).substr(0, value.data.size() - 1), out);
    *out += "\"\r\n";
    return;
  }
  const auto *b = reinterpret_cast<const unsigned char *>(value.data.data());
  if (value.type == base::kRegDword && value.data.size() == 4) {
    *out += "dword:";
    for (int i = 3; i >= 0; --i)
      AppendHex(b[i], out);
    *out += "\r\n";
    return;
  }
  if (value.type == base::kRegBinary) {
    *out += "hex:";
  } else {
    char piece[32];
    std::snprintf(piece, sizeof piece, "hex(%x):", static_cast<unsigned>(value.type));
    *out += piece;
  }
  for (size_t i = 0; i < value.data.size(); ++i) {
    const bool last = i + 1 == value.data.size();
    AppendHex(b[i], out);
    if (last)
      break;
    *out += ',';
    if (out->size() - lineStart > kLineWidth) {
      *out += "\\\r\n";
      lineStart = out->size();
      *out += "  ";
    }
  }
  *out += "\r\n";
}

// --- reading ---

// The length of a key path without its trailing run of backslashes, each a
// character of its own (a double-byte character may end in 0x5C).
size_t WithoutTrailingSeparators(std::string_view path) {
  size_t keep = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\')
      continue;
    if (client::IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size())
      ++i;
    keep = i + 1;
  }
  return keep;
}

// Whether a key path below the root begins with a backslash or holds two
// in a row.
bool HasEmptyName(std::string_view section) {
  if (!section.empty() && section[0] == '\\')
    return true;
  for (size_t at = tool::FindSeparator(section); at != std::string_view::npos;
       at = tool::FindSeparator(section, at + 1))
    if (at + 1 < section.size() && section[at + 1] == '\\')
      return true;
  return false;
}

struct Line {
  int number;
  std::string text;  // in the ANSI code page, without its line end
};

// A file's lines, read a piece at a time: one line is held, not the file.
// A UTF-16 or UTF-8 file's are turned into the ANSI code page. Encodings
// the reader does not take are refused by name. After the last line end
// comes one more line, empty when the file ends in a line end.
class LineReader {
 public:
  explicit LineReader(const ReadBytes &read) : read_(read) {}

  // The file's encoding from its first bytes; false with the fault.
  bool Start(ParseError *error) {
    Fill(3);
    const auto byte = [&](size_t i) {
      return i < buffer_.size() ? static_cast<unsigned char>(buffer_[i]) : 0x100;
    };
    if (byte(0) == 0xFE && byte(1) == 0xFF) {
      *error = {1,
                "the file is UTF-16 big-endian; it must be UTF-16 little-endian with a byte-order mark, "
                "UTF-8 or the ANSI code page"};
      return false;
    }
    if (buffer_.size() >= 2 && (byte(0) == 0) != (byte(1) == 0)) {
      *error = {1, std::string("the file is UTF-16 ") + (byte(0) == 0 ? "big-endian" : "little-endian") +
                       " without a byte-order mark; it must be UTF-16 little-endian with a byte-order mark, "
                       "UTF-8 or the ANSI code page"};
      return false;
    }
    if (byte(0) == 0xFF && byte(1) == 0xFE) {
      encoding_ = kUtf16;
      at_ = 2;
    } else if (buffer_.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      encoding_ = kUtf8;
      at_ = 3;
    }
    return true;
  }

  enum Result { kLine, kEnd, kFault };
  Result Next(Line *line, ParseError *error) {
    if (done_)
      return kEnd;
    const size_t unit = encoding_ == kUtf16 ? 2 : 1;
    size_t end = at_;
    for (;;) {
      while (end + unit <= buffer_.size() && !(buffer_[end] == '\n' && (unit == 1 || buffer_[end + 1] == 0)))
        end += unit;
      if (end + unit <= buffer_.size() || eof_)
        break;
      const size_t scanned = end - at_;
      Fill(buffer_.size() - at_ + kPiece);
      end = at_ + scanned;
    }
    const bool last = end + unit > buffer_.size();
    // A UTF-16 file's odd last byte is no character.
    std::string_view raw(buffer_.data() + at_, std::min(end, buffer_.size()) - at_);
    if (last) {
      raw = raw.substr(0, raw.size() / unit * unit);
      done_ = true;
    }
    at_ = last ? buffer_.size() : end + unit;
    if (raw.size() >= unit && raw[raw.size() - unit] == '\r' && (unit == 1 || raw.back() == 0))
      raw.remove_suffix(unit);
    line->number = ++number_;
    line->text.clear();
    std::string problem;
    switch (encoding_) {
      case kAnsi:
        line->text.assign(raw);
        return kLine;
      case kUtf8: {
        std::u16string wide;
        if (!tool::Utf8ToUtf16(std::string(raw), &wide)) {
          *error = {number_, "the file begins as UTF-8 but this line is not UTF-8"};
          return kFault;
        }
        if (!tool::ToAnsi(wide, &line->text, &problem)) {
          *error = {number_, problem};
          return kFault;
        }
        return kLine;
      }
      case kUtf16: {
        std::u16string wide(raw.size() / 2, u'\0');
        for (size_t k = 0; k < wide.size(); ++k)
          wide[k] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * k]) |
                                          static_cast<unsigned char>(raw[2 * k + 1]) << 8);
        if (!tool::ToAnsi(wide, &line->text, &problem)) {
          *error = {number_, problem};
          return kFault;
        }
        return kLine;
      }
    }
    return kLine;
  }

 private:
  static constexpr size_t kPiece = 1 << 16;

  // Reads until the buffer holds want bytes from at_ on, or the file ends;
  // what lies before at_ is dropped first.
  void Fill(size_t want) {
    buffer_.erase(0, at_);
    at_ = 0;
    while (!eof_ && buffer_.size() < want) {
      const size_t had = buffer_.size();
      buffer_.resize(std::max(want, had + kPiece));
      const size_t got = read_(&buffer_[had], buffer_.size() - had);
      buffer_.resize(had + got);
      eof_ = got == 0;
    }
  }

  const ReadBytes &read_;
  std::string buffer_;
  size_t at_ = 0;
  bool eof_ = false, done_ = false;
  enum { kAnsi, kUtf8, kUtf16 } encoding_ = kAnsi;
  int number_ = 0;
};

// The text without the blanks at its start, its end, or both; views of it.
std::string_view TrimLeft(std::string_view s) {
  const size_t at = s.find_first_not_of(" \t");
  return at == std::string_view::npos ? std::string_view() : s.substr(at);
}

std::string_view TrimRight(std::string_view s) {
  const size_t at = s.find_last_not_of(" \t");
  return at == std::string_view::npos ? std::string_view() : s.substr(0, at + 1);
}

std::string_view Trim(std::string_view s) {
  return TrimRight(TrimLeft(s));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// A hexadecimal number of 1 to 8 digits, the whole of text.
bool HexNumber(const std::string &text, uint32_t *value) {
  if (text.empty() || text.size() > 8)
    return false;
  *value = 0;
  for (char c : text) {
    int digit = HexDigit(c);
    if (digit < 0)
      return false;
    *value = *value << 4 | static_cast<uint32_t>(digit);
  }
  return true;
}

class Parser {
 public:
  Parser(const TakeChange &take, ParseError *error) : take_(take), error_(error) {}

  bool Run(LineReader &lines) {
    if (!lines.Start(error_))
      return false;
    Line line;
    LineReader::Result got;
    while ((got = lines.Next(&line, error_)) == LineReader::kLine && TrimRight(line.text).empty()) {
    }
    if (got == LineReader::kFault)
      return false;
    if (got == LineReader::kEnd)
      return Fault(1, "the file is empty");
    const std::string header(TrimRight(line.text));
    if (header == kHeader5)
      unicode_ = true;
    else if (header != kHeader4)
      return Fault(line.number, std::string("not a registry file: the first line is neither ") + kHeader4 +
                                    " nor " + kHeader5);
    while ((got = lines.Next(&line, error_)) == LineReader::kLine) {
      line_ = line.number;
      std::string text(Trim(line.text));
      if (text.empty() || text[0] == ';' || text[0] == '#')
        continue;
      if (text[0] == '[') {
        if (!KeyLine(text))
          return false;
        continue;
      }
      if (text[0] != '"' && text[0] != '@')
        return Fault(line_, "expected [KEY], \"NAME\"=VALUE or @=VALUE");
      // Hex data continues over lines that end in a backslash.
      while (IsHex(text) && text.back() == '\\') {
        if ((got = lines.Next(&line, error_)) == LineReader::kFault)
          return false;
        if (got == LineReader::kEnd)
          break;
        text.pop_back();
        text += Trim(line.text);
      }
      if (!ValueLine(text))
        return false;
      if (got == LineReader::kEnd)
        return true;
    }
    return got == LineReader::kEnd;
  }

 private:
  bool Fault(int line, const std::string &message) {
    *error_ = {line, message};
    return false;
  }

  // Whether the value line's data, after its name, is of a hex kind.
  static bool IsHex(const std::string &text) {
    size_t at = 1;
    if (text[0] == '"') {
      while (at < text.size() && text[at] != '"')
        at += text[at] == '\\' ? 2 : 1;
      ++at;
    }
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
      ++at;
    if (at >= text.size() || text[at] != '=')
      return false;
    ++at;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
      ++at;
    return text.compare(at, 3, "hex") == 0;
  }

  bool KeyLine(const std::string &text) {
    if (text.back() != ']')
      return Fault(line_, "a key line must end with ]");
    if (text.find('\0') != std::string::npos)
      return Fault(line_, "a key name holds a NUL character");
    std::string_view path(text);
    path = path.substr(1, path.size() - 2);
    bool remove = !path.empty() && path[0] == '-';
    if (remove)
      path.remove_prefix(1);
    path = path.substr(0, WithoutTrailingSeparators(path));
    // The hive's short name is taken too.
    std::string longForm;
    if (path.size() >= 5 && base::SameAsciiNoCase(path.substr(0, 5), "HKCU\\")) {
      longForm = "HKEY_CURRENT_USER" + std::string(path.substr(4));
      path = longForm;
    }
    const size_t rootLength = std::strlen(kRootPath);
    if (path.size() < rootLength || !base::SameAsciiNoCase(path.substr(0, rootLength), kRootPath) ||
        (path.size() > rootLength && path[rootLength] != '\\'))
      return Fault(line_, std::string("key outside ") + kRootPath + ": " + std::string(path));
    std::string section(path.size() > rootLength ? path.substr(rootLength + 1) : std::string_view());
    if (HasEmptyName(section))
      return Fault(line_, "a key path has an empty name in it: " + std::string(path));
    current_ = section;
    inKey_ = !remove;
    take_({remove ? Change::kDeleteKey : Change::kCreateKey, std::move(section), {}, line_});
    return true;
  }

  // A quoted text from text[*at] (the opening quote) to its closing quote,
  // with its escapes read; *at ends past the closing quote.
  bool Quoted(const std::string &text, size_t *at, std::string *out) {
    for (size_t i = *at + 1; i < text.size(); ++i) {
      char c = text[i];
      if (c == '"') {
        *at = i + 1;
        return true;
      }
      if (c == '\\' && i + 1 < text.size()) {
        char next = text[++i];
        switch (next) {
          case 'n':
            c = '\n';
            break;
          case 'r':
            c = '\r';
            break;
          case '0':
            c = '\0';
            break;
          case '\\':
          case '"':
            c = next;
            break;
          default:
            return Fault(line_, std::string("unknown escape \\") + next);
        }
      }
      *out += c;
    }
    return Fault(line_, "a quoted text has no closing quote");
  }

  bool ValueLine(const std::string &text) {
    if (!inKey_)
      return Fault(line_, "a value outside a key");
    Change change{Change::kSetValue, current_, {}, line_};
    size_t at = 0;
    if (text[0] == '@') {
      at = 1;
    } else if (!Quoted(text, &at, &change.value.name)) {
      return false;
    } else if (change.value.name.find('\0') != std::string::npos) {
      return Fault(line_, "a value's name holds a NUL character");
    }
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
      ++at;
    if (at >= text.size() || text[at] != '=')
      return Fault(line_, "expected = after the value's name");
    std::string data(TrimLeft(std::string_view(text).substr(at + 1)));
    if (data == "-") {
      change.kind = Change::kDeleteValue;
    } else if (!Data(data, &change.value)) {
      return false;
    }
    take_(std::move(change));
    return true;
  }

  bool Data(const std::string &data, client::RawValue *value) {
    if (!data.empty() && data[0] == '"') {
      size_t at = 0;
      std::string text;
      if (!Quoted(data, &at, &text))
        return false;
      if (!TrimLeft(std::string_view(data).substr(at)).empty())
        return Fault(line_, "text after the closing quote");
      value->type = base::kRegSz;
      value->data = text + '\0';
      return true;
    }
    if (data.compare(0, 6, "dword:") == 0) {
      uint32_t number = 0;
      if (!HexNumber(data.substr(6), &number))
        return Fault(line_, "dword: takes 1 to 8 hexadecimal digits");
      value->type = base::kRegDword;
      value->data.clear();
      for (int i = 0; i < 4; ++i)
        value->data += static_cast<char>(number >> (8 * i) & 0xFF);
      return true;
    }
    size_t colon = data.find(':');
    std::string kind = data.substr(0, colon);
    if (colon == std::string::npos || kind.compare(0, 3, "hex") != 0)
      return Fault(line_, "unknown kind of value: " + data.substr(0, 20));
    value->type = base::kRegBinary;
    if (kind != "hex" && (kind.size() < 6 || kind[3] != '(' || kind.back() != ')' ||
                          !HexNumber(kind.substr(4, kind.size() - 5), &value->type)))
      return Fault(line_, "hex(N): takes a hexadecimal type number");
    return Bytes(data.substr(colon + 1), value);
  }

  // Two-digit bytes apart by commas; text types of a Unicode file are
  // UTF-16LE, turned into the ANSI code page.
  bool Bytes(const std::string &list, client::RawValue *value) {
    std::string bytes;
    size_t i = 0;
    while (true) {
      while (i < list.size() && (list[i] == ' ' || list[i] == '\t'))
        ++i;
      if (i == list.size())
        break;
      int high = HexDigit(list[i]), low = i + 1 < list.size() ? HexDigit(list[i + 1]) : -1;
      if (high < 0 || low < 0)
        return Fault(line_, "expected a byte of two hexadecimal digits at: " + list.substr(i, 10));
      bytes += static_cast<char>(high << 4 | low);
      i += 2;
      while (i < list.size() && (list[i] == ' ' || list[i] == '\t'))
        ++i;
      if (i < list.size() && list[i] != ',')
        return Fault(line_, "bytes must be apart by commas");
      if (i < list.size())
        ++i;
    }
    const uint32_t t = value->type;
    if (unicode_ && (t == base::kRegSz || t == base::kRegExpandSz || t == base::kRegMultiSz)) {
      if (bytes.size() % 2)
        return Fault(line_, "UTF-16 text of an odd number of bytes");
      std::u16string wide(bytes.size() / 2, u'\0');
      for (size_t k = 0; k < wide.size(); ++k)
        wide[k] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                        static_cast<unsigned char>(bytes[2 * k + 1]) << 8);
      if (!client::Utf16ToAnsi(wide, &bytes))
        return Fault(line_, "a character has no form in the ANSI code page");
    }
    value->data = bytes;
    return true;
  }

  const TakeChange &take_;
  ParseError *error_;
  bool unicode_ = false;
  int line_ = 0;
  std::string current_;
  bool inKey_ = false;
};

}  // namespace

void WriteHeader(std::string *out) {
  *out += std::string(kHeader4) + "\r\n\r\n";
}

bool WriteKey(const Key &key, std::string *out, std::string *problem) {
  // A key line has no escapes: a line break would end it.
  if (key.section.find_first_of("\r\n") != std::string::npos) {
    std::string shown;
    for (char c : key.section)
      shown += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
    *problem = "key " + shown + ": a key name with a line break cannot be written in a .reg file";
    return false;
  }
  *out += '[';
  *out += kRootPath;
  if (!key.section.empty()) {
    *out += '\\';
    *out += key.section;
  }
  *out += "]\r\n";
  for (const client::RawValue &value : key.values)
    WriteValue(value, out);
  *out += "\r\n";
  return true;
}

bool Write(const std::vector<Key> &keys, std::string *file, std::string *problem) {
  std::string out;
  WriteHeader(&out);
  for (const Key &key : keys)
    if (!WriteKey(key, &out, problem))
      return false;
  *file = std::move(out);
  return true;
}

bool Parse(const ReadBytes &read, const TakeChange &take, ParseError *error) {
  LineReader lines(read);
  return Parser(take, error).Run(lines);
}

bool Parse(const std::string &bytes, std::vector<Change> *changes, ParseError *error) {
  changes->clear();
  // The bytes in pieces of 1 to 13 bytes, so that lines, byte-order marks
  // and UTF-16 characters fall across the reader's pieces.
  size_t at = 0, piece = 0;
  const ReadBytes read = [&](char *buffer, size_t size) {
    piece = piece % 13 + 1;
    const size_t n = std::min({size, piece, bytes.size() - at});
    bytes.copy(buffer, n, at);
    at += n;
    return n;
  };
  if (Parse(
          read, [&](Change &&change) { changes->push_back(std::move(change)); }, error))
    return true;
  changes->clear();
  return false;
}

}  // namespace regfile
