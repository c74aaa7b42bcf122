// The objects of the catalogues exist while the library is loaded.
#pragma once
#include <cstdint>

#include "include/velkor.h"

namespace base {

// body(*object), or -1008 when the object is not there: the library is not
// loaded.
template <class T, class Body>
int32_t IfLoaded(T *object, Body body) {
  return object ? body(*object) : ERR_OUT_OF_MEMORY;
}

}  // namespace base
