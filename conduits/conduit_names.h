// The names the conduit catalogue uses in the registry: the prefixes of its
// keys and the values of a conduit's key.
#pragma once
#include <cstdint>

#include "numbered/entry_values.h"
#include "numbered/layouts.h"
#include "numbered/table.h"

namespace conduits {

// Kinds of conduit, from the prefix of the key.
using numbered::kKindApplication;
using numbered::kKindComponent;

// Keys below the desktop root: a prefix followed by a number.
using numbered::kApplicationPrefix;
using numbered::kComponentPrefix;

// Values of a conduit's key.
using numbered::kConduitValue;
using numbered::kCreatorValue;
using numbered::kDirectoryValue;
using numbered::kFileValue;
using numbered::kIntegrateValue;
using numbered::kPriorityValue;
using numbered::kRemoteValue;
constexpr char kUserValue[] = "Username";
using numbered::kNameValue;
constexpr char kInfoValue[] = "Information";
using numbered::kArgumentsValue;
using numbered::kModuleValue;
// What the getters of the named numbers give when the value is missing.
constexpr uint32_t kPriorityMissing = 2;
constexpr uint32_t kIntegrateMissing = 0;

// The conduit table: every "Component" key, then every "Application" key,
// holding a non-zero "Creator".
constexpr numbered::Layout kLayout = numbered::kConduitLayout;

}  // namespace conduits
