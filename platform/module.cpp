// The library's own module handle, as its entry point handed it over.
#include "module.h"

namespace plat {
namespace {

ModuleHandle libraryModule = nullptr;

}  // namespace

ModuleHandle LibraryModule() {
  return libraryModule;
}

void KeepLibraryModule(ModuleHandle module) {
  libraryModule = module;
}

}  // namespace plat
