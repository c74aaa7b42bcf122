/*
 * Puts bytes right before a page that cannot be accessed, so that a read or write just past their
 * end faults at once. The constructor takes two pages and closes the second. Place copies to the
 * end of the first, and the destructor gives both back.
 */
#include "support/guarded_memory.h"

#include <gtest/gtest.h>

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace testsupport {

GuardedBytes::GuardedBytes() {
#ifdef _WIN32
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  page_ = info.dwPageSize;
  base_ = static_cast<char *>(VirtualAlloc(nullptr, 2 * page_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  DWORD old = 0;
  if (base_ && !VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old)) {
    VirtualFree(base_, 0, MEM_RELEASE);
    // A null base marks a failed setup, which Place and the destructor check for.
    base_ = nullptr;
  }
#else
  page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void *mapped = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  base_ = mapped == MAP_FAILED ? nullptr : static_cast<char *>(mapped);
  if (base_ && mprotect(base_ + page_, page_, PROT_NONE) != 0) {
    munmap(base_, 2 * page_);
    base_ = nullptr;
  }
#endif
  EXPECT_NE(nullptr, base_);
}

GuardedBytes::~GuardedBytes() {
  if (!base_)
    return;
#ifdef _WIN32
  VirtualFree(base_, 0, MEM_RELEASE);
#else
  munmap(base_, 2 * page_);
#endif
}

const char *GuardedBytes::Place(const std::string &bytes) {
  if (!base_ || bytes.size() > page_)
    return nullptr;
  // With a page of 4096 bytes, 10 bytes start at 4086 and end at the border.
  char *start = base_ + page_ - bytes.size();
  std::memcpy(start, bytes.data(), bytes.size());
  return start;
}

}  // namespace testsupport
