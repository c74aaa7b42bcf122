// The factory restore, in full and as a repair, on an empty registry and on
// one of 10,000 keys, with every factory file beside the program.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench_registry.h"
#include "include/velkor.h"
#include "platform/files.h"

namespace {

const char *const kFactoryFiles[] = {"kvla20.dll",  "kvlcn20.dll",  "pren20.dll",   "prncn30.dll",
                                     "wost20.dll",  "wstcn20.dll",  "gabi20.dll",   "gabcn30.dll",
                                     "tupcn20.dll", "Tupolarn.exe", "rimo20.dll",   "Sajoxer.exe",
                                     "hulcn20.dll", "qzt20.dll",    "SajoXerN.dll", "GlintSignal.dll"};

// Empty factory files beside the program, made once.
bool MakeFactoryFiles() {
  char name[300];
  if (plat::ModuleFileName(plat::LibraryModule(), name, sizeof name) == 0)
    return false;
  std::string directory = name;
  directory.erase(directory.rfind('\\') + 1);
#ifndef _WIN32
  for (char &c : directory)
    if (c == '\\')
      c = '/';
#endif
  for (const char *file : kFactoryFiles) {
    std::FILE *made = std::fopen((directory + file).c_str(), "ab");
    if (!made)
      return false;
    std::fclose(made);
  }
  return true;
}

void BM_Restore(benchmark::State &state) {
  static const bool ready = MakeFactoryFiles();
  if (!ready) {
    state.SkipWithError("no factory files beside the program");
    return;
  }
  const int32_t mode = static_cast<int32_t>(state.range(0));
  bench::UseRegistry(static_cast<int32_t>(state.range(1)), 0);
  VkRestoreZentrelSettings(1);  // the catalogue in place before the first run
  for (auto _ : state)
    VkRestoreZentrelSettings(mode);
  if (VkGetConduitCount() != 7)
    state.SkipWithError("the restore did not install the seven conduits");
  state.counters["keys"] = static_cast<double>(state.range(1));
}
BENCHMARK(BM_Restore)
    ->ArgNames({"full", "keys"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 10000})
    ->Args({0, 10000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
