// The library's load state, for the frame and its tests.
#pragma once
#include <cstdint>

#include "include/velkor.h"
#include "platform/module.h"

namespace frame {

// Process attachments not yet followed by a detachment.
int32_t LoadCount();

}  // namespace frame
