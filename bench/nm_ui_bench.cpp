// The notifier list and the UI module catalogue over registries of growing
// size. A UI module scan walks every key; the notifier scan stops once the
// keys directly below the root are past.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_registry.h"
#include "include/velkor.h"
#include "store/store.h"

namespace {

constexpr int32_t kNotifiers = 20;
constexpr int32_t kUiModules = 20;

// keys keys in all: the manager's key with its notifiers, the UI modules,
// and the groups of the shared tree.
void UseCatalogueRegistry(int32_t keys) {
  bench::UseRegistry(keys - 1 - kUiModules, 0);
  for (int32_t i = 0; i < kNotifiers; ++i)
    store::WriteString("Zentrel Manager", ("notifier" + std::to_string(i)).c_str(),
                       ("notify" + std::to_string(i) + ".dll").c_str());
  for (int32_t i = 0; i < kUiModules; ++i)
    store::WriteDword(("UiModule" + std::to_string(i)).c_str(), "Creator",
                      0x55490000u + static_cast<uint32_t>(i));
}

void BM_NmGetCount(benchmark::State &state) {
  UseCatalogueRegistry(static_cast<int32_t>(state.range(0)));
  int32_t count = 0;
  for (auto _ : state)
    NmGetCount(&count);
  if (count != kNotifiers)
    state.SkipWithError("unexpected number of notifiers");
  state.counters["keys"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_NmGetCount)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_UiGetCount(benchmark::State &state) {
  UseCatalogueRegistry(static_cast<int32_t>(state.range(0)));
  int32_t count = 0;
  for (auto _ : state)
    count = UiGetCount();
  if (count != kUiModules)
    state.SkipWithError("unexpected number of UI modules");
  state.counters["keys"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_UiGetCount)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
