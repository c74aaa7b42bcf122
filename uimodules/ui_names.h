// The names the UI module catalogue uses in the registry: the prefix of its
// keys and the values of a UI module's key.
#pragma once
#include <cstdint>

#include "numbered/entry_values.h"
#include "numbered/layouts.h"
#include "numbered/table.h"

namespace uimodules {

// Keys below the desktop root: the prefix followed by a number.
using numbered::kUiModulePrefix;

// The kind of every UI module entry.
using numbered::kKindUiModule;

// Values of a UI module's key.
using numbered::kCreatorValue;
using numbered::kDirectoryValue;
using numbered::kFileValue;
using numbered::kModuleValue;

// The UI module table: every key whose path begins with "UiModule" (case
// ignored, any depth) and holds a non-zero "Creator".
constexpr numbered::Layout kLayout = numbered::kUiModuleLayout;

}  // namespace uimodules
