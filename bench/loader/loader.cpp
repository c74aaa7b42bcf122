// The library's load in a fresh process: loads it, finds VkGetConduitCount
// and calls it once.
//
//   velkor_load LIBRARY OUTFILE   writes "COUNT SECONDS" to OUTFILE: the
//                                 call's result and the time of load and call
#include <chrono>
#include <cstdint>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "include/velkor.h"

int main(int argc, char **argv) {
  if (argc != 3)
    return 2;
  using Count = int32_t(VELKOR_API *)();
  const auto start = std::chrono::steady_clock::now();
#ifdef _WIN32
  HMODULE library = LoadLibraryA(argv[1]);
  Count call = library ? reinterpret_cast<Count>(GetProcAddress(library, "VkGetConduitCount")) : nullptr;
#else
  void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  Count call = library ? reinterpret_cast<Count>(dlsym(library, "VkGetConduitCount")) : nullptr;
#endif
  if (!call)
    return 1;
  const int32_t count = call();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::FILE *out = std::fopen(argv[2], "w");
  if (!out)
    return 1;
  std::fprintf(out, "%ld %.9f\n", static_cast<long>(count), took.count());
  return std::fclose(out) == 0 ? 0 : 1;
}
