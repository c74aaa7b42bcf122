// The DLL's entry point: process attach and detach go to the library.
#include <windows.h>

#include "../module.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      return plat::OnProcessAttach(reinterpret_cast<plat::ModuleHandle>(instance));
    case DLL_PROCESS_DETACH:
      return plat::OnProcessDetach();
    default:
      return TRUE;
  }
}
