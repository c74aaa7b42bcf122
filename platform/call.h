// One exported call as one unit against other threads and processes: the
// registry calls it makes between BeginCall and EndCall see one consistent
// hive, and no other unit runs in between. Natively one registry transaction;
// on Windows a named mutex of the user's logon session. Units nest: an inner
// one joins the outer.
#pragma once

namespace plat {

enum class CallAccess { kRead, kWrite };

// kOk, or a Windows error when the unit cannot be had (the hive does not
// open, another process holds it too long); then EndCall must not follow.
long BeginCall(CallAccess access);
// Ends the unit. The outermost one keeps what was done in it, or, natively,
// when keep is false, takes it all back; the result is the commit's.
long EndCall(bool keep = true);

}  // namespace plat
