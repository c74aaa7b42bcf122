// The names the conduit catalogue uses in the registry: the prefixes of its
// keys and the values of a conduit's key.
#pragma once

namespace conduits {

// Keys below the desktop root: a prefix followed by a number.
constexpr char kComponentPrefix[] = "Component";
constexpr char kApplicationPrefix[] = "Application";

// Values of a conduit's key.
constexpr char kCreatorValue[] = "Creator";
constexpr char kPriorityValue[] = "Priority";
constexpr char kIntegrateValue[] = "Integrate";
constexpr char kConduitValue[] = "Conduit";
constexpr char kDirectoryValue[] = "Directory";
constexpr char kFileValue[] = "File0";
constexpr char kRemoteValue[] = "Remote0";
constexpr char kUserValue[] = "Username";
constexpr char kNameValue[] = "Name";
constexpr char kInfoValue[] = "Information";
constexpr char kModuleValue[] = "Module";
constexpr char kArgumentsValue[] = "Arguments";

}  // namespace conduits
