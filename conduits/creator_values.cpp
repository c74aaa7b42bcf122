// The values of a conduit's key, addressed by the conduit's creator or by
// its position in the conduit table: the named properties, any value the
// caller names, the conduit's kind, its registry path and its creator.
#include <cstring>

#include "base/call_unit.h"
#include "base/text_output.h"
#include "conduits/conduit_names.h"
#include "conduits/conduit_table.h"
#include "include/velkor.h"
#include "store/store.h"

namespace conduits {
namespace {

// Finds the creator in a fresh scan into entries and runs access on its key
// path; a creator that is malformed or not installed is reported alike.
template <class Access>
int32_t ByCreator(ConduitEntry *entries, const char *creatorText, Access access) {
  // Position indexes the array this scan has just filled, so the path used below belongs to the
  // key as it stands now, not as an earlier scan left it.
  const int32_t position = ConduitTable::ScanAndFind(entries, creatorText);
  if (position < 0)
    return ERR_INVALID_CREATOR_ID;
  // The access returns a store code, which MapStoreResult turns into one of the library's codes.
  // The access runs once, and not at all when the creator was not found.
  return store::MapStoreResult(access(entries[position].keyPath));
}

// Checks the position against a fresh scan into the table's entries and
// runs access on that entry's key path.
template <class Access>
int32_t ByPosition(ConduitTable *table, int32_t position, Access access) {
  // The position comes from the caller, so it must pass here before it serves as an index.
  // ByCreator folds a failed search into one code; this hands on whatever code CheckPosition
  // gives.
  if (int32_t rc = table->CheckPosition(position, table->entries, kMaxEntries))
    return rc;
  // The path is read only after the check has refilled the array. In the other order it could come
  // from an older scan, or from outside the array.
  return store::MapStoreResult(access(table->entries[position].keyPath));
}

// The four value accesses, on the section they are given.
auto ReadText(const char *valueName, char *buffer, int32_t *size, const char *defaultText) {
  // Captures by value because the lambda outlives this function, whose parameters are gone by the
  // time the access runs. Only the pointers are copied, so the name, the buffer, the size and the
  // default must stay alive until then. ByCreator and ByPosition run the access before they
  // return, which keeps that true.
  return
      [=](const char *section) { return store::ReadString(section, valueName, buffer, size, defaultText); };
}
// The number goes out through value, which leaves the return value free for the store code.
auto ReadNumber(const char *valueName, uint32_t *value, uint32_t defaultValue) {
  return [=](const char *section) { return store::ReadDword(section, valueName, value, defaultValue); };
}
// The text is not copied here; the lambda holds the caller's pointer until the store has been
// called.
auto WriteText(const char *valueName, const char *text) {
  return [=](const char *section) { return store::WriteString(section, valueName, text); };
}
// Here the number itself is captured, so only valueName has to stay alive until the write.
auto WriteNumber(const char *valueName, uint32_t value) {
  return [=](const char *section) { return store::WriteDword(section, valueName, value); };
}

}  // namespace

// The table's own entries serve as the scan buffer, so even a read replaces what they held, and a
// position kept from before may then name another key. On the way in size is the room in the
// buffer; after a successful read it is the length of the text. A null defaultText makes a missing
// value an error.
int32_t ConduitTable::GetConduitString(const char *creatorText, const char *valueName, char *buffer,
                                       int32_t *size, const char *defaultText) {
  return ByCreator(entries, creatorText, ReadText(valueName, buffer, size, defaultText));
}

// The default covers a missing value only, not a missing creator: with no key found, the access
// does not run and value is not written.
int32_t ConduitTable::GetConduitDword(const char *creatorText, const char *valueName, uint32_t *value,
                                      uint32_t defaultValue) {
  return ByCreator(entries, creatorText, ReadNumber(valueName, value, defaultValue));
}

// Writes only into a key that already exists. For a creator with no key the search fails first, so
// no key is created here; AddCreatorKey and AddConduitKey do that.
int32_t ConduitTable::SetConduitString(const char *creatorText, const char *valueName, const char *text) {
  return ByCreator(entries, creatorText, WriteText(valueName, text));
}

int32_t ConduitTable::SetConduitDword(const char *creatorText, const char *valueName, uint32_t value) {
  return ByCreator(entries, creatorText, WriteNumber(valueName, value));
}

// One return value carries both outcomes: a negative number is the scan's failure, anything else
// is the kind. Kinds therefore have to stay at zero or above.
int32_t ConduitTable::GetConduitKind(const char *creatorText) {
  // The address of count goes along with entries, so the scan can bring both members up to date
  // together.
  const int32_t position = ScanAndFind(entries, creatorText, &count);
  // The scan's own code is passed on unchanged, where ByCreator would have replaced it with
  // ERR_INVALID_CREATOR_ID.
  return position < 0 ? position : entries[position].kind;
}

// The position counts in the order of the scan made during this call. A caller that walks the
// positions should expect them to shift when keys are added or removed between calls.
int32_t ConduitTable::ReadEntryString(int32_t position, const char *valueName, char *buffer, int32_t *size,
                                      const char *defaultText) {
  return ByPosition(this, position, ReadText(valueName, buffer, size, defaultText));
}

int32_t ConduitTable::ReadEntryDword(int32_t position, const char *valueName, uint32_t *value,
                                     uint32_t defaultValue) {
  return ByPosition(this, position, ReadNumber(valueName, value, defaultValue));
}

// Nothing ties the position to a particular creator, so the write goes to whichever key the fresh
// scan puts there.
int32_t ConduitTable::WriteEntryString(int32_t position, const char *valueName, const char *text) {
  return ByPosition(this, position, WriteText(valueName, text));
}

int32_t ConduitTable::WriteEntryDword(int32_t position, const char *valueName, uint32_t value) {
  return ByPosition(this, position, WriteNumber(valueName, value));
}

}  // namespace conduits

