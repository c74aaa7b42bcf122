// The values of a conduit's key, addressed by the conduit's creator or by
// its position in the conduit table, its kind and its registry path.
#include <cstring>

#include "conduits/conduit_names.h"
#include "conduits/conduits.h"
#include "exported/loaded.h"
#include "exported/text_output.h"
#include "include/velkor.h"
#include "numbered/entry_values.h"
#include "store/store.h"

namespace conduits {

Table *table = nullptr;

namespace {

// Finds the creator in a fresh scan and runs access on its entry; a creator
// that is malformed or not installed is reported alike.
template <class Access>
int32_t ByCreator(Table &table, const char *creatorText, Access access) {
  table.Rescan();
  return table.OnEntryOf(creatorText, ERR_INVALID_CREATOR_ID, access);
}

// Checks the position against a fresh scan into the table's entries and
// runs access on that entry.
template <class Access>
int32_t ByPosition(Table &table, int32_t position, Access access) {
  if (int32_t rc = table.CheckPosition(position, table.entries, numbered::kMaxEntries))
    return rc;
  return access(table.entries[position]);
}

}  // namespace

int32_t GetConduitString(Table &table, const char *creatorText, const char *valueName, char *buffer,
                         int32_t *size, const char *defaultText) {
  return ByCreator(table, creatorText, numbered::ReadText(valueName, buffer, size, defaultText));
}

int32_t GetConduitDword(Table &table, const char *creatorText, const char *valueName, uint32_t *value,
                        uint32_t defaultValue) {
  return ByCreator(table, creatorText, numbered::ReadNumber(valueName, value, defaultValue));
}

int32_t SetConduitString(Table &table, const char *creatorText, const char *valueName, const char *text) {
  return ByCreator(table, creatorText, numbered::WriteText(valueName, text));
}

int32_t SetConduitDword(Table &table, const char *creatorText, const char *valueName, uint32_t value) {
  return ByCreator(table, creatorText, numbered::WriteNumber(valueName, value));
}

int32_t GetConduitKind(Table &table, const char *creatorText) {
  table.Rescan();
  const int32_t position = table.Find(creatorText);
  return position < 0 ? position : table.entries[position].kind;
}

int32_t ReadEntryString(Table &table, int32_t position, const char *valueName, char *buffer, int32_t *size,
                        const char *defaultText) {
  return ByPosition(table, position, numbered::ReadText(valueName, buffer, size, defaultText));
}

int32_t ReadEntryDword(Table &table, int32_t position, const char *valueName, uint32_t *value,
                       uint32_t defaultValue) {
  return ByPosition(table, position, numbered::ReadNumber(valueName, value, defaultValue));
}

int32_t WriteEntryString(Table &table, int32_t position, const char *valueName, const char *text) {
  return ByPosition(table, position, numbered::WriteText(valueName, text));
}

int32_t WriteEntryDword(Table &table, int32_t position, const char *valueName, uint32_t value) {
  return ByPosition(table, position, numbered::WriteNumber(valueName, value));
}

// The value functions of the exports.
int32_t SetCreatorNumber(const char *creator, const char *valueName, uint32_t value) {
  if (!creator)
    return ERR_INVALID_CREATOR_ID;
  if (!valueName)
    return ERR_INVALID_POINTER;
  return base::IfLoaded(table,
                        [&](Table &table) { return SetConduitDword(table, creator, valueName, value); });
}

int32_t GetCreatorNumber(const char *creator, const char *valueName, uint32_t *value, uint32_t defaultValue) {
  if (!creator)
    return ERR_INVALID_CREATOR_ID;
  if (!valueName || !value)
    return ERR_INVALID_POINTER;
  return base::IfLoaded(
      table, [&](Table &table) { return GetConduitDword(table, creator, valueName, value, defaultValue); });
}

int32_t SetCreatorText(const char *creator, const char *valueName, const char *text) {
  if (!creator)
    return ERR_INVALID_CREATOR_ID;
  if (!valueName || !text)
    return ERR_INVALID_POINTER;
  return base::IfLoaded(table,
                        [&](Table &table) { return SetConduitString(table, creator, valueName, text); });
}

int32_t GetCreatorText(const char *creator, const char *valueName, char *buffer, int32_t *size,
                       const char *defaultText) {
  if (!creator)
    return ERR_INVALID_CREATOR_ID;
  if (!valueName || !buffer)
    return ERR_INVALID_POINTER;
  if (!size)
    return ERR_BUFFER_TOO_SMALL;
  if (!defaultText)
    return ERR_INVALID_POINTER;
  return base::IfLoaded(table, [&](Table &table) {
    return GetConduitString(table, creator, valueName, buffer, size, defaultText);
  });
}

// The getter of a named text: as the generic one, with no default text, so
// a missing value is an error.
int32_t GetNamedCreatorText(const char *creator, const char *valueName, char *buffer, int32_t *size) {
  if (!creator)
    return ERR_INVALID_CREATOR_ID;
  if (int32_t rc = base::CheckTextOutput(buffer, size))
    return rc;
  return base::IfLoaded(table, [&](Table &table) {
    return GetConduitString(table, creator, valueName, buffer, size, nullptr);
  });
}

int32_t GetRegistryPath(const char *creatorText, char *buffer, int32_t *size) {
  // A private table: the process-wide one is left as it was.
  Table found(&kLayout);
  found.Rescan();
  const int32_t position = found.Find(creatorText);
  if (position < 0)
    return ERR_INVALID_CREATOR_ID;
  const char *keyPath = found.entries[position].keyPath;
  // A key whose path did not fit the entry has no path to give.
  if (keyPath[0] == '\0')
    return ERR_REGISTRY_ACCESS;
  const size_t rootLength = std::strlen(store::kDesktopRoot);
  const size_t pathLength = std::strlen(keyPath);
  const int32_t length = static_cast<int32_t>(rootLength + pathLength);
  if (length >= *size)
    return ERR_BUFFER_TOO_SMALL;
  std::memcpy(buffer, store::kDesktopRoot, rootLength);
  std::memcpy(buffer + rootLength, keyPath, pathLength + 1);
  *size = length;
  return 0;
}

}  // namespace conduits
