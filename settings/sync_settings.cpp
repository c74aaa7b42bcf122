// The sync manager's own settings: serial ports, backup conduit, numbered
// notifier modules, PC identifier, core directory and executable path.
#include "base/call_unit.h"
#include "base/text_output.h"
#include "include/velkor.h"
#include "settings/settings_names.h"
#include "settings/sync_settings.h"
#include "store/store.h"
#include "text/key_names.h"

namespace settings {
namespace {

int32_t SetText(const char *section, const char *valueName, const char *text) {
  if (!text)
    return ERR_INVALID_POINTER;
  return store::MapStoreResult(store::WriteString(section, valueName, text));
}

// Reads with the empty text as default; the size comes back whatever happens.
int32_t ReadText(const char *section, const char *valueName, char *buffer, int32_t *size) {
  int32_t count = *size;
  int32_t rc = store::ReadString(section, valueName, buffer, &count, "");
  *size = count;
  return store::MapStoreResult(rc);
}

int32_t GetText(const char *section, const char *valueName, char *buffer, int32_t *size) {
  if (int32_t rc = base::CheckTextOutput(buffer, size))
    return rc;
  return ReadText(section, valueName, buffer, size);
}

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

void NotifierValueName(int32_t number, char (&name)[kNotifierValueNameSize]) {
  text::NumberedName(name, sizeof name, kNotifierPrefix, number);
}

}  // namespace settings

using settings::GetText;
using settings::kCoreKey;
using settings::kManagerKey;
using settings::SetText;

extern "C" {

VELKOR_DECL int32_t VELKOR_API VkSetComPort(int32_t portType, const char *port) noexcept {
  VELKOR_CALL_UNIT(kWrite);
  if (!port)
    return ERR_INVALID_POINTER;
  const char *valueName = settings::PortValueName(portType);
  if (!valueName)
    return ERR_INVALID_PORT_TYPE;
  return SetText(kManagerKey, valueName, port);
}

VELKOR_DECL int32_t VELKOR_API VkGetComPort(int32_t portType, char *buffer, int32_t *size) noexcept {
  VELKOR_CALL_UNIT(kRead);
  if (int32_t rc = base::CheckTextOutput(buffer, size))
    return rc;
  const char *valueName = settings::PortValueName(portType);
  if (!valueName)
    return ERR_INVALID_PORT_TYPE;
  return settings::ReadText(kManagerKey, valueName, buffer, size);
}

VELKOR_DECL int32_t VELKOR_API VkSetBackupConduit(const char *text) noexcept {
  VELKOR_CALL_UNIT(kWrite);
  return SetText(kManagerKey, settings::kBackupConduitValue, text);
}

VELKOR_DECL int32_t VELKOR_API VkGetBackupConduit(char *buffer, int32_t *size) noexcept {
  VELKOR_CALL_UNIT(kRead);
  return GetText(kManagerKey, settings::kBackupConduitValue, buffer, size);
}

VELKOR_DECL int32_t VELKOR_API VkSetNotifierDll(int32_t number, const char *module) noexcept {
  VELKOR_CALL_UNIT(kWrite);
  if (!module)
    return ERR_INVALID_POINTER;
  char valueName[settings::kNotifierValueNameSize];
  settings::NotifierValueName(number, valueName);
  return SetText(kManagerKey, valueName, module);
}

VELKOR_DECL int32_t VELKOR_API VkGetNotifierDll(int32_t number, char *buffer, int32_t *size) noexcept {
  VELKOR_CALL_UNIT(kRead);
  if (int32_t rc = base::CheckTextOutput(buffer, size))
    return rc;
  char valueName[settings::kNotifierValueNameSize];
  settings::NotifierValueName(number, valueName);
  int32_t rc = settings::ReadText(kManagerKey, valueName, buffer, size);
  // A missing or empty notifier names no module.
  return *size == 1 ? ERR_INVALID_VALUE_NAME : rc;
}

VELKOR_DECL int32_t VELKOR_API VkSetPCIdentifier(uint32_t identifier) noexcept {
  VELKOR_CALL_UNIT(kWrite);
  return store::MapStoreResult(store::WriteDword(kManagerKey, settings::kPcIdentifierValue, identifier));
}

VELKOR_DECL int32_t VELKOR_API VkGetPCIdentifier(uint32_t *identifier) noexcept {
  VELKOR_CALL_UNIT(kRead);
  if (!identifier)
    return ERR_INVALID_POINTER;
  uint32_t value = 0;
  int32_t rc = store::ReadDword(kManagerKey, settings::kPcIdentifierValue, &value, 0xFFFFFFFFu);
  if (rc == store::STORE_OK)
    *identifier = value;
  return store::MapStoreResult(rc);
}

VELKOR_DECL int32_t VELKOR_API VkGetCorePath(char *buffer, int32_t *size) noexcept {
  VELKOR_CALL_UNIT(kRead);
  return GetText(kCoreKey, settings::kCorePathValue, buffer, size);
}

VELKOR_DECL int32_t VELKOR_API VkSetCorePath(const char *text) noexcept {
  VELKOR_CALL_UNIT(kWrite);
  return SetText(kCoreKey, settings::kCorePathValue, text);
}

VELKOR_DECL int32_t VELKOR_API VkGetZentrelExecPath(char *buffer, int32_t *size) noexcept {
  VELKOR_CALL_UNIT(kRead);
  return GetText(kCoreKey, settings::kManagerPathValue, buffer, size);
}

VELKOR_DECL int32_t VELKOR_API VkSetZentrelExecPath(const char *text) noexcept {
  VELKOR_CALL_UNIT(kWrite);
  return SetText(kCoreKey, settings::kManagerPathValue, text);
}

}  // extern "C"