namespace {

using namespace conduits;  // the value names

// What the getters of the named numbers give when the value is missing.
constexpr uint32_t kPriorityMissing = 2;
// The getter succeeds with this number, so a caller cannot tell a missing value from a stored 0;
// the same holds for a missing priority and a stored 2.
constexpr uint32_t kIntegrateMissing = 0;

// The table exists for as long as the library is loaded.
conduits::ConduitTable *Table() {
  // Can be null, so the functions below that go through the table test it first and answer
  // ERR_OUT_OF_MEMORY.
  return conduits::table;
}

// The named text getters: as the generic one, with no default text, so a
// missing value is an error.
int32_t GetNamedText(const char *creator, const char *valueName, char *buffer, int32_t *size) {
  // The creator is judged before the output arguments, so a call with both a null creator and a
  // null buffer reports the creator.
  if (!creator)
    return ERR_INVALID_CREATOR_ID;
  // Has to come before the lookup, which hands buffer and size on without a test of its own.
  if (int32_t rc = base::CheckTextOutput(buffer, size))
    return rc;
  if (!Table())
    return ERR_OUT_OF_MEMORY;
  // The null default is what sets these getters apart from VkGetCreatorValueString, which insists
  // on a default.
  return Table()->GetConduitString(creator, valueName, buffer, size, nullptr);
}

}  // namespace

