// Installing conduits, by record or as a bare creator key, and removing
// every key of a creator.
#include <cstring>

#include "base/call_unit.h"
#include "base/creator_id.h"
#include "conduits/conduit_names.h"
#include "conduits/conduit_table.h"
#include "conduits/record_texts.h"
#include "include/velkor.h"
#include "store/store.h"
#include "text/key_names.h"

namespace conduits {
namespace {

// Numbers a new key may take, per prefix.
constexpr int32_t kKeyNumbers = 100;

// Kinds 1 to 3 are installed as "Application" keys, all others as "Component".
const char *PrefixForKind(int32_t kind) {
  return kind >= 1 && kind <= 3 ? kApplicationPrefix : kComponentPrefix;
}

// The values VkInstallConduit writes after "Creator" and "Priority", in order.
constexpr RecordText kInstallOrder[] = {kTextConduit, kTextDirectory, kTextFile, kTextRemote,
                                        kTextName,    kTextInfo,      kTextUser};

// The seven texts of a caller's record, each checked to lie, terminator
// included, inside the block behind the header. False for any that does not.
bool RecordTexts(const unsigned char *data, size_t size, const ConduitInfoRecord &header,
                 const char *(&texts)[kTextCount]) {
  for (int i = 0; i < kTextCount; ++i) {
    const int32_t offset = header.*kRecordTexts[i].offset;
    texts[i] = nullptr;
    if (offset == -1)
      continue;
    if (offset < kRecordHeaderSize || static_cast<size_t>(offset) >= size)
      return false;
    if (!std::memchr(data + offset, '\0', size - static_cast<size_t>(offset)))
      return false;
    texts[i] = reinterpret_cast<const char *>(data + offset);
  }
  return true;
}

}  // namespace

int32_t ConduitTable::FindFreeConduitNumber(const TextBuffer &prefix) {
  bool used[kKeyNumbers] = {};
  bool copied = true;
  TextBuffer path;
  const int32_t rc = store::ForEachKeyPath(store::kNameBufferSize, [&](const char *keyPath, int32_t length) {
    path.Empty();
    path.SetString(keyPath);
    if (path.GetLength() != length) {
      copied = false;
      return false;
    }
    if (text::HasPrefixNoCase(path, prefix)) {
      const int32_t number = text::TrailingNumber(path, prefix.Length());
      if (number >= 0 && number < kKeyNumbers)
        used[number] = true;
    }
    return true;
  });
  // A key that was not looked at may hold any number: no choice is safe.
  if (!copied)
    return ERR_OUT_OF_MEMORY;
  if (rc != store::STORE_OK)
    return ERR_REGISTRY_ACCESS;
  return text::LowestFreeNumber(used, kKeyNumbers);
}

int32_t ConduitTable::NewNumberedKey(const char *prefixText, int32_t scanned, TextBuffer *keyName) {
  // A full scan may have passed over the very entry being added.
  if (scanned >= kMaxEntries)
    return ERR_UNABLE_TO_INSTALL;
  const TextBuffer prefix(prefixText);
  if (prefix.Length() != static_cast<int32_t>(std::strlen(prefixText)))
    return ERR_OUT_OF_MEMORY;
  const int32_t number = FindFreeConduitNumber(prefix);
  if (number < 0)
    return number;
  if (!text::NumberedName(keyName, prefixText, number))
    return ERR_OUT_OF_MEMORY;
  return 0;
}

int32_t ConduitTable::AddCreatorKey(const char *creatorText, int32_t kind) {
  if (!creatorText)
    return ERR_INVALID_CREATOR_ID;
  const int32_t found = ScanAndFind(entries, creatorText, &count);
  if (found == ERR_INVALID_CREATOR_ID)
    return found;
  if (found >= 0)
    return ERR_CREATOR_ALREADY_INSTALLED;
  uint32_t creator = 0;
  base::TextToCreatorId(creatorText, &creator);
  TextBuffer keyName;
  if (int32_t rc = NewNumberedKey(PrefixForKind(kind), count, &keyName))
    return rc;
  if (store::WriteDword(keyName.text, kCreatorValue, creator) != store::STORE_OK)
    return ERR_REGISTRY_ACCESS;
  return 0;
}

int32_t ConduitTable::AddConduitKey(plat::MemHandle record) {
  if (!record)
    return ERR_UNABLE_TO_INSTALL;
  const unsigned char *data = static_cast<const unsigned char *>(plat::MemLock(record));
  if (!data)
    return ERR_OUT_OF_MEMORY;
  const size_t size = plat::MemSize(record);

  // Everything is read from inside the block, and checked before any write.
  int32_t result = 0;
  ConduitInfoRecord header = {};
  const char *texts[kTextCount] = {};
  uint32_t creator = 0;
  TextBuffer keyName;
  if (size < static_cast<size_t>(kRecordHeaderSize)) {
    result = ERR_UNABLE_TO_INSTALL;
  } else {
    std::memcpy(&header, data, sizeof header);
    if (base::TextToCreatorId(header.creatorText, &creator) != 0)
      result = ERR_INVALID_CREATOR_ID;
    else if (!RecordTexts(data, size, header, texts))
      result = ERR_UNABLE_TO_INSTALL;
  }
  if (result == 0) {
    if (ScanAndFind(entries, creator, &count) >= 0)
      result = ERR_CREATOR_ALREADY_INSTALLED;
    else
      result = NewNumberedKey(PrefixForKind(header.kind), count, &keyName);
  }

  if (result == 0) {
    const char *section = keyName.text;
    if (store::WriteDword(section, kCreatorValue, creator) != store::STORE_OK) {
      // No key is left without its creator.
      result = ERR_REGISTRY_ACCESS;
    } else {
      // Every value is tried; the first failure is the one reported.
      result = store::MapStoreResult(
          store::WriteDword(section, kPriorityValue, static_cast<uint32_t>(header.priority)));
      for (RecordText which : kInstallOrder) {
        if (!texts[which])
          continue;
        const int32_t rc =
            store::MapStoreResult(store::WriteString(section, kRecordTexts[which].valueName, texts[which]));
        if (result == 0)
          result = rc;
      }
    }
  }
  plat::MemUnlock(record);
  return result;
}

int32_t ConduitTable::RemoveConduitAt(int32_t position) {
  if (int32_t rc = CheckPosition(position, entries, kMaxEntries))
    return rc;
  if (store::DeleteKeyOrValue(entries[position].keyPath, nullptr) != store::STORE_OK)
    return ERR_UNABLE_TO_DELETE;
  return 0;
}

}  // namespace conduits

