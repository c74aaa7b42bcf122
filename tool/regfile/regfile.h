// Registry files (.reg) as regedit reads and writes them: REGEDIT4 written,
// in the ANSI code page; REGEDIT4 and "Windows Registry Editor Version 5.00"
// read, in the code page, in UTF-16LE with a byte-order mark or in UTF-8
// with one. Only keys at or below the desktop root are taken.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "frame/client.h"

namespace regfile {

// The desktop root as a .reg file names it.
extern const char kRootPath[];

// A key with its values; section is relative to the desktop root ("" for
// the root itself).
using Key = client::KeyValues;

// The file for keys, in the order given (each after its parent), with CRLF
// line ends: true, or false with *problem naming the first key or value the
// format cannot carry (a key name with a line break).
bool Write(const std::vector<Key> &keys, std::string *file, std::string *problem);
// The same a piece at a time: the file's first lines, then each key
// appended after the last.
void WriteHeader(std::string *out);
bool WriteKey(const Key &key, std::string *out, std::string *problem);

// One change a file asks for.
struct Change {
  enum Kind { kCreateKey, kDeleteKey, kSetValue, kDeleteValue } kind;
  std::string section;
  client::RawValue value;  // its name alone for kDeleteValue
  int line;
};

struct ParseError {
  int line = 0;
  std::string message;
};

// Up to size bytes of a file into buffer; 0 at its end.
using ReadBytes = std::function<size_t(char *buffer, size_t size)>;
using TakeChange = std::function<void(Change &&)>;
// Reads a file a line at a time, handing each change to take in order as
// it is read, none kept: true, or false with the first fault (the changes
// before it were taken).
bool Parse(const ReadBytes &read, const TakeChange &take, ParseError *error);
// Reads a whole file: true with every change in order, or false with the
// first fault and no changes.
bool Parse(const std::string &bytes, std::vector<Change> *changes, ParseError *error);

}  // namespace regfile
