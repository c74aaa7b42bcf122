// Registries of a chosen size for the benchmarks: keys below the desktop root
// in groups, some of them conduits.
#pragma once
#include <cstdint>

namespace bench {

// Empties the registry, then makes keys keys below the desktop root: first
// conduits "Component" and "Application" keys with a "Creator", then groups
// of ten (a group key with a "Name" and nine subkeys with a "Name" and a
// "Size"). Does nothing when the registry
// already holds that tree.
void UseRegistry(int32_t keys, int32_t conduits);

// Gives back what the last tree took (natively, its file).
void ReleaseRegistry();

}  // namespace bench