namespace {

// Removes every key of the creator; the number removed, or an error.
int32_t RemoveCreator(conduits::ConduitTable *table, uint32_t creator) {
  int32_t position = table->RescanAndFind(creator);
  if (position < 0)
    return ERR_NOT_FOUND;
  int32_t removed = 0;
  while (position >= 0) {
    char removedPath[conduits::kKeyPathSize];
    std::memcpy(removedPath, table->entries[position].keyPath, sizeof removedPath);
    if (int32_t rc = table->RemoveConduitAt(position))
      return rc;
    ++removed;
    position = table->RescanAndFind(creator);
    // A key that is still there after its deletion would be met forever.
    if (position >= 0 && std::strncmp(removedPath, table->entries[position].keyPath, sizeof removedPath) == 0)
      return ERR_UNABLE_TO_DELETE;
  }
  return removed;
}

}  // namespace

extern "C" VELKOR_DECL int32_t VELKOR_API VkInstallConduit(VkMemHandle record) noexcept {
  return base::InUnit(base::CallAccess::kWrite, [&]() -> int32_t {
    if (!conduits::table)
      return ERR_OUT_OF_MEMORY;
    return conduits::table->AddConduitKey(static_cast<plat::MemHandle>(record));
  });
}

extern "C" VELKOR_DECL int32_t VELKOR_API VkInstallCreator(const char *creator, int32_t kind) noexcept {
  return base::InUnit(base::CallAccess::kWrite, [&]() -> int32_t {
    if (!conduits::table)
      return ERR_OUT_OF_MEMORY;
    return conduits::table->AddCreatorKey(creator, kind);
  });
}

extern "C" VELKOR_DECL int32_t VELKOR_API VkRemoveConduitByCreatorID(const char *creator) noexcept {
  return base::InUnit(base::CallAccess::kWrite, [&]() -> int32_t {
    uint32_t id = 0;
    if (base::TextToCreatorId(creator, &id) != 0)
      return ERR_INVALID_CREATOR_ID;
    if (!conduits::table)
      return ERR_OUT_OF_MEMORY;
    return RemoveCreator(conduits::table, id);
  });
}

extern "C" VELKOR_DECL int32_t VELKOR_API VkRemoveConduitByName(const char *) noexcept {
  return ERR_NOT_SUPPORTED;
}
