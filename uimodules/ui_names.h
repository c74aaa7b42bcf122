// The names the UI module catalogue uses in the registry: the prefix of its
// keys and the values of a UI module's key.
#pragma once
#include <cstdint>

#include "catalogue/layouts.h"
#include "catalogue/table.h"
#include "catalogue/values.h"

namespace uimodules {

// Keys below the desktop root: the prefix followed by a number.
using catalogue::kUiModulePrefix;

// The kind of every UI module entry.
using catalogue::kKindUiModule;

// Values of a UI module's key.
using catalogue::kCreatorValue;
using catalogue::kDirectoryValue;
using catalogue::kFileValue;
using catalogue::kModuleValue;

// The UI module table: every key whose path begins with "UiModule" (case
// ignored, any depth) and holds a non-zero "Creator".
constexpr catalogue::Layout kLayout = catalogue::kUiModuleLayout;

}  // namespace uimodules
