// The install-conduit catalogue over registries of growing size: every call
// walks all keys below the root, so the cost per call should grow linearly
// with them.
#include <benchmark/benchmark.h>

#include "bench_registry.h"
#include "include/velkor.h"

namespace {

constexpr int32_t kConduits = 40;

// Install conduits: a registration and its removal, and one getter, with
// ten install conduits among the keys.
void UseInstallRegistry(benchmark::State &state) {
  bench::UseRegistry(static_cast<int32_t>(state.range(0)), kConduits);
  for (uint32_t id = 1; id <= 10; ++id)
    if (uint32_t mask = 0; ImGetMask(id, &mask) == ERR_NOT_FOUND)  // only once per tree
      ImRegister(InstallConduitRecord{"dir", "ext", 0, "module.dll", id, "name"});
  state.counters["keys"] = static_cast<double>(state.range(0));
}

void BM_ImRegisterAndUnregister(benchmark::State &state) {
  UseInstallRegistry(state);
  bool ok = true;
  for (auto _ : state) {
    ok = ok && ImRegisterID(0x7A7A7A7A) == 0;
    ok = ok && ImUnregisterID(0x7A7A7A7A) == 0;
  }
  if (!ok)
    state.SkipWithError("registration or removal failed");
}
BENCHMARK(BM_ImRegisterAndUnregister)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ImGetName(benchmark::State &state) {
  UseInstallRegistry(state);
  bool ok = true;
  for (auto _ : state) {
    char name[32];
    int32_t size = sizeof name;
    ok = ok && ImGetName(5, name, &size) == 0;
  }
  if (!ok)
    state.SkipWithError("ImGetName failed");
}
BENCHMARK(BM_ImGetName)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
