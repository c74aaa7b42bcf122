// The exported conduit functions.
#include "base/creator_id.h"
#include "conduits/conduit_names.h"
#include "conduits/conduits.h"
#include "exported/call_unit.h"
#include "exported/loaded.h"
#include "include/velkor.h"

namespace {

using base::IfLoaded;
using base::InUnit;
using base::kRead;
using base::kWrite;
using conduits::GetCreatorNumber;
using conduits::GetCreatorText;
using conduits::GetNamedCreatorText;
using conduits::SetCreatorNumber;
using conduits::SetCreatorText;
using conduits::Table;

}  // namespace

// The named values of a conduit's key, one row each: the exports' names
// (VkSetCreator..., VkGetCreator...), the value's name and, for a number,
// what its getter gives when it is missing.
#define VELKOR_CONDUIT_NUMBERS(X)                         \
  X(Priority, kPriorityValue, conduits::kPriorityMissing) \
  X(Integrate, kIntegrateValue, conduits::kIntegrateMissing)
// The second column is pasted behind conduits::, so it must be a bare name from that namespace.
// Name maps to kConduitValue and Title to kNameValue; the rows are right as they stand and should
// not be matched up by name.
#define VELKOR_CONDUIT_TEXTS(X) \
  X(Name, kConduitValue)        \
  X(File, kFileValue)           \
  X(Directory, kDirectoryValue) \
  X(Remote, kRemoteValue)       \
  X(User, kUserValue)           \
  X(Title, kNameValue)          \
  X(Info, kInfoValue)           \
  X(Module, kModuleValue)       \
  X(Argument, kArgumentsValue)

// Turns one row into a setter and a getter: the Priority row yields VkSetCreatorPriority and
// VkGetCreatorPriority. The missing column is used as written, which is why its rows carry the
// full conduits:: name.
#define VELKOR_CONDUIT_NUMBER(Suffix, valueName, missing)                                                 \
  VELKOR_DECL int32_t VELKOR_API VkSetCreator##Suffix(const char *creator, uint32_t value) noexcept {     \
    return InUnit(kWrite, [&] { return SetCreatorNumber(creator, conduits::valueName, value); });         \
  }                                                                                                       \
  VELKOR_DECL int32_t VELKOR_API VkGetCreator##Suffix(const char *creator, uint32_t *value) noexcept {    \
    return InUnit(kRead, [&] { return GetCreatorNumber(creator, conduits::valueName, value, missing); }); \
  }
// The getter goes through GetNamedCreatorText, which takes no default, so these rows have no third
// column.
#define VELKOR_CONDUIT_TEXT(Suffix, valueName)                                                             \
  VELKOR_DECL int32_t VELKOR_API VkSetCreator##Suffix(const char *creator, const char *text) noexcept {    \
    return InUnit(kWrite, [&] { return SetCreatorText(creator, conduits::valueName, text); });             \
  }                                                                                                        \
  VELKOR_DECL int32_t VELKOR_API VkGetCreator##Suffix(const char *creator, char *buffer,                   \
                                                      int32_t *size) noexcept {                            \
    return InUnit(kRead, [&] { return GetNamedCreatorText(creator, conduits::valueName, buffer, size); }); \
  }

