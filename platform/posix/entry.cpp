// The shared object's entry: load and unload run the library's process
// attach and detach, as DllMain does on Windows.
#include <dlfcn.h>

#include "../module.h"

namespace {

plat::ModuleHandle OwnModule() {
  Dl_info info{};
  static int anchor;
  if (dladdr(&anchor, &info) && info.dli_fbase)
    return info.dli_fbase;
  return &anchor;
}

__attribute__((constructor)) void OnLoad() {
  frame::ProcessAttach(OwnModule());
}

__attribute__((destructor)) void OnUnload() {
  frame::ProcessDetach();
}

}  // namespace
