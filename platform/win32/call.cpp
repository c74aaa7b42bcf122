// Exported calls as units on Windows: a named mutex of the user's logon
// session, shared by every process that loads the library. A holder that
// dies leaves it abandoned, and the next caller takes it over; a holder that
// hangs makes the others give up after a bounded wait.
#include <windows.h>

#include "../impl.h"

namespace plat::impl {
namespace {

constexpr char kMutexName[] = "Local\\VELKOR.dll catalogue";
constexpr DWORD kWaitMs = 30000;

HANDLE CallMutex() {
  // Made at the first call; the process's exit closes it.
  static HANDLE mutex = CreateMutexA(nullptr, FALSE, kMutexName);
  return mutex;
}

}  // namespace

long BeginCall(CallAccess) {
  HANDLE mutex = CallMutex();
  if (!mutex)
    return static_cast<long>(GetLastError());
  switch (WaitForSingleObject(mutex, kWaitMs)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:  // the holder died: what it left is the registry's own
      return kOk;
    case WAIT_TIMEOUT:
      return kBusy;
    default:
      return static_cast<long>(GetLastError());
  }
}

// Windows' registry has no transactions: each call took effect as it was
// made, whatever keep says.
long EndCall(bool) {
  ReleaseMutex(CallMutex());
  return kOk;
}

}  // namespace plat::impl
