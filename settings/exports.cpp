// The exported settings functions: the sync manager's own settings (serial
// ports, backup conduit, numbered notifier modules, PC identifier, core
// directory and executable path) and free access to any value below the
// desktop root, or below "Zentrel Manager\". The free access checks only
// the pointers that carry results back; everything else is the store's to
// judge.
#include "exported/call_unit.h"
#include "exported/text_output.h"
#include "include/velkor.h"
#include "settings/settings_names.h"
#include "settings/settings_values.h"
#include "store/store.h"

namespace {

using base::InUnit;
using base::kRead;
using base::kWrite;
using settings::GetString;
using settings::GetText;
using settings::kCoreKey;
using settings::kManagerKey;
using settings::ManagerSection;
using settings::SetText;

}  // namespace

extern "C" {

VELKOR_DECL int32_t VELKOR_API VkSetComPort(int32_t portType, const char *port) noexcept {
  return InUnit(kWrite, [&] {
    // The pointer is checked before the port type, so a call with both wrong reports the pointer.
    if (!port)
      return ERR_INVALID_POINTER;
    const char *valueName = settings::PortValueName(portType);
    if (!valueName)
      return ERR_INVALID_PORT_TYPE;
    return SetText(kManagerKey, valueName, port);
  });
}

VELKOR_DECL int32_t VELKOR_API VkGetComPort(int32_t portType, char *buffer, int32_t *size) noexcept {
  return InUnit(kRead, [&] {
    // Buffer and size are settled before the port type is looked at. ReadText can then be used
    // directly, since GetText would only repeat the check.
    if (int32_t rc = base::CheckTextOutput(buffer, size))
      return rc;
    const char *valueName = settings::PortValueName(portType);
    if (!valueName)
      return ERR_INVALID_PORT_TYPE;
    return settings::ReadText(kManagerKey, valueName, buffer, size);
  });
}

VELKOR_DECL int32_t VELKOR_API VkSetBackupConduit(const char *text) noexcept {
  // A null text is refused inside SetText; an empty one is passed on to be written.
  return InUnit(kWrite, [&] { return SetText(kManagerKey, settings::kBackupConduitValue, text); });
}

VELKOR_DECL int32_t VELKOR_API VkGetBackupConduit(char *buffer, int32_t *size) noexcept {
  return InUnit(kRead, [&] { return GetText(kManagerKey, settings::kBackupConduitValue, buffer, size); });
}

VELKOR_DECL int32_t VELKOR_API VkSetNotifierDll(int32_t number, const char *module) noexcept {
  return InUnit(kWrite, [&] {
    if (!module)
      return ERR_INVALID_POINTER;
    // No range is imposed on the number: 12 selects "Notifier12" and -3 selects "Notifier-3", and
    // the buffer has room for every int32_t.
    char valueName[settings::kNotifierValueNameSize];
    settings::NotifierValueName(number, valueName);
    return SetText(kManagerKey, valueName, module);
  });
}

VELKOR_DECL int32_t VELKOR_API VkGetNotifierDll(int32_t number, char *buffer, int32_t *size) noexcept {
  return InUnit(kRead, [&] {
    if (int32_t rc = base::CheckTextOutput(buffer, size))
      return rc;
    char valueName[settings::kNotifierValueNameSize];
    settings::NotifierValueName(number, valueName);
    // The size decides the outcome below, because it counts the terminator: an empty text, stored
    // or taken from ReadText's empty default, leaves it at 1. That test comes before rc, so a size
    // of 1 gives ERR_INVALID_VALUE_NAME even if the read itself succeeded.
    int32_t rc = settings::ReadText(kManagerKey, valueName, buffer, size);
    // A missing or empty notifier names no module.
    return *size == 1 ? ERR_INVALID_VALUE_NAME : rc;
  });
}

VELKOR_DECL int32_t VELKOR_API VkSetPCIdentifier(uint32_t identifier) noexcept {
  return InUnit(kWrite, [&] {
    // The store has its own result codes; MapStoreResult turns them into the ones exported here.
    return store::MapStoreResult(store::WriteDword(kManagerKey, settings::kPcIdentifierValue, identifier));
  });
}

VELKOR_DECL int32_t VELKOR_API VkGetPCIdentifier(uint32_t *identifier) noexcept {
  return InUnit(kRead, [&] {
    if (!identifier)
      return ERR_INVALID_POINTER;
    // Read into a local first, so that a failed read leaves the caller's identifier untouched.
    uint32_t value = 0;
    // The default is 0xFFFFFFFF rather than 0, so a stored identifier with that value cannot be
    // told from the default.
    int32_t rc = store::ReadDword(kManagerKey, settings::kPcIdentifierValue, &value, 0xFFFFFFFFu);
    if (rc == store::STORE_OK)
      *identifier = value;
    return store::MapStoreResult(rc);
  });
}

VELKOR_DECL int32_t VELKOR_API VkGetCorePath(char *buffer, int32_t *size) noexcept {
  // The core directory and the executable path live below the core key, not the manager's key that
  // the functions above use.
  return InUnit(kRead, [&] { return GetText(kCoreKey, settings::kCorePathValue, buffer, size); });
}

VELKOR_DECL int32_t VELKOR_API VkSetCorePath(const char *text) noexcept {
  return InUnit(kWrite, [&] { return SetText(kCoreKey, settings::kCorePathValue, text); });
}

VELKOR_DECL int32_t VELKOR_API VkGetZentrelExecPath(char *buffer, int32_t *size) noexcept {
  return InUnit(kRead, [&] { return GetText(kCoreKey, settings::kManagerPathValue, buffer, size); });
}

VELKOR_DECL int32_t VELKOR_API VkSetZentrelExecPath(const char *text) noexcept {
  return InUnit(kWrite, [&] { return SetText(kCoreKey, settings::kManagerPathValue, text); });
}

VELKOR_DECL int32_t VELKOR_API OvSetValueDword(const char *section, const char *valueName,
                                               uint32_t value) noexcept {
  // Section and value name go to the store unchecked, and its verdict is what the caller gets.
  return InUnit(kWrite, [&] { return store::MapStoreResult(store::WriteDword(section, valueName, value)); });
}

VELKOR_DECL int32_t VELKOR_API OvGetValueDword(const char *section, const char *valueName, uint32_t *value,
                                               uint32_t defaultValue) noexcept {
  return InUnit(kRead, [&] {
    if (!value)
      return ERR_INVALID_POINTER;
    // Starts as the default and is copied out whatever the read returns. A failed read that leaves
    // it alone thus gives the caller the default together with the error code, unlike
    // OvGetZentrelValueDword, which writes only on success.
    uint32_t local = defaultValue;
    int32_t rc = store::ReadDword(section, valueName, &local, defaultValue);
    *value = local;
    return store::MapStoreResult(rc);
  });
}

VELKOR_DECL int32_t VELKOR_API OvSetValueString(const char *section, const char *valueName,
                                                const char *text) noexcept {
  // A null text is not caught here as SetText would do; the store receives it and its result is
  // mapped.
  return InUnit(kWrite, [&] { return store::MapStoreResult(store::WriteString(section, valueName, text)); });
}

VELKOR_DECL int32_t VELKOR_API OvGetValueString(const char *section, const char *valueName, char *buffer,
                                                int32_t *size, const char *defaultText) noexcept {
  // GetString checks only the size pointer, since that carries a result back; a null buffer or
  // default text is passed on for the store to judge.
  return InUnit(kRead, [&] { return GetString(section, valueName, buffer, size, defaultText); });
}

VELKOR_DECL int32_t VELKOR_API OvSetZentrelValueDword(const char *subsection, const char *valueName,
                                                      uint32_t value) noexcept {
  return InUnit(kWrite, [&] {
    // The temporary ManagerSection lives until the end of the full expression, so the pointer from
    // c_str() holds for the whole store call. It must not be kept in a variable beyond that. A
    // null subsection leaves just the manager's key name and its backslash.
    return store::MapStoreResult(store::WriteDword(ManagerSection(subsection).c_str(), valueName, value));
  });
}

VELKOR_DECL int32_t VELKOR_API OvGetZentrelValueDword(const char *subsection, const char *valueName,
                                                      uint32_t *value, uint32_t defaultValue) noexcept {
  return InUnit(kRead, [&] {
    if (!value)
      return ERR_INVALID_POINTER;
    // The default reaches the caller only through a successful read. After an error *value keeps
    // what the caller had there, so callers must look at the return code before using it.
    uint32_t local = defaultValue;
    int32_t rc = store::ReadDword(ManagerSection(subsection).c_str(), valueName, &local, defaultValue);
    if (rc == store::STORE_OK)
      *value = local;
    return store::MapStoreResult(rc);
  });
}

VELKOR_DECL int32_t VELKOR_API OvSetZentrelValueString(const char *subsection, const char *valueName,
                                                       const char *text) noexcept {
  return InUnit(kWrite, [&] {
    // The subsection is not checked for length here: ManagerSection cuts an overlong one just past
    // the store's limit, which keeps it refusable.
    return store::MapStoreResult(store::WriteString(ManagerSection(subsection).c_str(), valueName, text));
  });
}

VELKOR_DECL int32_t VELKOR_API OvGetZentrelValueString(const char *subsection, const char *valueName,
                                                       char *buffer, int32_t *size,
                                                       const char *defaultText) noexcept {
  return InUnit(kRead, [&] {
    // The size comes back even when the read fails, as in OvGetValueString; only the section is
    // built differently.
    return GetString(ManagerSection(subsection).c_str(), valueName, buffer, size, defaultText);
  });
}

}  // extern "C"
