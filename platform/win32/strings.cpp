// String resources on Windows: user32's LoadStringA.
#include <windows.h>

#undef LoadString  // plat::LoadString is ours, not the Windows macro

#include "../strings.h"

namespace plat {

int LoadString(ModuleHandle module, uint32_t id, char *buffer, int size) {
  if (!buffer || size < 1)
    return 0;
  return LoadStringA(static_cast<HINSTANCE>(module), id, buffer, size);
}

}  // namespace plat
