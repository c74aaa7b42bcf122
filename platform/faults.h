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
// Every call of op (KeyOpen, KeyCreate or KeyDeleteSubkey) whose path argument
// equals path, without regard to letter case, fails with error until Reset.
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
long Check(Op op, const char *path);
// The planted file name of the library's module, or nullptr.
const char *PlantedModuleFileName();

// Keys opened and not yet closed, over the whole run (Reset leaves it).
int OpenKeys();
// Used by the platform layer: count a key opened or closed when the call
// succeeded; each returns its call's result.
long CountKeyOpened(long result);
long CountKeyClosed(long result);

}  // namespace faults
