// The library's own module and its entry into the process.
#pragma once

namespace plat {

// A loaded module; its own type, so that no other handle can be passed for it.
struct ModuleInstance;
using ModuleHandle = ModuleInstance *;

// The library's own module, kept from the first process attach until the
// last detach; nullptr while the library is not loaded.
ModuleHandle LibraryModule();
void KeepLibraryModule(ModuleHandle module);

// What the library does when a process loads and unloads it. The platform's
// entry point (DllMain, or the shared object's constructor and destructor)
// calls them with the module it computed; the library's top defines them.
// Return 1 on success, 0 to refuse the load.
int OnProcessAttach(ModuleHandle module);
int OnProcessDetach();

}  // namespace plat
