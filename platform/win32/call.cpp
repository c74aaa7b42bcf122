// Exported calls as units on Windows: a named mutex of the user's logon
// session, shared by every process that loads the library. A holder that
// dies leaves it abandoned, and the next caller takes it over; a holder that
// hangs makes the others give up after a bounded wait.
//
// The proof that the hive is unchanged between units: a counter in a named
// section of the same session, stepped under the mutex by every unit that
// wrote through the library (and by the caller that takes over an abandoned
// mutex), a notification on the desktop root over its subtree (names,
// values and security) for every other writer, armed before the scan it
// guards, and the name of the key HKEY_CURRENT_USER stands for in this
// process, which RegOverridePredefKey may change between two calls. The
// walk does not follow links below the root (registry.cpp), so nothing it
// reads lies outside the watched subtree.
#include <windows.h>

#include "../impl.h"
#include "platform/proof.h"

#ifndef REG_NOTIFY_THREAD_AGNOSTIC
#define REG_NOTIFY_THREAD_AGNOSTIC 0x10000000L
#endif

namespace plat::impl {
namespace {

constexpr char kMutexName[] = "Local\\VELKOR.dll catalogue";
constexpr char kChangesName[] = "Local\\VELKOR.dll changes";
constexpr DWORD kWaitMs = 30000;

HANDLE CallMutex() {
  // Made at the first call; the process's exit closes it.
  static HANDLE mutex = CreateMutexA(nullptr, FALSE, kMutexName);
  return mutex;
}

// The section holds one 32-bit counter at its start, for 32- and 64-bit
// processes alike.
static_assert(sizeof(LONG) == 4, "the change counter is 32 bits in both bitnesses");

// The session's change counter, or nullptr when the section cannot be had.
volatile LONG *ChangeCounter() {
  static volatile LONG *counter = [] {
    HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, kChangesName);
    if (!section)
      return static_cast<volatile LONG *>(nullptr);
    void *view = MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(LONG));
    return static_cast<volatile LONG *>(view);
  }();
  return counter;
}

void StepChanges() {
  if (volatile LONG *counter = ChangeCounter())
    InterlockedIncrement(counter);
}

// The unit held by this process: its thread, depth and serial, and the
// writes made before it began. Changed only by the thread holding the mutex.
volatile DWORD holder = 0;
LONG depth = 0;
uint64_t serial = 0;
uint64_t writesBefore = 0;

}  // namespace

long BeginCall(CallAccess) {
  HANDLE mutex = CallMutex();
  if (!mutex)
    return static_cast<long>(GetLastError());
  switch (WaitForSingleObject(mutex, kWaitMs)) {
    case WAIT_OBJECT_0:
      break;
    case WAIT_ABANDONED:  // the holder died: what it left is the registry's own
      StepChanges();      // and may be half written
      break;
    case WAIT_TIMEOUT:
      return kBusy;
    default:
      return static_cast<long>(GetLastError());
  }
  if (depth++ == 0) {
    holder = GetCurrentThreadId();
    ++serial;
    writesBefore = WritesMade().all;
  }
  return kOk;
}

// Windows' registry has no transactions: each call took effect as it was
// made, whatever keep says.
long EndCall(bool) {
  if (--depth == 0) {
    holder = 0;
    if (WritesMade().all != writesBefore)
      StepChanges();
  }
  ReleaseMutex(CallMutex());
  return kOk;
}

}  // namespace plat::impl

namespace plat {
namespace {

// The notification on the watched key: its event, the key, and a serial
// that grows with each arming.
HANDLE changeEvent = nullptr;
HKEY watchedKey = nullptr;
bool armed = false;
uint64_t arming = 0;
uint64_t armedUser = 0;  // the digest of the watched key's name when armed

// Arms a notification anew; false when it cannot be had.
bool Arm(const char *watchedPath) {
  armed = false;
  ++arming;
  if (watchedKey) {
    RegCloseKey(watchedKey);
    watchedKey = nullptr;
  }
  if (!changeEvent && !(changeEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr)))
    return false;
  ResetEvent(changeEvent);
  if (RegOpenKeyExA(HKEY_CURRENT_USER, watchedPath, 0, KEY_NOTIFY, &watchedKey) != ERROR_SUCCESS) {
    watchedKey = nullptr;
    return false;
  }
  const DWORD filter = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_CHANGE_SECURITY;
  // Not bound to this thread where the system allows it; a notification
  // bound to a thread that ends is signalled, which only costs a rescan.
  if (RegNotifyChangeKeyValue(watchedKey, TRUE, filter | REG_NOTIFY_THREAD_AGNOSTIC, changeEvent, TRUE) !=
          ERROR_SUCCESS &&
      RegNotifyChangeKeyValue(watchedKey, TRUE, filter, changeEvent, TRUE) != ERROR_SUCCESS)
    return false;
  armed = true;
  return true;
}

// A digest of the full name of the key at path below the key that
// HKEY_CURRENT_USER now stands for in this process; false when it cannot be
// had.
bool KeyNamed(const char *path, uint64_t *digest) {
  using QueryKey = LONG(WINAPI *)(HANDLE, int, void *, ULONG, ULONG *);
  static const QueryKey query = reinterpret_cast<QueryKey>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryKey")));
  if (!query)
    return false;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  constexpr int kKeyNameInformation = 3;
  // The name's length in bytes, then its UTF-16 characters.
  union {
    ULONG length;
    unsigned char bytes[1024];
  } name;
  ULONG got = 0;
  const LONG status = query(key, kKeyNameInformation, &name, sizeof name, &got);
  RegCloseKey(key);
  if (status != 0 || name.length > sizeof name - sizeof(ULONG))
    return false;
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (ULONG i = 0; i < name.length; ++i)
    hash = (hash ^ name.bytes[sizeof(ULONG) + i]) * 1099511628211ull;
  *digest = hash ^ name.length;
  return true;
}

}  // namespace

uint64_t OpenUnit() {
  return impl::holder == GetCurrentThreadId() ? impl::serial : 0;
}

HiveMark MarkHive(const char *watchedPath) {
  HiveMark mark;
  volatile LONG *counter = impl::ChangeCounter();
  if (!counter || OpenUnit() == 0)
    return mark;
  // The key the walk will start from, by its full name, before the
  // notification is looked at: one armed on another key watches nothing of
  // this one.
  uint64_t user = 0;
  if (!KeyNamed(watchedPath, &user))
    return mark;
  // A signalled notification, or none, proves nothing: armed again, it
  // guards what is read from now on.
  if (!armed || armedUser != user || WaitForSingleObject(changeEvent, 0) != WAIT_TIMEOUT) {
    if (!Arm(watchedPath))
      return mark;
    armedUser = user;
  }
  mark.words[0] = static_cast<uint64_t>(static_cast<ULONG>(*counter));
  mark.words[1] = arming;
  mark.words[2] = user;
  mark.valid = true;
  return mark;
}

}  // namespace plat
