// The names the UI module catalogue uses in the registry: the prefix of its
// keys and the values of a UI module's key.
#pragma once
#include "conduits/conduit_names.h"

namespace uimodules {

// Keys below the desktop root: the prefix followed by a number.
constexpr char kUiModulePrefix[] = "UiModule";

// Values of a UI module's key: named as a conduit's.
using conduits::kCreatorValue;
using conduits::kDirectoryValue;
using conduits::kFileValue;
using conduits::kModuleValue;

}  // namespace uimodules
