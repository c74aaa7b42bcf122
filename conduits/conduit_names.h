// The names the conduit catalogue uses in the registry: the prefixes of its
// keys and the values of a conduit's key.
#pragma once
#include <cstdint>

#include "catalogue/table.h"
#include "catalogue/values.h"

namespace conduits {

// Kinds of conduit, from the prefix of the key.
constexpr int32_t kKindComponent = 0;
constexpr int32_t kKindApplication = 1;

// Keys below the desktop root: a prefix followed by a number.
constexpr char kComponentPrefix[] = "Component";
constexpr char kApplicationPrefix[] = "Application";

// Values of a conduit's key.
using catalogue::kCreatorValue;
constexpr char kPriorityValue[] = "Priority";
constexpr char kIntegrateValue[] = "Integrate";
constexpr char kConduitValue[] = "Conduit";
using catalogue::kDirectoryValue;
using catalogue::kFileValue;
constexpr char kRemoteValue[] = "Remote0";
constexpr char kUserValue[] = "Username";
using catalogue::kNameValue;
constexpr char kInfoValue[] = "Information";
using catalogue::kModuleValue;
constexpr char kArgumentsValue[] = "Arguments";
// What the getters of the named numbers give when the value is missing.
constexpr uint32_t kPriorityMissing = 2;
constexpr uint32_t kIntegrateMissing = 0;

// The conduit table: every "Component" key, then every "Application" key,
// holding a non-zero "Creator".
constexpr catalogue::Layout kLayout = {
    {{kComponentPrefix, kKindComponent}, {kApplicationPrefix, kKindApplication}}, 2, kCreatorValue};

}  // namespace conduits
