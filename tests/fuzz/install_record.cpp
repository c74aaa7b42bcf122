// VkInstallConduit with the input as the record block: a ConduitInfoRecord
// header and texts at whatever offsets it gives, in a movable block of
// exactly the input's size. The call must read nothing outside the block,
// leave it unlocked and as it was, and return one of its codes; an
// installed conduit reads back with the record's creator, priority and
// texts, and is removed again.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "include/velkor.h"
#include "include/velkor_global.h"
#include "support/fuzz_hive.h"

using fuzzsupport::Check;

namespace {

constexpr const char *kCall = "VkInstallConduit";

struct TextField {
  int32_t ConduitInfoRecord::*offset;
  int32_t(VELKOR_API *get)(const char *creator, char *buffer, int32_t *size);
};

// Each text of a record and the getter that reads its value back.
constexpr TextField kFields[] = {
    {&ConduitInfoRecord::conduitOffset, VkGetCreatorName},
    {&ConduitInfoRecord::directoryOffset, VkGetCreatorDirectory},
    {&ConduitInfoRecord::fileOffset, VkGetCreatorFile},
    {&ConduitInfoRecord::remoteOffset, VkGetCreatorRemote},
    {&ConduitInfoRecord::userOffset, VkGetCreatorUser},
    {&ConduitInfoRecord::nameOffset, VkGetCreatorTitle},
    {&ConduitInfoRecord::infoOffset, VkGetCreatorInfo},
};

void CheckInstalled(const ConduitInfoRecord &header, const uint8_t *data, size_t size) {
  char creator[5];
  std::memcpy(creator, header.creatorText, 4);
  creator[4] = '\0';
  const int32_t kind = VkGetCreatorType(creator);
  Check(kind == (header.kind >= 1 && header.kind <= 3 ? 1 : 0), kCall, "kind of the new key", kind);
  uint32_t priority = 0;
  Check(VkGetCreatorPriority(creator, &priority) == 0 && priority == static_cast<uint32_t>(header.priority),
        kCall, "priority", priority);
  for (const TextField &field : kFields) {
    const int32_t offset = header.*field.offset;
    if (offset == -1)
      continue;
    Check(offset >= 0 && static_cast<size_t>(offset) < size, kCall, "installed a text outside the block",
          offset);
    const char *text = reinterpret_cast<const char *>(data + offset);
    std::vector<char> buffer(size - offset + 1);
    int32_t room = static_cast<int32_t>(buffer.size());
    Check(field.get(creator, buffer.data(), &room) == 0 && std::strcmp(buffer.data(), text) == 0, kCall,
          "text reads back changed", offset);
  }
  Check(VkRemoveConduitByCreatorID(creator) == 1, kCall, "installed conduit not removed once");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzsupport::StartInput();
  void *block = fuzzsupport::CallerBlock(data, size);
  const int32_t rc = VkInstallConduit(block);
  if (fuzzsupport::Tracing())
    std::fprintf(stderr, "%s of %zu bytes -> %d\n", kCall, size, rc);
  Check(!fuzzsupport::LeftLocked(block), kCall, "record left locked");
  Check(GlobalSize(block) == size, kCall, "block resized", static_cast<long long>(GlobalSize(block)));
  Check(size == 0 || std::memcmp(GlobalLock(block), data, size) == 0, kCall, "record changed");
  if (size)
    GlobalUnlock(block);
  GlobalFree(block);

  switch (rc) {
    case 0: {
      ConduitInfoRecord header;
      Check(size >= sizeof header, kCall, "installed a record shorter than its header",
            static_cast<long long>(size));
      std::memcpy(&header, data, sizeof header);
      CheckInstalled(header, data, size);
      break;
    }
    case ERR_OUT_OF_MEMORY:
    case ERR_REGISTRY_ACCESS:
    case ERR_UNABLE_TO_INSTALL:
    case ERR_INVALID_CREATOR_ID:
      break;
    default:
      fuzzsupport::Fail(kCall, "result outside its codes", rc);
  }
  return 0;
}
