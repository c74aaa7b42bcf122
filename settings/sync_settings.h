// The value names of the sync manager's numbered notifier settings.
#pragma once
#include <cstdint>

namespace settings {

// Holds "Notifier-2147483648": every 32-bit number has its value name.
constexpr int kNotifierValueNameSize = 24;

// "Notifier" followed by number in decimal ("Notifier12", "Notifier-3").
void NotifierValueName(int32_t number, char (&name)[kNotifierValueNameSize]);

}  // namespace settings
