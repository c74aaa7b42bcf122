// The names the conduit catalogue uses in the registry: the prefixes of its
// keys and the values of a conduit's key.
#pragma once
#include <cstdint>

#include "catalogue/layouts.h"
#include "catalogue/table.h"
#include "catalogue/values.h"

namespace conduits {

// Kinds of conduit, from the prefix of the key.
using catalogue::kKindApplication;
using catalogue::kKindComponent;

// Keys below the desktop root: a prefix followed by a number.
using catalogue::kApplicationPrefix;
using catalogue::kComponentPrefix;

// Values of a conduit's key.
using catalogue::kConduitValue;
using catalogue::kCreatorValue;
using catalogue::kDirectoryValue;
using catalogue::kFileValue;
using catalogue::kIntegrateValue;
using catalogue::kPriorityValue;
using catalogue::kRemoteValue;
constexpr char kUserValue[] = "Username";
using catalogue::kNameValue;
constexpr char kInfoValue[] = "Information";
using catalogue::kArgumentsValue;
using catalogue::kModuleValue;
// What the getters of the named numbers give when the value is missing.
constexpr uint32_t kPriorityMissing = 2;
constexpr uint32_t kIntegrateMissing = 0;

// The conduit table: every "Component" key, then every "Application" key,
// holding a non-zero "Creator".
constexpr catalogue::Layout kLayout = catalogue::kConduitLayout;

}  // namespace conduits
