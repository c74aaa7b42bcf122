// The DLL's entry point: process attach and detach go to the library frame.
#include <windows.h>

#include "../module.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      return frame::ProcessAttach(instance);
    case DLL_PROCESS_DETACH:
      return frame::ProcessDetach();
    default:
      return TRUE;
  }
}
