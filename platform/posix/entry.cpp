// The shared object's entry: load and unload run the library's process
// attach and detach, as DllMain does on Windows.
#include <dlfcn.h>

#include "../module.h"

namespace {

// The shared object's load address stands for its module handle.
plat::ModuleHandle OwnModule() {
  Dl_info info{};
  static int anchor;
  void *base = dladdr(&anchor, &info) && info.dli_fbase ? info.dli_fbase : &anchor;
  return static_cast<plat::ModuleHandle>(base);
}

__attribute__((constructor)) void OnLoad() {
  plat::OnProcessAttach(OwnModule());
}

__attribute__((destructor)) void OnUnload() {
  plat::OnProcessDetach();
}

}  // namespace
