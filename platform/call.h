// One exported call as one unit against other threads and processes: the
// registry calls it makes between BeginCall and EndCall see one consistent
// hive, and no other unit runs in between. Natively one registry transaction;
// on Windows a named mutex of the user's logon session. Units nest: an inner
// one joins the outer.
#pragma once
#include "platform/seam_rows.h"

namespace plat {

enum class CallAccess { kRead, kWrite };

#define VELKOR_SEAM VELKOR_SEAM_DECLARATION
#include "platform/call_calls.inc"
#undef VELKOR_SEAM

// Ends the unit, keeping what was done in it.
inline long EndCall() {
  return EndCall(true);
}

}  // namespace plat
