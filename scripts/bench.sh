#!/usr/bin/env bash
# Runs the benchmarks natively and, for the DLL's code, under Wine.
#
#   scripts/bench.sh [--large] [--native | --win32] [BENCHMARK ARGUMENTS...]
#
# --large adds trees of 100,000 keys to the native run of the table of
# operations against their floors (Table/...; 1,000 and 10,000 keys without
# it, and always under Wine); --native or --win32 runs one build only. Other
# arguments are passed to the benchmark program, e.g.
# --benchmark_filter=Table/ for the table alone.
set -euo pipefail
cd "$(dirname "$0")/.."
native=1 win32=1 sizes=
while [ $# -gt 0 ]; do
  case $1 in
    --large) sizes=1000,10000,100000 ;;
    --native) win32= ;;
    --win32) native= ;;
    *) break ;;
  esac
  shift
done
scripts/install-deps.sh test
if [ -n "$native" ]; then
  cmake --preset bench >/dev/null
  cmake --build --preset bench
  echo "== native"
  # On one processor, with the programs it runs: a process woken on another
  # one after waiting for a child runs its next milliseconds slower, which
  # would show in the floors beside the tool's runs.
  pin=()
  command -v taskset >/dev/null && pin=(taskset -c "$(($(nproc) - 1))")
  VELKOR_BENCH_SIZES=$sizes "${pin[@]}" build/bench/bench/velkor_bench "$@"
fi
if [ -n "$win32" ]; then
  scripts/benchmark-sources.sh
  cmake --preset win32-bench >/dev/null
  cmake --build --preset win32-bench
  echo "== win32 (Wine)"
  VELKOR_BENCH_SIZES= VELKOR_BUILD_DIR="$PWD/build/win32-bench" \
    scripts/wine-run.sh build/win32-bench/bench/velkor_bench.exe "$@"
fi
