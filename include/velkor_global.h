/*
 * Movable global memory for native (non-Windows) callers of libvelkor.
 * Conduit information records cross the interface as handles of such
 * blocks; on Windows these functions come from kernel32 (<windows.h>).
 */
#ifndef VELKOR_GLOBAL_H
#define VELKOR_GLOBAL_H

#ifndef _WIN32
#include <stddef.h>

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_MODIFY 0x0080u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#ifdef __cplusplus
#define VELKOR_GLOBAL_NOTHROW noexcept
extern "C" {
#else
#define VELKOR_GLOBAL_NOTHROW
#endif

__attribute__((visibility("default"))) void *GlobalAlloc(unsigned int flags,
                                                         size_t bytes) VELKOR_GLOBAL_NOTHROW;
__attribute__((visibility("default"))) void *GlobalReAlloc(void *block, size_t bytes,
                                                           unsigned int flags) VELKOR_GLOBAL_NOTHROW;
__attribute__((visibility("default"))) void *GlobalLock(void *block) VELKOR_GLOBAL_NOTHROW;
__attribute__((visibility("default"))) int GlobalUnlock(void *block) VELKOR_GLOBAL_NOTHROW;
__attribute__((visibility("default"))) void *GlobalFree(void *block) VELKOR_GLOBAL_NOTHROW;
__attribute__((visibility("default"))) size_t GlobalSize(void *block) VELKOR_GLOBAL_NOTHROW;

#ifdef __cplusplus
}
#endif
#endif /* !_WIN32 */

#endif /* VELKOR_GLOBAL_H */
