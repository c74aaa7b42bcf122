// Benchmark entry: the library attached as a loading process would have it,
// with the benchmark program as its module.
#include <benchmark/benchmark.h>

#include "bench_registry.h"
#include "frame/lifetime.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

plat::ModuleHandle OwnModule() {
#ifdef _WIN32
  return reinterpret_cast<plat::ModuleHandle>(GetModuleHandleA(nullptr));
#else
  static int anchor;
  Dl_info info{};
  return dladdr(&anchor, &info) ? static_cast<plat::ModuleHandle>(info.dli_fbase) : nullptr;
#endif
}

}  // namespace

int main(int argc, char **argv) {
  frame::ProcessAttach(OwnModule());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  frame::ProcessDetach();
  bench::ReleaseRegistry();
  return 0;
}
