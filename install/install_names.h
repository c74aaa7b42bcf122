// The names the install-conduit catalogue uses in the registry.
#pragma once

namespace install {

// Keys below the desktop root: the prefix followed by a number.
constexpr char kInstallPrefix[] = "Zentrel Manager\\InstallConduit";

// Values of an install conduit's key.
constexpr char kCreatorIdValue[] = "CreatorID";
constexpr char kDirectoryValue[] = "Directory";
constexpr char kExtensionsValue[] = "Extensions";
constexpr char kModuleValue[] = "Module";
constexpr char kNameValue[] = "Name";
constexpr char kMaskValue[] = "Mask";
constexpr char kPrerequisitesValue[] = "Prerequisites";

}  // namespace install