extern "C" {

// The general setter for numbers, which the named number setters call too, so the argument checks
// below serve them all.
VELKOR_DECL int32_t VELKOR_API VkSetCreatorValueDword(const char *creator, const char *valueName,
                                                      uint32_t value) noexcept {
  // The lambda may capture by reference because its result is this function's result, so it has
  // run before the arguments go away. The function is noexcept: an exception that got out of it
  // would end the process.
  return base::InUnit(base::CallAccess::kWrite, [&]() -> int32_t {
    if (!creator)
      return ERR_INVALID_CREATOR_ID;
    if (!valueName)
      return ERR_INVALID_POINTER;
    if (!Table())
      return ERR_OUT_OF_MEMORY;
    return Table()->SetConduitDword(creator, valueName, value);
  });
}

// The returned number is a status; the value itself arrives through the pointer, so every 32-bit
// value can be told from an error.
VELKOR_DECL int32_t VELKOR_API VkGetCreatorValueDword(const char *creator, const char *valueName,
                                                      uint32_t *value, uint32_t defaultValue) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    if (!creator)
      return ERR_INVALID_CREATOR_ID;
    // Both pointers share one code, so the caller cannot tell from it which of them was null.
    if (!valueName || !value)
      return ERR_INVALID_POINTER;
    if (!Table())
      return ERR_OUT_OF_MEMORY;
    return Table()->GetConduitDword(creator, valueName, value, defaultValue);
  });
}

VELKOR_DECL int32_t VELKOR_API VkSetCreatorValueString(const char *creator, const char *valueName,
                                                       const char *text) noexcept {
  return base::InUnit(base::CallAccess::kWrite, [&]() -> int32_t {
    if (!creator)
      return ERR_INVALID_CREATOR_ID;
    // Only a null text is refused; an empty one goes on to the store as a value to write.
    if (!valueName || !text)
      return ERR_INVALID_POINTER;
    if (!Table())
      return ERR_OUT_OF_MEMORY;
    return Table()->SetConduitString(creator, valueName, text);
  });
}

VELKOR_DECL int32_t VELKOR_API VkGetCreatorValueString(const char *creator, const char *valueName,
                                                       char *buffer, int32_t *size,
                                                       const char *defaultText) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    if (!creator)
      return ERR_INVALID_CREATOR_ID;
    // The order of the next tests decides the code when several arguments are null: with buffer
    // and size both null the result is ERR_INVALID_POINTER, with size and defaultText both null it
    // is ERR_BUFFER_TOO_SMALL.
    if (!valueName || !buffer)
      return ERR_INVALID_POINTER;
    if (!size)
      return ERR_BUFFER_TOO_SMALL;
    // A null default would reach the store as the request to treat a missing value as an error,
    // which is how GetNamedText uses it. Callers here must pass a text, if only an empty one.
    if (!defaultText)
      return ERR_INVALID_POINTER;
    if (!Table())
      return ERR_OUT_OF_MEMORY;
    return Table()->GetConduitString(creator, valueName, buffer, size, defaultText);
  });
}

