// The journal of a command's undo: what each of its writes overwrote,
// recorded before the write, so that a command that is stopped part-way can
// be taken back by the next one. A file of records, each its payload's
// length (4 bytes), a CRC-32 of the payload (4 bytes) and the payload; a
// record cut short or with another checksum ends the journal there: it was
// being written when the writer stopped, so its write was never made.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "store/raw_values.h"

namespace journal {

struct Record {
  enum Kind : uint8_t {
    kStart = 1,         // first of every journal: section holds its magic
    kKeyMade = 2,       // the key section was made: undone by deleting it
    kValueWas = 3,      // value of section held this: written back
    kValueAbsent = 4,   // section had no value named value.name: deleted
    kTreeBegin = 5,     // the key section is deleted with its tree: its keys follow
    kTreeKey = 6,       // one key of the tree, section and values, parents first
    kTreeEnd = 7,       // the tree is whole in the journal
    kComplete = 8,      // the change stands: nothing is to be taken back
    kMemberAbsent = 9,  // catalogue section had no member of creator: removed
  };
  Kind kind = kStart;
  std::string section;
  store::RawValue value;                // kValueWas, kValueAbsent (name)
  std::vector<store::RawValue> values;  // kTreeKey
  uint32_t creator = 0;                 // kMemberAbsent
};

// The catalogues named by kMemberAbsent.
extern const char kConduits[];
extern const char kUiModules[];
extern const char kInstallConduits[];

// The record's bytes as the file holds them.
std::string Encode(const Record &record);

// Reads a journal from its start, record by record.
class Reader {
 public:
  explicit Reader(std::FILE *file);
  // The next whole record and its offset; false at the end or at a record
  // cut short or damaged.
  bool Next(Record *record, uint64_t *offset);
  // Reads from offset on.
  bool Seek(uint64_t offset);

 private:
  std::FILE *file_;
  uint64_t at_ = 0;
  uint64_t size_ = 0;  // of the file
};

// The magic of the start record.
extern const char kMagic[];

}  // namespace journal
