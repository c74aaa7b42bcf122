// The sync manager's own settings: serial ports, backup conduit, numbered
// notifier modules, PC identifier, core directory and executable path.
#include <cstdio>

#include "include/velkor.h"
#include "settings/sync_settings.h"
#include "store/store.h"

namespace settings {
namespace {

const char kManager[] = "Zentrel Manager";
const char kCore[] = "Core";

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

// The checks of every text getter's output, in order.
int32_t CheckOutput(const char *buffer, const int32_t *size) {
  if (!buffer)
    return ERR_INVALID_POINTER;
  if (!size)
    return ERR_BUFFER_TOO_SMALL;
  return 0;
}

int32_t GetText(const char *section, const char *valueName, char *buffer, int32_t *size) {
  if (int32_t rc = CheckOutput(buffer, size))
    return rc;
  return ReadText(section, valueName, buffer, size);
}

const char *PortValueName(int32_t portType) {
  switch (portType) {
    case 0:
      return "DirectComPort";
    case 1:
      return "ModemComPort";
    default:
      return nullptr;
  }
}

}  // namespace

void NotifierValueName(int32_t number, char (&name)[kNotifierNameSize]) {
  std::snprintf(name, sizeof name, "Notifier%ld", static_cast<long>(number));
}

}  // namespace settings

using settings::GetText;
using settings::kCore;
using settings::kManager;
using settings::SetText;

extern "C" {

VELKOR_DECL int32_t VELKOR_API VkSetComPort(int32_t portType, const char *port) {
  if (!port)
    return ERR_INVALID_POINTER;
  const char *valueName = settings::PortValueName(portType);
  if (!valueName)
    return ERR_INVALID_PORT_TYPE;
  return SetText(kManager, valueName, port);
}

VELKOR_DECL int32_t VELKOR_API VkGetComPort(int32_t portType, char *buffer, int32_t *size) {
  if (int32_t rc = settings::CheckOutput(buffer, size))
    return rc;
  const char *valueName = settings::PortValueName(portType);
  if (!valueName)
    return ERR_INVALID_PORT_TYPE;
  return settings::ReadText(kManager, valueName, buffer, size);
}

VELKOR_DECL int32_t VELKOR_API VkSetBackupConduit(const char *text) {
  return SetText(kManager, "BackupConduit", text);
}

VELKOR_DECL int32_t VELKOR_API VkGetBackupConduit(char *buffer, int32_t *size) {
  return GetText(kManager, "BackupConduit", buffer, size);
}

VELKOR_DECL int32_t VELKOR_API VkSetNotifierDll(int32_t number, const char *module) {
  if (!module)
    return ERR_INVALID_POINTER;
  char valueName[settings::kNotifierNameSize];
  settings::NotifierValueName(number, valueName);
  return SetText(kManager, valueName, module);
}

VELKOR_DECL int32_t VELKOR_API VkGetNotifierDll(int32_t number, char *buffer, int32_t *size) {
  if (int32_t rc = settings::CheckOutput(buffer, size))
    return rc;
  char valueName[settings::kNotifierNameSize];
  settings::NotifierValueName(number, valueName);
  int32_t rc = settings::ReadText(kManager, valueName, buffer, size);
  // A missing or empty notifier names no module.
  return *size == 1 ? ERR_INVALID_VALUE_NAME : rc;
}

VELKOR_DECL int32_t VELKOR_API VkSetPCIdentifier(uint32_t identifier) {
  return store::MapStoreResult(store::WriteDword(kManager, "PCIdentifier", identifier));
}

VELKOR_DECL int32_t VELKOR_API VkGetPCIdentifier(uint32_t *identifier) {
  if (!identifier)
    return ERR_INVALID_POINTER;
  uint32_t value = 0;
  int32_t rc = store::ReadDword(kManager, "PCIdentifier", &value, 0xFFFFFFFFu);
  if (rc == store::STORE_OK)
    *identifier = value;
  return store::MapStoreResult(rc);
}

VELKOR_DECL int32_t VELKOR_API VkGetCorePath(char *buffer, int32_t *size) {
  return GetText(kCore, "Path", buffer, size);
}

VELKOR_DECL int32_t VELKOR_API VkSetCorePath(const char *text) {
  return SetText(kCore, "Path", text);
}

VELKOR_DECL int32_t VELKOR_API VkGetZentrelExecPath(char *buffer, int32_t *size) {
  return GetText(kCore, "ZentrelPath", buffer, size);
}

VELKOR_DECL int32_t VELKOR_API VkSetZentrelExecPath(const char *text) {
  return SetText(kCore, "ZentrelPath", text);
}

}  // extern "C"
