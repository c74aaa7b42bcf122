// Value names of the sync manager's settings shared with the notifier list.
#pragma once
#include <cstdint>

namespace settings {

// Holds "Notifier-2147483648": every 32-bit number has its value name.
constexpr int kNotifierNameSize = 24;

// "Notifier" followed by number in decimal ("Notifier12", "Notifier-3").
void NotifierValueName(int32_t number, char (&name)[kNotifierNameSize]);

}  // namespace settings
