// The platform's own implementations behind the seam (win32/ or posix/),
// one for each row of the seam's calls. Library code calls the plat::
// functions, never these.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/call.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/registry.h"

namespace plat::impl {

#define VELKOR_SEAM VELKOR_SEAM_DECLARATION
#include "platform/call_calls.inc"
#include "platform/files_calls.inc"
#include "platform/memory_calls.inc"
#include "platform/registry_calls.inc"
#undef VELKOR_SEAM

}  // namespace plat::impl
