// The string resources of the native build: a table per module handle that
// the library and its tests fill.
#pragma once
#include <cstdint>

#include "../module.h"

namespace plat::posix {

// Gives module the string id (replacing any earlier one). False when there
// is no memory for it.
bool RegisterString(ModuleHandle module, uint32_t id, const char *text);
// Forgets every string of module.
void ForgetStrings(ModuleHandle module);

}  // namespace plat::posix