// The named properties, each bound to its value name.
VELKOR_DECL int32_t VELKOR_API VkSetCreatorPriority(const char *creator, uint32_t value) noexcept {
  // The called export opens a write unit of its own inside this one, so InUnit has to allow nested
  // entry with the same access.
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return VkSetCreatorValueDword(creator, kPriorityValue, value); });
}
VELKOR_DECL int32_t VELKOR_API VkGetCreatorPriority(const char *creator, uint32_t *value) noexcept {
  // A null value pointer is caught by the inner call, which answers ERR_INVALID_POINTER before any
  // scan.
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    return VkGetCreatorValueDword(creator, kPriorityValue, value, kPriorityMissing);
  });
}
VELKOR_DECL int32_t VELKOR_API VkSetCreatorIntegrate(const char *creator, uint32_t value) noexcept {
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return VkSetCreatorValueDword(creator, kIntegrateValue, value); });
}
VELKOR_DECL int32_t VELKOR_API VkGetCreatorIntegrate(const char *creator, uint32_t *value) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    return VkGetCreatorValueDword(creator, kIntegrateValue, value, kIntegrateMissing);
  });
}
// The "Name" of this export is stored under kConduitValue. The value called kNameValue belongs to
// VkSetCreatorTitle, so the two must not be swapped.
VELKOR_DECL int32_t VELKOR_API VkSetCreatorName(const char *creator, const char *text) noexcept {
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return VkSetCreatorValueString(creator, kConduitValue, text); });
}
VELKOR_DECL int32_t VELKOR_API VkGetCreatorName(const char *creator, char *buffer, int32_t *size) noexcept {
  // Calls the helper directly, so only one unit is opened, unlike in the setters.
  return base::InUnit(base::CallAccess::kRead,
                      [&]() -> int32_t { return GetNamedText(creator, kConduitValue, buffer, size); });
}
VELKOR_DECL int32_t VELKOR_API VkSetCreatorFile(const char *creator, const char *text) noexcept {
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return VkSetCreatorValueString(creator, kFileValue, text); });
}
VELKOR_DECL int32_t VELKOR_API VkGetCreatorFile(const char *creator, char *buffer, int32_t *size) noexcept {
  return base::InUnit(base::CallAccess::kRead,
                      [&]() -> int32_t { return GetNamedText(creator, kFileValue, buffer, size); });
}
VELKOR_DECL int32_t VELKOR_API VkSetCreatorDirectory(const char *creator, const char *text) noexcept {
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return VkSetCreatorValueString(creator, kDirectoryValue, text); });
}
VELKOR_DECL int32_t VELKOR_API VkGetCreatorDirectory(const char *creator, char *buffer,
                                                     int32_t *size) noexcept {
  return base::InUnit(base::CallAccess::kRead,
                      [&]() -> int32_t { return GetNamedText(creator, kDirectoryValue, buffer, size); });
}
VELKOR_DECL int32_t VELKOR_API VkSetCreatorRemote(const char *creator, const char *text) noexcept {
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return VkSetCreatorValueString(creator, kRemoteValue, text); });
}
VELKOR_DECL int32_t VELKOR_API VkGetCreatorRemote(const char *creator, char *buffer, int32_t *size) noexcept {
  return base::InUnit(base::CallAccess::kRead,
                      [&]() -> int32_t { return GetNamedText(creator, kRemoteValue, buffer, size); });
}
VELKOR_DECL int32_t VELKOR_API VkSetCreatorUser(const char *creator, const char *text) noexcept {
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return VkSetCreatorValueString(creator, kUserValue, text); });
}
VELKOR_DECL int32_t VELKOR_API VkGetCreatorUser(const char *creator, char *buffer, int32_t *size) noexcept {
  return base::InUnit(base::CallAccess::kRead,
                      [&]() -> int32_t { return GetNamedText(creator, kUserValue, buffer, size); });
}
// Writes kNameValue, not the value that VkSetCreatorName writes.
VELKOR_DECL int32_t VELKOR_API VkSetCreatorTitle(const char *creator, const char *text) noexcept {
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return VkSetCreatorValueString(creator, kNameValue, text); });
}
VELKOR_DECL int32_t VELKOR_API VkGetCreatorTitle(const char *creator, char *buffer, int32_t *size) noexcept {
  return base::InUnit(base::CallAccess::kRead,
                      [&]() -> int32_t { return GetNamedText(creator, kNameValue, buffer, size); });
}
VELKOR_DECL int32_t VELKOR_API VkSetCreatorInfo(const char *creator, const char *text) noexcept {
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return VkSetCreatorValueString(creator, kInfoValue, text); });
}
VELKOR_DECL int32_t VELKOR_API VkGetCreatorInfo(const char *creator, char *buffer, int32_t *size) noexcept {
  return base::InUnit(base::CallAccess::kRead,
                      [&]() -> int32_t { return GetNamedText(creator, kInfoValue, buffer, size); });
}
VELKOR_DECL int32_t VELKOR_API VkSetCreatorModule(const char *creator, const char *text) noexcept {
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return VkSetCreatorValueString(creator, kModuleValue, text); });
}
VELKOR_DECL int32_t VELKOR_API VkGetCreatorModule(const char *creator, char *buffer, int32_t *size) noexcept {
  return base::InUnit(base::CallAccess::kRead,
                      [&]() -> int32_t { return GetNamedText(creator, kModuleValue, buffer, size); });
}
// The export's name is singular and the value's is plural, but the whole text is stored as one
// value; nothing here splits it.
VELKOR_DECL int32_t VELKOR_API VkSetCreatorArgument(const char *creator, const char *text) noexcept {
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return VkSetCreatorValueString(creator, kArgumentsValue, text); });
}
VELKOR_DECL int32_t VELKOR_API VkGetCreatorArgument(const char *creator, char *buffer,
                                                    int32_t *size) noexcept {
  return base::InUnit(base::CallAccess::kRead,
                      [&]() -> int32_t { return GetNamedText(creator, kArgumentsValue, buffer, size); });
}

