// The reads and writes the settings functions share.
#include "settings/settings_values.h"

#include "exported/text_output.h"
#include "include/velkor.h"
#include "text/key_names.h"

namespace settings {

int32_t SetText(const char *section, const char *valueName, const char *text) {
  // Only null is refused; "" is a text like any other and is written.
  if (!text)
    return ERR_INVALID_POINTER;
  return store::MapStoreResult(store::WriteString(section, valueName, text));
}

int32_t ReadText(const char *section, const char *valueName, char *buffer, int32_t *size) {
  // The empty default has a size of 1, its terminator, which VkGetNotifierDll relies on to spot a
  // notifier without a module.
  return GetString(section, valueName, buffer, size, "");
}

int32_t GetText(const char *section, const char *valueName, char *buffer, int32_t *size) {
  if (int32_t rc = base::CheckTextOutput(buffer, size))
    return rc;
  return ReadText(section, valueName, buffer, size);
}

int32_t GetString(const char *section, const char *valueName, char *buffer, int32_t *size,
                  const char *defaultText) {
  if (!size)
    return ERR_INVALID_POINTER;
  // Carries the buffer's capacity in and the text's size out. It is copied back before the result
  // is mapped, so a caller with too small a buffer can learn the size to retry with.
  int32_t count = *size;
  int32_t rc = store::ReadString(section, valueName, buffer, &count, defaultText);
  *size = count;
  return store::MapStoreResult(rc);
}

const char *PortValueName(int32_t portType) {
  switch (portType) {
    case 0:
      return kDirectPortValue;
    case 1:
      return kModemPortValue;
    default:
      // The port functions turn this null into ERR_INVALID_PORT_TYPE.
      return nullptr;
  }
}

void NotifierValueName(int32_t number, char (&name)[kNotifierValueNameSize]) {
  // name is a reference to an array, so sizeof gives the full 24 bytes; the longest name takes 8 +
  // 11 + 1 = 20.
  text::NumberedName(name, sizeof name, kNotifierPrefix, number);
}

}  // namespace settings
