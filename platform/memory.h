// Movable memory blocks (HGLOBAL), allocated movable and zero-filled.
#pragma once
#include <cstddef>

#include "platform/seam_rows.h"

namespace plat {

// A movable block; its own type, so that no other handle can be passed for it.
struct MemBlock;
using MemHandle = MemBlock *;

#define VELKOR_SEAM VELKOR_SEAM_DECLARATION
#include "platform/memory_calls.inc"
#undef VELKOR_SEAM

}  // namespace plat
