#!/usr/bin/env bash
# Runs the benchmarks natively and, for the DLL's code, under Wine.
# Arguments are passed to the benchmark program (e.g. --benchmark_filter=Walk).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/benchmark-sources.sh
cmake --preset bench >/dev/null
cmake --build --preset bench
echo "== native"
build/bench/bench/velkor_bench "$@"
cmake --preset win32-bench >/dev/null
cmake --build --preset win32-bench
echo "== win32 (Wine)"
VELKOR_BUILD_DIR="$PWD/build/win32-bench" scripts/wine-run.sh build/win32-bench/bench/velkor_bench.exe "$@"
