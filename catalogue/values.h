// The values of an entry's key: the names the catalogues share, and the
// four accesses, each giving the public code of the store's result.
#pragma once
#include <cstdint>

#include "catalogue/table.h"
#include "store/store.h"

namespace catalogue {

// Value names of the keys of more than one catalogue.
constexpr char kCreatorValue[] = "Creator";
constexpr char kDirectoryValue[] = "Directory";
constexpr char kFileValue[] = "File0";
constexpr char kModuleValue[] = "Module";
constexpr char kNameValue[] = "Name";
// Of a conduit's key, which the restore writes too.
constexpr char kPriorityValue[] = "Priority";
constexpr char kIntegrateValue[] = "Integrate";
constexpr char kConduitValue[] = "Conduit";
constexpr char kRemoteValue[] = "Remote0";
constexpr char kArgumentsValue[] = "Arguments";

// A text into the caller's buffer: the caller's size goes in and comes back
// whatever the read gives.
inline auto ReadText(const char *valueName, char *buffer, int32_t *size, const char *defaultText) {
  return [=](const Entry &entry) {
    int32_t room = *size;
    const int32_t rc = store::ReadString(entry.keyPath, valueName, buffer, &room, defaultText);
    *size = room;
    return store::MapStoreResult(rc);
  };
}

inline auto ReadNumber(const char *valueName, uint32_t *value, uint32_t defaultValue) {
  return [=](const Entry &entry) {
    uint32_t number = *value;
    const int32_t rc = store::ReadDword(entry.keyPath, valueName, &number, defaultValue);
    *value = number;
    return store::MapStoreResult(rc);
  };
}

inline auto WriteText(const char *valueName, const char *text) {
  return [=](const Entry &entry) {
    return store::MapStoreResult(store::WriteString(entry.keyPath, valueName, text));
  };
}

inline auto WriteNumber(const char *valueName, uint32_t value) {
  return [=](const Entry &entry) {
    return store::MapStoreResult(store::WriteDword(entry.keyPath, valueName, value));
  };
}

}  // namespace catalogue
