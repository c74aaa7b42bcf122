// The names the notifier list uses in the registry. Notifiers are values of
// the sync manager's key (numbered::kManagerKey).
#pragma once

namespace notifiers {

// A value whose name contains this, in any letter case, is a notifier; a
// registration names its value this followed by a number.
constexpr char kNotifierWord[] = "notifier";

}  // namespace notifiers