VELKOR_DECL int32_t VELKOR_API VkGetCreatorType(const char *creator) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    // A null creator is ERR_INVALID_POINTER here, while the other creator functions answer
    // ERR_INVALID_CREATOR_ID.
    if (!creator)
      return ERR_INVALID_POINTER;
    if (!Table())
      return ERR_OUT_OF_MEMORY;
    // A result of zero or more is the kind, so callers must test for a negative number and not for
    // nonzero.
    return Table()->GetConduitKind(creator);
  });
}

VELKOR_DECL int32_t VELKOR_API VkGetCreatorRegPath(const char *creator, char *buffer,
                                                   int32_t *size) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    if (!creator)
      return ERR_INVALID_CREATOR_ID;
    if (!buffer)
      return ERR_INVALID_POINTER;
    if (!size)
      return ERR_BUFFER_TOO_SMALL;
    // Scanning into a local array leaves the shared table as it was, which is also why no test of
    // Table() is needed. The scan is not told the array's size, so it must be kMaxEntries long.
    conduits::ConduitEntry found[conduits::kMaxEntries];
    const int32_t position = conduits::ConduitTable::ScanAndFind(found, creator);
    if (position < 0)
      return ERR_INVALID_CREATOR_ID;
    const char *keyPath = found[position].keyPath;
    // A key whose path did not fit the entry has no path to give.
    if (keyPath[0] == '\0')
      return ERR_REGISTRY_ACCESS;
    // The two parts are joined with nothing between them, so any separator has to be part of the
    // root or of the path already.
    const size_t rootLength = std::strlen(store::kDesktopRoot);
    const size_t pathLength = std::strlen(keyPath);
    const int32_t length = static_cast<int32_t>(rootLength + pathLength);
    // Equality is refused too, because the terminator needs a place: a root of 10 and a path of 20
    // characters give 30, so *size must be at least 31. On this exit neither buffer nor *size has
    // been changed.
    if (length >= *size)
      return ERR_BUFFER_TOO_SMALL;
    std::memcpy(buffer, store::kDesktopRoot, rootLength);
    // The extra byte is the path's terminator, which ends the joined text. The size then reported
    // leaves it out: 30 in the example above.
    std::memcpy(buffer + rootLength, keyPath, pathLength + 1);
    *size = length;
    return 0;
  });
}

VELKOR_DECL int32_t VELKOR_API VkGetConduitCreatorID(int32_t position, char *buffer, int32_t *size) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    // A null buffer gives the creator code here, not ERR_INVALID_POINTER as in
    // VkGetCreatorRegPath.
    if (!buffer)
      return ERR_INVALID_CREATOR_ID;
    if (!size)
      return ERR_BUFFER_TOO_SMALL;
    if (!Table())
      return ERR_OUT_OF_MEMORY;
    uint32_t creator = 0;
    // A position outside the table ends here with the code from CheckPosition. A key without the
    // value is no error at this step: creator becomes 0xFFFFFFFF and the conversion below decides
    // the result.
    if (int32_t rc = Table()->ReadEntryDword(position, kCreatorValue, &creator, 0xFFFFFFFFu))
      return rc;
    return VkConvertCreatorIDToString(creator, buffer, size);
  });
}

}  // extern "C"
