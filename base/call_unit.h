// The unit an exported call runs in: taken at the call's start, given back
// when it returns. A call that cannot have its unit fails with -1006.
#pragma once
#include <cstdint>

#include "include/velkor.h"
#include "platform/call.h"
#include "platform/registry.h"

namespace base {

using plat::CallAccess;
constexpr CallAccess kRead = CallAccess::kRead;
constexpr CallAccess kWrite = CallAccess::kWrite;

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

// Runs body in a unit of the given access: body's result, or the refusal
// of a unit that could not be had. Every exported function goes through it,
// and so does each operation of the tool's interface (whose bodies may
// throw: the unit ends all the same).
template <class Body>
int32_t InUnit(CallAccess access, Body body) {
  const CallUnit unit(access);
  if (const int32_t refusal = unit.Refusal())
    return refusal;
  return body();
}

}  // namespace base
