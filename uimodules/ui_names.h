// The names the UI module catalogue uses in the registry: the prefix of its
// keys and the values of a UI module's key.
#pragma once

namespace uimodules {

// Keys below the desktop root: the prefix followed by a number.
constexpr char kUiModulePrefix[] = "UiModule";

// Values of a UI module's key.
constexpr char kCreatorValue[] = "Creator";
constexpr char kModuleValue[] = "Module";
constexpr char kDirectoryValue[] = "Directory";
constexpr char kFileValue[] = "File0";

}  // namespace uimodules
