// The library's own file, the current directory and what exists on disk.
// Paths are in Windows form on every platform: a backslash between names.
#pragma once
#include <cstdint>

#include "platform/module.h"
#include "platform/seam_rows.h"

namespace plat {

#define VELKOR_SEAM VELKOR_SEAM_DECLARATION
#include "platform/files_calls.inc"
#undef VELKOR_SEAM

}  // namespace plat
