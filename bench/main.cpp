// Benchmark entry: the library attached as a loading process would have it.
#include <benchmark/benchmark.h>

#include "bench_registry.h"
#include "frame/lifetime.h"

int main(int argc, char **argv) {
  frame::ProcessAttach(nullptr);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  frame::ProcessDetach();
  bench::ReleaseRegistry();
  return 0;
}
