// What every fuzz harness shares: a registry file of the process's own in a
// scratch folder, the library attached once, the hive emptied before each
// input, and a check that stops the run with a message.
#pragma once
#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

// Before each input: an empty hive. The first call attaches the library; a
// fresh registry file is started every kInputsPerFile inputs, and whenever
// the old one cannot be emptied.
void StartInput();
constexpr int kInputsPerFile = 500;

// VELKOR_FUZZ_TRACE set: the harness lists each call it makes and its result.
bool Tracing();

// Stops the run (a crash to the fuzzer) with the call and what went wrong.
[[noreturn]] void Fail(const char *call, const char *what, long long value);

inline void Check(bool ok, const char *call, const char *what, long long value = 0) {
  if (!ok)
    Fail(call, what, value);
}

// Whether rc is a public error code of include/velkor.h.
bool IsPublicError(int32_t rc);

// Movable block of exactly size bytes holding data, as a caller makes one.
void *CallerBlock(const void *data, size_t size);
// Whether the block is still locked once the caller's own lock is taken back.
bool LeftLocked(void *block);

}  // namespace fuzzsupport
