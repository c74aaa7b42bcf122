// A full scan of the key paths below the desktop root: the single walk
// against one walk from the root per running index.
#include <benchmark/benchmark.h>

#include "bench_registry.h"
#include "store/store.h"

namespace {

void BM_SingleWalk(benchmark::State &state) {
  const int32_t keys = static_cast<int32_t>(state.range(0));
  bench::UseRegistry(keys, 0);
  int32_t seen = 0;
  for (auto _ : state) {
    seen = 0;
    store::ForEachKeyPath(store::kNameBufferSize, [&](const char *, int32_t) { return ++seen > 0; });
  }
  if (seen != keys)
    state.SkipWithError("the walk did not see every key");
  state.counters["keys"] = seen;
}
BENCHMARK(BM_SingleWalk)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PerIndexWalk(benchmark::State &state) {
  const int32_t keys = static_cast<int32_t>(state.range(0));
  bench::UseRegistry(keys, 0);
  int32_t seen = 0;
  for (auto _ : state) {
    char path[store::kNameBufferSize];
    for (seen = 0;; ++seen) {
      int32_t size = store::kNameBufferSize;
      if (store::KeyPathByIndex(seen, path, &size) != store::STORE_OK)
        break;
    }
  }
  if (seen != keys)
    state.SkipWithError("the walk did not see every key");
  state.counters["keys"] = seen;
}
BENCHMARK(BM_PerIndexWalk)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
