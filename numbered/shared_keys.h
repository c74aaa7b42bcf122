// Keys below the desktop root that more than one catalogue uses.
#pragma once

namespace numbered {

// The sync manager's key: its settings, its notifiers, and below it the
// install conduits.
constexpr char kManagerKey[] = "Zentrel Manager";
// The core key: the desktop's own directory.
constexpr char kCoreKey[] = "Core";

}  // namespace numbered
