// An installer's sequence: VkInstallCreator and its eight setters, then the
// conduit's removal, on registries of growing size. Reports the walks of
// the tree each sequence cost (catalogue/view.h): one process's own writes
// need not cost it a walk.
#include <benchmark/benchmark.h>

#include "bench_registry.h"
#include "catalogue/view.h"
#include "include/velkor.h"

namespace {

constexpr int32_t kConduits = 40;

bool InstallWithSetters(const char *creator) {
  bool ok = VkInstallCreator(creator, 0) == 0;
  ok = ok && VkSetCreatorName(creator, "name") == 0;
  ok = ok && VkSetCreatorDirectory(creator, "dir") == 0;
  ok = ok && VkSetCreatorRemote(creator, "remote") == 0;
  ok = ok && VkSetCreatorFile(creator, "file") == 0;
  ok = ok && VkSetCreatorModule(creator, "module.dll") == 0;
  ok = ok && VkSetCreatorPriority(creator, 2) == 0;
  ok = ok && VkSetCreatorInfo(creator, "info") == 0;
  ok = ok && VkSetCreatorIntegrate(creator, 1) == 0;
  return ok;
}

void BM_InstallWithSetters(benchmark::State &state) {
  bench::UseRegistry(static_cast<int32_t>(state.range(0)), kConduits);
  VkGetConduitCount();
  bool ok = true;
  uint64_t walks = 0;
  for (auto _ : state) {
    const uint64_t before = catalogue::View::Walks();
    ok = ok && InstallWithSetters("zyxw");
    walks += catalogue::View::Walks() - before;
    state.PauseTiming();
    ok = ok && VkRemoveConduitByCreatorID("zyxw") == 1;
    state.ResumeTiming();
  }
  if (!ok)
    state.SkipWithError("the install, a setter or the removal failed");
  state.counters["keys"] = static_cast<double>(state.range(0));
  state.counters["walks"] =
      benchmark::Counter(static_cast<double>(walks), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_InstallWithSetters)->Arg(20)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
