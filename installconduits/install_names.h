// The names the install-conduit catalogue uses in the registry.
#pragma once
#include "numbered/entry_values.h"
#include "numbered/table.h"

namespace install {

// Keys below the desktop root: the prefix followed by a number.
constexpr char kInstallPrefix[] = "Zentrel Manager\\InstallConduit";

// Values of an install conduit's key.
constexpr char kCreatorIdValue[] = "CreatorID";
constexpr char kExtensionsValue[] = "Extensions";
using numbered::kDirectoryValue;
using numbered::kModuleValue;
using numbered::kNameValue;
constexpr char kMaskValue[] = "Mask";
constexpr char kPrerequisitesValue[] = "Prerequisites";

// The install-conduit table: every key whose path begins with the prefix
// and holds a non-zero "CreatorID".
constexpr numbered::Layout kLayout = {{{kInstallPrefix, 0}}, 1, kCreatorIdValue};

}  // namespace install
