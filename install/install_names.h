// The names the install-conduit catalogue uses in the registry.
#pragma once
#include "conduits/conduit_names.h"

namespace install {

// Keys below the desktop root: the prefix followed by a number.
constexpr char kInstallPrefix[] = "Zentrel Manager\\InstallConduit";

// Values of an install conduit's key.
constexpr char kCreatorIdValue[] = "CreatorID";
constexpr char kExtensionsValue[] = "Extensions";
// Named as a conduit's.
using conduits::kDirectoryValue;
using conduits::kModuleValue;
using conduits::kNameValue;
constexpr char kMaskValue[] = "Mask";
constexpr char kPrerequisitesValue[] = "Prerequisites";

}  // namespace install
