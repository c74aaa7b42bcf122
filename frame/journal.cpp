/*
 * Turns undo records into checksummed bytes and back. Encode lays out a kind byte, the section and
 * the fields that kind needs, then puts the length and CRC-32 in front; Reader::Next checks both
 * before Decode reads the fields in the same order. A change to one side's layout therefore needs
 * the same change on the other. Reader tracks its offset beside the stream's own position, so
 * between reads the stream must be moved only through Seek.
 */
#include "frame/journal.h"

#include <array>

namespace journal {
namespace {

// The table-driven, reflected CRC-32; an empty payload gives 0, and the text 123456789 gives
// 0xCBF43926.
uint32_t Crc32(const std::string &bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k)
        c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes)
    crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void PutU32(std::string *out, uint32_t n) {
  // Lowest byte first whatever the machine's own order: 0x01020304 is written as 04 03 02 01.
  for (int i = 0; i < 4; ++i)
    out->push_back(static_cast<char>(n >> (8 * i) & 0xFF));
}

void PutText(std::string *out, const std::string &text) {
  PutU32(out, static_cast<uint32_t>(text.size()));
  *out += text;
}

void PutValue(std::string *out, const store::RawValue &value) {
  PutText(out, value.name);
  PutU32(out, value.type);
  PutText(out, value.data);
}

uint32_t U32(const unsigned char *p) {
  // The top byte is widened before its shift, since as an int it could be shifted into the sign
  // bit.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Reads the payload's fields in order; false past its end.
struct Fields {
  const std::string &bytes;
  size_t at = 0;
  bool U32(uint32_t *n) {
    // at moves only after a check like this one, so it never passes the end and the subtraction
    // cannot wrap.
    if (bytes.size() - at < 4)
      return false;
    *n = journal::U32(reinterpret_cast<const unsigned char *>(bytes.data()) + at);
    at += 4;
    return true;
  }
  bool Text(std::string *text) {
    uint32_t size = 0;
    if (!U32(&size) || bytes.size() - at < size)
      return false;
    text->assign(bytes, at, size);
    at += size;
    return true;
  }
  bool Value(store::RawValue *value) { return Text(&value->name) && U32(&value->type) && Text(&value->data); }
};

bool Decode(const std::string &payload, Record *record) {
  // The range test relies on kStart and kMemberAbsent being the lowest and highest kinds; a kind
  // added above them must move the bound.
  if (payload.empty() || payload[0] < Record::kStart || payload[0] > Record::kMemberAbsent)
    return false;
  *record = Record{};
  record->kind = static_cast<Record::Kind>(payload[0]);
  Fields fields{payload, 1};
  if (!fields.Text(&record->section))
    return false;
  switch (record->kind) {
    case Record::kValueWas:
    case Record::kValueAbsent:
      if (!fields.Value(&record->value))
        return false;
      break;
    case Record::kMemberAbsent:
      if (!fields.U32(&record->creator))
        return false;
      break;
    case Record::kTreeKey: {
      uint32_t count = 0;
      if (!fields.U32(&count))
        return false;
      // count reserves nothing: one larger than the payload holds fails at the first value that is
      // missing.
      for (uint32_t i = 0; i < count; ++i) {
        store::RawValue value;
        if (!fields.Value(&value))
          return false;
        record->values.push_back(std::move(value));
      }
      break;
    }
    default:
      break;
  }
  // Bytes left over refuse the record, just as missing ones do.
  return fields.at == payload.size();
}

}  // namespace

const char kMagic[] = "VELKOR undo journal 1";
const char kConduits[] = "conduits";
const char kUiModules[] = "UI modules";
const char kInstallConduits[] = "install conduits";

// A kind without extra fields and with an empty section has a payload of 1 + 4 = 5 bytes, so it
// takes 13 in the file with its 8-byte head.
std::string Encode(const Record &record) {
  std::string payload(1, static_cast<char>(record.kind));
  PutText(&payload, record.section);
  if (record.kind == Record::kValueWas || record.kind == Record::kValueAbsent)
    PutValue(&payload, record.value);
  if (record.kind == Record::kMemberAbsent)
    PutU32(&payload, record.creator);
  if (record.kind == Record::kTreeKey) {
    PutU32(&payload, static_cast<uint32_t>(record.values.size()));
    for (const store::RawValue &value : record.values)
      PutValue(&payload, value);
  }
  std::string bytes;
  PutU32(&bytes, static_cast<uint32_t>(payload.size()));
  PutU32(&bytes, Crc32(payload));
  return bytes + payload;
}

Reader::Reader(std::FILE *file) : file_(file) {
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    size_ = size > 0 ? static_cast<uint64_t>(size) : 0;
  }
  std::fseek(file, 0, SEEK_SET);
}

bool Reader::Seek(uint64_t offset) {
  if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0)
    return false;
  at_ = offset;
  return true;
}

bool Reader::Next(Record *record, uint64_t *offset) {
  unsigned char head[8];
  if (std::fread(head, 1, sizeof head, file_) != sizeof head)
    return false;
  // The size is then held against what is left: in a file of 100 bytes, a record at offset 40 can
  // have a payload of at most 100 - 40 - 8 = 52.
  const uint32_t size = U32(head), crc = U32(head + 4);
  // A length past the file's end: the record was cut short (or the length
  // is damaged); it is not allocated.
  if (size == 0 || size > size_ - at_ - sizeof head)
    return false;
  std::string payload;
  payload.resize(size);
  // On a failure here *offset and at_ stay as they were, but *record may be partly filled and must
  // not be used.
  if (std::fread(&payload[0], 1, size, file_) != size || Crc32(payload) != crc || !Decode(payload, record))
    return false;
  *offset = at_;
  at_ += sizeof head + size;
  return true;
}

}  // namespace journal
