// The sync manager's own settings: serial ports, backup conduit, numbered
// notifier modules, PC identifier, core directory and executable path.
#include <cstdio>

#include "base/call_unit.h"
#include "base/text_output.h"
#include "include/velkor.h"
#include "settings/settings_names.h"
#include "settings/sync_settings.h"
#include "store/store.h"

namespace settings {
namespace {

// Reads and writes the sync manager's settings through the store, with one exported pair of
// functions for each setting. An exported call enters a unit for reading or writing, checks its
// arguments, works out the value name where that depends on a port type or number, and hands over
// to the text helpers or the store. Ports, conduit, notifiers and identifier lie under the
// manager's key, the two paths under the core key. Store results are mapped to library codes
// before they are returned.
int32_t SetText(const char *section, const char *valueName, const char *text) {
  if (!text)
    return ERR_INVALID_POINTER;
  return store::MapStoreResult(store::WriteString(section, valueName, text));
}

// Reads with the empty text as default; the size comes back whatever happens.
int32_t ReadText(const char *section, const char *valueName, char *buffer, int32_t *size) {
  // Dereferences size without a check, so callers must have passed CheckTextOutput first.
  int32_t count = *size;
  int32_t rc = store::ReadString(section, valueName, buffer, &count, "");
  *size = count;
  return store::MapStoreResult(rc);
}

int32_t GetText(const char *section, const char *valueName, char *buffer, int32_t *size) {
  // A nonzero result is the error to return; zero lets the read go ahead.
  if (int32_t rc = base::CheckTextOutput(buffer, size))
    return rc;
  return ReadText(section, valueName, buffer, size);
}

// Null is the answer for an unknown type, and callers must test for it before they use the name.
const char *PortValueName(int32_t portType) {
  switch (portType) {
    case 0:
      return kDirectPortValue;
    case 1:
      return kModemPortValue;
    default:
      return nullptr;
  }
}

}  // namespace

void NotifierValueName(int32_t number, char (&name)[kNotifierNameSize]) {
  // The cast makes the argument match %ld whatever type int32_t is. 12 gives "Notifier12"; the
  // lowest number, -2147483648, needs 20 bytes with the terminator, and snprintf would cut a name
  // that did not fit.
  std::snprintf(name, sizeof name, "%s%ld", kNotifierPrefix, static_cast<long>(number));
}

}  // namespace settings

using settings::GetText;
using settings::kCoreKey;
using settings::kManagerKey;
using settings::SetText;

extern "C" {

VELKOR_DECL int32_t VELKOR_API VkSetComPort(int32_t portType, const char *port) noexcept {
  return base::InUnit(base::CallAccess::kWrite, [&]() -> int32_t {
    if (!port)
      return ERR_INVALID_POINTER;
    // Reached only with a port text, so a null pointer is reported ahead of a bad port type.
    const char *valueName = settings::PortValueName(portType);
    if (!valueName)
      return ERR_INVALID_PORT_TYPE;
    return SetText(kManagerKey, valueName, port);
  });
}

VELKOR_DECL int32_t VELKOR_API VkGetComPort(int32_t portType, char *buffer, int32_t *size) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    // Checked here because ReadText relies on it, and ahead of the port type, so bad output
    // arguments win over a bad type.
    if (int32_t rc = base::CheckTextOutput(buffer, size))
      return rc;
    const char *valueName = settings::PortValueName(portType);
    if (!valueName)
      return ERR_INVALID_PORT_TYPE;
    return settings::ReadText(kManagerKey, valueName, buffer, size);
  });
}

VELKOR_DECL int32_t VELKOR_API VkSetBackupConduit(const char *text) noexcept {
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return SetText(kManagerKey, settings::kBackupConduitValue, text); });
}

VELKOR_DECL int32_t VELKOR_API VkGetBackupConduit(char *buffer, int32_t *size) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    // A conduit that was never set reads as empty text, the default that ReadText passes.
    return GetText(kManagerKey, settings::kBackupConduitValue, buffer, size);
  });
}

VELKOR_DECL int32_t VELKOR_API VkSetNotifierDll(int32_t number, const char *module) noexcept {
  return base::InUnit(base::CallAccess::kWrite, [&]() -> int32_t {
    // SetText would refuse null as well; the test here saves building the value name first.
    if (!module)
      return ERR_INVALID_POINTER;
    char valueName[settings::kNotifierNameSize];
    // Any 32-bit number makes a name, negative ones included, so no range error can come from
    // here.
    settings::NotifierValueName(number, valueName);
    return SetText(kManagerKey, valueName, module);
  });
}

VELKOR_DECL int32_t VELKOR_API VkGetNotifierDll(int32_t number, char *buffer, int32_t *size) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    if (int32_t rc = base::CheckTextOutput(buffer, size))
      return rc;
    char valueName[settings::kNotifierNameSize];
    settings::NotifierValueName(number, valueName);
    // An empty or missing value comes back as a lone terminator, size 1. The test on the size then
    // replaces rc, so a caller never gets success together with an empty module name.
    int32_t rc = settings::ReadText(kManagerKey, valueName, buffer, size);
    // A missing or empty notifier names no module.
    return *size == 1 ? ERR_INVALID_VALUE_NAME : rc;
  });
}

VELKOR_DECL int32_t VELKOR_API VkSetPCIdentifier(uint32_t identifier) noexcept {
  return base::InUnit(base::CallAccess::kWrite, [&]() -> int32_t {
    // Stores the number as it is; no value is set apart as invalid.
    return store::MapStoreResult(store::WriteDword(kManagerKey, settings::kPcIdentifierValue, identifier));
  });
}

VELKOR_DECL int32_t VELKOR_API VkGetPCIdentifier(uint32_t *identifier) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    if (!identifier)
      return ERR_INVALID_POINTER;
    uint32_t value = 0;
    // 0xFFFFFFFF is the default passed for an absent value, so a stored identifier of the same
    // value looks no different to the caller.
    int32_t rc = store::ReadDword(kManagerKey, settings::kPcIdentifierValue, &value, 0xFFFFFFFFu);
    // The caller's variable changes only on success.
    if (rc == store::STORE_OK)
      *identifier = value;
    return store::MapStoreResult(rc);
  });
}

VELKOR_DECL int32_t VELKOR_API VkGetCorePath(char *buffer, int32_t *size) noexcept {
  // GetText checks buffer and size inside the unit, before the store is asked.
  return base::InUnit(base::CallAccess::kRead,
                      [&]() -> int32_t { return GetText(kCoreKey, settings::kCorePathValue, buffer, size); });
}

VELKOR_DECL int32_t VELKOR_API VkSetCorePath(const char *text) noexcept {
  // An empty path is passed on to the store; only null is refused, by SetText.
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return SetText(kCoreKey, settings::kCorePathValue, text); });
}

VELKOR_DECL int32_t VELKOR_API VkGetZentrelExecPath(char *buffer, int32_t *size) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    // Reads from the core key, although the value belongs to the manager's executable; the write
    // below must use the same key for the two to match.
    return GetText(kCoreKey, settings::kManagerPathValue, buffer, size);
  });
}

VELKOR_DECL int32_t VELKOR_API VkSetZentrelExecPath(const char *text) noexcept {
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return SetText(kCoreKey, settings::kManagerPathValue, text); });
}

}  // extern "C"
