// Bytes that end where the caller's readable memory ends: the page after them
// can be neither read nor written, so a function that reads one byte too many
// faults at once instead of reading something by chance.
#pragma once
#include <cstddef>
#include <string>

namespace testsupport {

class GuardedBytes {
 public:
  GuardedBytes();
  ~GuardedBytes();
  GuardedBytes(const GuardedBytes &) = delete;
  GuardedBytes &operator=(const GuardedBytes &) = delete;

  // Places bytes (no terminator is added) so that the last of them is the
  // last readable byte; the pointer to the first.
  const char *Place(const std::string &bytes);

 private:
  char *base_ = nullptr;
  size_t page_ = 0;
};

}  // namespace testsupport
