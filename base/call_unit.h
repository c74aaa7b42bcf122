// The unit an exported call runs in: taken at the call's start, given back
// when it returns. A call that cannot have its unit fails with -1006.
#pragma once
#include <cstdint>

#include "include/velkor.h"
#include "platform/call.h"
#include "platform/registry.h"

namespace base {

using plat::CallAccess;

class CallUnit {
 public:
  explicit CallUnit(CallAccess access) : begun_(plat::BeginCall(access) == plat::kOk) {}
  ~CallUnit() {
    if (begun_)
      plat::EndCall();
  }
  CallUnit(const CallUnit &) = delete;
  CallUnit &operator=(const CallUnit &) = delete;

  // 0, or the error the call returns without doing anything.
  int32_t Refusal() const { return begun_ ? 0 : ERR_REGISTRY_ACCESS; }

 private:
  const bool begun_;
};

}  // namespace base

// Opens an exported function's body: the rest of the body runs in the unit.
#define VELKOR_CALL_UNIT(access)                           \
  const base::CallUnit callUnit(base::CallAccess::access); \
  if (const int32_t refusal = callUnit.Refusal())          \
  return refusal
