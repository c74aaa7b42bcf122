// The names the UI module catalogue uses in the registry: the prefix of its
// keys and the values of a UI module's key.
#pragma once
#include <cstdint>

#include "catalogue/table.h"
#include "catalogue/values.h"

namespace uimodules {

// Keys below the desktop root: the prefix followed by a number.
constexpr char kUiModulePrefix[] = "UiModule";

// The kind of every UI module entry.
constexpr int32_t kKindUiModule = 1;

// Values of a UI module's key.
using catalogue::kCreatorValue;
using catalogue::kDirectoryValue;
using catalogue::kFileValue;
using catalogue::kModuleValue;

// The UI module table: every key whose path begins with "UiModule" (case
// ignored, any depth) and holds a non-zero "Creator".
constexpr catalogue::Layout kLayout = {{{kUiModulePrefix, kKindUiModule}}, 1, kCreatorValue};

}  // namespace uimodules
