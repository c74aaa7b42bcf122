// The unit an exported call runs in: taken at the call's start, given back
// when it returns. A call that cannot have its unit fails with -1006, and so
// does a writing call whose unit's end fails: what it did is not kept, so its
// success (a count, a key number) is not reported.
#pragma once
#include <cstdint>

#include "include/velkor.h"
#include "platform/call.h"
#include "platform/registry.h"

namespace base {

using plat::CallAccess;
constexpr CallAccess kRead = CallAccess::kRead;
constexpr CallAccess kWrite = CallAccess::kWrite;

// Runs body in one unit: body's result, or -1006 when the unit cannot be
// had, or when a writing unit's end fails. A reading unit keeps nothing, so
// its end takes back nothing it reported (and a record it built stays the
// caller's). Every exported function goes through it, and so does each
// operation of the tool's interface, whose bodies may throw: the unit then
// ends taking back what it did.
template <typename Body>
int32_t InUnit(CallAccess access, Body body) {
  if (plat::BeginCall(access) != plat::kOk)
    return ERR_REGISTRY_ACCESS;
  struct Abandoned {
    bool ended = false;
    ~Abandoned() {
      if (!ended)
        plat::EndCall(false);
    }
  } abandoned;
  const int32_t rc = body();
  abandoned.ended = true;
  const bool kept = plat::EndCall() == plat::kOk;
  return kept || access == CallAccess::kRead ? rc : ERR_REGISTRY_ACCESS;
}

}  // namespace base
