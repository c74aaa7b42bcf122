// String resources on Windows: user32's LoadStringA.
#include <windows.h>

#include "../strings.h"

namespace plat {

int LoadModuleString(ModuleHandle module, uint32_t id, char *buffer, int size) {
  if (!buffer || size < 1)
    return 0;
  return LoadStringA(reinterpret_cast<HINSTANCE>(module), id, buffer, size);
}

}  // namespace plat
