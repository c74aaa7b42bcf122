// The library's own module and its entry into the process.
#pragma once

namespace plat {

using ModuleHandle = void *;

}  // namespace plat

namespace frame {

// Called by the platform's entry point (DllMain, or the shared object's
// constructor and destructor). Return 1 on success, 0 to refuse the load.
int ProcessAttach(plat::ModuleHandle module);
int ProcessDetach();
// The module handle kept at the first attach; nullptr while unloaded.
plat::ModuleHandle LibraryModule();

}  // namespace frame