extern "C" {

// The count comes from a new scan and not from a stored number, so the shared table's entries are
// refreshed as a side effect.
VELKOR_DECL int32_t VELKOR_API VkGetConduitCount(void) noexcept {
  return InUnit(kRead, [] { return IfLoaded(conduits::table, [](Table &table) { return table.Rescan(); }); });
}

VELKOR_DECL int32_t VELKOR_API VkGetCreatorIDList(CreatorListRecord *list, int32_t *count) noexcept {
  return InUnit(kRead, [&] {
    if (!list)
      return ERR_INVALID_POINTER;
    // A null count is reported as a lack of room, not as a bad pointer.
    if (!count)
      return ERR_BUFFER_TOO_SMALL;
    // A private table: the process-wide one is left as it was.
    Table found(&conduits::kLayout);
    // A new Table has not been scanned yet, so Rescan runs here and its result tells ListCreators
    // how many entries to take.
    return Table::ListCreators(found.entries, found.Rescan(), list, count);
  });
}

// AddConduitKey locks the block, reads it and unlocks it but does not free it, so the handle stays
// the caller's. A null record gives ERR_UNABLE_TO_INSTALL. If a value fails to be written after
// the key was made, the key stays and the first failure is returned.
VELKOR_DECL int32_t VELKOR_API VkInstallConduit(VkMemHandle record) noexcept {
  return InUnit(kWrite, [&] {
    return IfLoaded(conduits::table, [&](Table &table) {
      return conduits::AddConduitKey(table, static_cast<plat::MemHandle>(record));
    });
  });
}

// The kind is kept only in the prefix of the new key's name: 2 gives an application key, 0 or 7 a
// component key. No priority or text is written. A null creator is refused in AddCreatorKey.
VELKOR_DECL int32_t VELKOR_API VkInstallCreator(const char *creator, int32_t kind) noexcept {
  return InUnit(kWrite, [&] {
    return IfLoaded(conduits::table,
                    [&](Table &table) { return conduits::AddCreatorKey(table, creator, kind); });
  });
}

// Success returns the number of keys removed, so a creator with two keys gives 2. An error part
// way through leaves the earlier deletions done.
VELKOR_DECL int32_t VELKOR_API VkRemoveConduitByCreatorID(const char *creator) noexcept {
  return InUnit(kWrite, [&] {
    uint32_t id = 0;
    // Malformed text is told apart from a creator with no key, for which RemoveCreator answers
    // ERR_NOT_FOUND.
    if (base::TextToCreatorId(creator, &id) != 0)
      return ERR_INVALID_CREATOR_ID;
    return IfLoaded(conduits::table, [&](Table &table) { return conduits::RemoveCreator(table, id); });
  });
}

// Does no work whatever the name is, so it opens no unit and leaves its parameter unnamed.
VELKOR_DECL int32_t VELKOR_API VkRemoveConduitByName(const char *) noexcept {
  return ERR_NOT_SUPPORTED;
}

// On success *record is a newly allocated movable block that nothing here keeps or frees, so it
// passes to the caller.
VELKOR_DECL int32_t VELKOR_API VkGetConduitByCreator(const char *creator, VkMemHandle *record) noexcept {
  return InUnit(kRead, [&] {
    if (!creator)
      return ERR_INVALID_CREATOR_ID;
    if (!record)
      return ERR_INVALID_POINTER;
    return IfLoaded(conduits::table, [&](Table &table) {
      // An unknown creator leaves the caller's handle in place, while a failed allocation gives
      // null, because the builder clears the handle before it allocates. A handle passed in is
      // overwritten, not freed.
      plat::MemHandle built = static_cast<plat::MemHandle>(*record);  // kept when nothing is built
      const int32_t rc = conduits::GetConduitInfo(table, creator, &built);
      *record = built;
      // The handle has been stored by now whatever rc is, so callers should go by the code and not
      // by the handle.
      return rc;
    });
  });
}

VELKOR_DECL int32_t VELKOR_API VkSetCreatorValueDword(const char *creator, const char *valueName,
                                                      uint32_t value) noexcept {
  // No argument is tested here; they go on to SetCreatorNumber just as they came.
  return InUnit(kWrite, [&] { return SetCreatorNumber(creator, valueName, value); });
}

VELKOR_DECL int32_t VELKOR_API VkGetCreatorValueDword(const char *creator, const char *valueName,
                                                      uint32_t *value, uint32_t defaultValue) noexcept {
  return InUnit(kRead, [&] { return GetCreatorNumber(creator, valueName, value, defaultValue); });
}

VELKOR_DECL int32_t VELKOR_API VkSetCreatorValueString(const char *creator, const char *valueName,
                                                       const char *text) noexcept {
  return InUnit(kWrite, [&] { return SetCreatorText(creator, valueName, text); });
}

VELKOR_DECL int32_t VELKOR_API VkGetCreatorValueString(const char *creator, const char *valueName,
                                                       char *buffer, int32_t *size,
                                                       const char *defaultText) noexcept {
  // Passes the caller's default along, which the generated text getters have no parameter for.
  return InUnit(kRead, [&] { return GetCreatorText(creator, valueName, buffer, size, defaultText); });
}

// Has to stand inside the extern "C" block so that the generated functions get C linkage. Two
// number rows and nine text rows make 22 exports.
VELKOR_CONDUIT_NUMBERS(VELKOR_CONDUIT_NUMBER)
VELKOR_CONDUIT_TEXTS(VELKOR_CONDUIT_TEXT)

VELKOR_DECL int32_t VELKOR_API VkGetCreatorType(const char *creator) noexcept {
  return InUnit(kRead, [&] {
    if (!creator)
      return ERR_INVALID_POINTER;
    // The kind is the return value itself, not an output argument.
    return IfLoaded(conduits::table, [&](Table &table) { return conduits::GetConduitKind(table, creator); });
  });
}

VELKOR_DECL int32_t VELKOR_API VkGetCreatorRegPath(const char *creator, char *buffer,
                                                   int32_t *size) noexcept {
  return InUnit(kRead, [&] {
    if (!creator)
      return ERR_INVALID_CREATOR_ID;
    if (!buffer)
      return ERR_INVALID_POINTER;
    if (!size)
      return ERR_BUFFER_TOO_SMALL;
    // Takes no table, so this works without going through IfLoaded.
    return conduits::GetRegistryPath(creator, buffer, size);
  });
}

VELKOR_DECL int32_t VELKOR_API VkGetConduitCreatorID(int32_t position, char *buffer, int32_t *size) noexcept {
  return InUnit(kRead, [&] {
    if (!buffer)
      return ERR_INVALID_CREATOR_ID;
    if (!size)
      return ERR_BUFFER_TOO_SMALL;
    return IfLoaded(conduits::table, [&](Table &table) {
      uint32_t creator = 0;
      // The local creator is filled first and converted only if the read succeeded, so a bad
      // position leaves the caller's buffer alone.
      if (int32_t rc =
              conduits::ReadEntryDword(table, position, conduits::kCreatorValue, &creator, 0xFFFFFFFFu))
        return rc;
      return VkConvertCreatorIDToString(creator, buffer, size);
    });
  });
}

}  // extern "C"
