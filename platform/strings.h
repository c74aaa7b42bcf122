// String resources of a module.
#pragma once
#include <cstdint>

#include "module.h"

namespace plat {

// Copies string id of module into buffer (size bytes), cut to size - 1
// characters and terminated, as LoadStringA does. Returns the number of
// characters copied; 0 when there is no such string or size is below 1.
int LoadModuleString(ModuleHandle module, uint32_t id, char *buffer, int size);

}  // namespace plat
