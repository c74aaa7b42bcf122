// Registry service: the current user's hive, in Windows' own terms.
// Results are Windows error numbers: kOk, kNotFound, kMoreData, kNoMoreItems,
// any other value a failure.
#pragma once
#include <cstdint>

#include "base/value_types.h"
#include "platform/seam_rows.h"

namespace plat {

// An open key; nullptr as a parent names the hive itself. Its own type, so
// that no other handle can be passed for it.
struct RegKeyHandle;
using RegKey = RegKeyHandle *;

enum : long {
  kOk = 0,
  kNotFound = 2,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kOutOfMemory = 14,
  kInvalidParameter = 87,
  kBadPathName = 161,
  kBusy = 170,  // another process held the hive too long
  kMoreData = 234,
  kNoMoreItems = 259,
  kKeyDeleted = 1018,
};

// Value types as Windows numbers them.
using base::kRegBinary;
using base::kRegDword;
using base::kRegDwordBigEndian;
using base::kRegExpandSz;
using base::kRegFullResourceDescriptor;
using base::kRegLink;
using base::kRegMultiSz;
using base::kRegNone;
using base::kRegQword;
using base::kRegResourceList;
using base::kRegResourceRequirementsList;
using base::kRegSz;

// What KeyListValues hands each value to: its name (length characters, a
// NUL after them), type and size bytes of data. A result other than kOk
// ends the listing with that result.
using ValueVisit = long (*)(void *context, const char *name, uint32_t length, uint32_t type, const void *data,
                            uint32_t size);

#define VELKOR_SEAM VELKOR_SEAM_DECLARATION
#include "platform/registry_calls.inc"
#undef VELKOR_SEAM

}  // namespace plat
