// The values of the sync manager's settings and of the desktop root: the
// reads and writes the settings functions share, and the sections and
// value names they compute.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "settings/settings_names.h"
#include "store/store.h"

namespace settings {

// Writes a text; -1013 for a null one.
int32_t SetText(const char *section, const char *valueName, const char *text);
// Reads with the empty text as default; the size comes back whatever happens.
int32_t ReadText(const char *section, const char *valueName, char *buffer, int32_t *size);
// ReadText, once the caller's buffer and size are checked.
int32_t GetText(const char *section, const char *valueName, char *buffer, int32_t *size);
// As ReadText with the caller's default text; -1013 for a null size.
int32_t GetString(const char *section, const char *valueName, char *buffer, int32_t *size,
                  const char *defaultText);

// The value of a port type (0 direct, 1 modem), or null for any other.
const char *PortValueName(int32_t portType);

// Holds "Notifier-2147483648": every 32-bit number has its value name.
constexpr int kNotifierValueNameSize = 24;

// "Notifier" followed by number in decimal ("Notifier12", "Notifier-3").
void NotifierValueName(int32_t number, char (&name)[kNotifierValueNameSize]);

// "Zentrel Manager\" followed by a subsection, built without allocating.
// A section too long for the store is cut one character past its limit, so
// that the store refuses it as it would the whole.
class ManagerSection {
 public:
  explicit ManagerSection(const char *subsection) {
    const size_t prefix = sizeof kManagerKey - 1;
    std::memcpy(text_, kManagerKey, prefix);
    text_[prefix] = '\\';
    size_t length = prefix + 1;
    for (const char *p = subsection; p && *p && length < kRoom - 1; ++p)
      text_[length++] = *p;
    text_[length] = '\0';
  }
  const char *c_str() const { return text_; }

 private:
  static constexpr size_t kRoom = store::kMaxPath + 2;
  char text_[kRoom];
};

}  // namespace settings
