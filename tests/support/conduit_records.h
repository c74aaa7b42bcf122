// Records as a caller builds them: conduit records in movable blocks, and
// install conduits' registrations.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "include/velkor.h"

namespace testsupport {

// Movable memory as a caller of the library has it (GlobalAlloc and the
// rest). CallerUnlock returns whether the block is still locked.
void *CallerAlloc(size_t size);
void *CallerLock(void *block);
bool CallerUnlock(void *block);
void CallerFree(void *block);
size_t CallerSize(void *block);

// True when the block stays locked once the caller's own lock is taken back.
inline bool LeftLocked(void *block) {
  CallerLock(block);
  return CallerUnlock(block);
}

// A conduit information record laid out as a caller would.
struct RecordImage {
  ConduitInfoRecord header;
  std::vector<unsigned char> area;  // the bytes behind the header

  RecordImage(const char *creator, int32_t kind, int32_t priority) : header() {
    header.version = 100;
    header.kind = kind;
    const size_t length = std::strlen(creator);
    std::memcpy(header.creatorText, creator,
                length < sizeof header.creatorText ? length : sizeof header.creatorText);
    header.priority = priority;
    for (int32_t *offset : Offsets())
      *offset = -1;
  }

  std::vector<int32_t *> Offsets() {
    return {&header.conduitOffset, &header.directoryOffset, &header.fileOffset, &header.remoteOffset,
            &header.userOffset,    &header.nameOffset,      &header.infoOffset};
  }

  // Places text (with its terminator) behind what is there already.
  RecordImage &Text(int32_t ConduitInfoRecord::*field, const char *text) {
    header.*field = static_cast<int32_t>(sizeof header + area.size());
    area.insert(area.end(), text, text + std::strlen(text) + 1);
    return *this;
  }

  // A movable block of exactly size bytes (default: header and area) holding
  // the image, cut to size when it is shorter.
  void *Block(size_t size = 0) {
    header.totalSize = static_cast<int32_t>(sizeof header + area.size());
    std::vector<unsigned char> bytes(sizeof header);
    std::memcpy(bytes.data(), &header, sizeof header);
    bytes.insert(bytes.end(), area.begin(), area.end());
    if (size == 0)
      size = bytes.size();
    void *block = CallerAlloc(size);
    EXPECT_NE(nullptr, block);
    if (!block)
      return nullptr;
    void *data = CallerLock(block);
    std::memcpy(data, bytes.data(), size < bytes.size() ? size : bytes.size());
    CallerUnlock(block);
    return block;
  }
};

// An install conduit's registration as a caller fills it: every text set,
// the rest zero.
inline InstallConduitRecord InstallRecord(uint32_t id, const char *name = "install", uint32_t mask = 3) {
  InstallConduitRecord record;
  std::memset(&record, 0, sizeof record);
  std::strcpy(record.directory, "dir");
  std::strcpy(record.extensions, "ext");
  record.mask = mask;
  std::strcpy(record.module, "im.dll");
  record.creatorId = id;
  std::strcpy(record.name, name);
  return record;
}

}  // namespace testsupport
