// Fault injection for tests: makes chosen calls of the registry and memory
// services fail. Only the test build of the platform layer consults it.
#pragma once

namespace faults {

enum class Op {
  Any,  // every registry call counts (a unit's end is not one)
  KeyOpen,
  KeyCreate,
  KeyQueryValue,
  KeySetValue,
  KeyEnumSubkey,
  KeyEnumValue,
  KeyListValues,
  KeyQueryInfo,
  KeyDeleteValue,
  KeyDeleteSubkey,
  CallEnd,  // the end of an exported call's unit: natively its commit
  MemAlloc,
  MemLock,
  MemReAlloc,
  ObjectAlloc,
  kCount
};

// From now on, the nth call (1 = the next one) of op fails with error
// (a Windows error number; ignored for memory operations, which fail with null).
void FailNth(Op op, int nth, long error = 31 /* ERROR_GEN_FAILURE */);
// As FailNth, but every call from the nth on fails.
void FailFrom(Op op, int nth, long error = 31);
// Every call of op (KeyOpen, KeyCreate or KeyDeleteSubkey) on the key at
// path, without regard to letter case, fails with error until Reset. A key's
// path is the call's path argument, following the path of the key it is
// given relative to (below a key opened from the hive itself, as the desktop
// root is): a walk that opens each key below its parent meets the same paths
// as calls that open each one below the root.
void FailPath(Op op, const char *path, long error = 31);
// Clears every planned fault and the call counts.
void Reset();
// Calls of op seen since the last Reset.
int Calls(Op op);
// Grows with every fault planned and every Reset: the hive may answer
// otherwise from then on, so no scan kept before stands for a fresh one.
int PlansMade();

// From now on until Reset, the library's own module has this file name
// (Windows form); nullptr gives it back its own.
void PlantModuleFileName(const char *path);

// Used by the platform layer: the error to return for this call of op, or 0.
long Check(Op op);
long Check(Op op, const void *parent, const char *path);
// The planted file name of the library's module, or nullptr.
const char *PlantedModuleFileName();

// Keys opened and not yet closed, over the whole run (Reset leaves it).
int OpenKeys();
// Keys closed over the whole run: the closes, which Calls does not count.
int KeysClosed();
// Used by the platform layer: count a key opened or closed when the call
// succeeded, and keep the path of each open key; each returns its call's
// result.
long CountKeyOpened(long result, const void *parent, const char *path, const void *key);
long CountKeyClosed(long result, const void *key);

// What the seam wraps around a call that opens a key, or closes one:
// Opening(parent, path, key)(call) counts the key the call opened.
template <class Key>
struct KeyOpening {
  const void *parent;
  const char *path;
  Key *key;
  long operator()(long result) const {
    return CountKeyOpened(result, parent, path, result == 0 ? *key : nullptr);
  }
};
template <class Key>
KeyOpening<Key> Opening(const void *parent, const char *path, Key *key) {
  return {parent, path, key};
}
struct KeyClosing {
  const void *key;
  long operator()(long result) const { return CountKeyClosed(result, key); }
};
inline KeyClosing Closing(const void *key) {
  return {key};
}

}  // namespace faults
