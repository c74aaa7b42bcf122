#!/usr/bin/env bash
# Fuzzes each harness of tests/fuzz (or those named) for SECONDS each, default
# 60, one after the other on one core: the fuzz preset's build, a scratch
# corpus per harness in build/fuzz/corpus/ grown from the checked-in seeds,
# crashing inputs in build/fuzz/findings/. Prints the runs made and what was
# found; fails when anything was. A crashing input, once fixed, belongs in the
# harness's seed folder tests/fuzz/<harness>/.
#   scripts/fuzz.sh [SECONDS] [HARNESS...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
scripts/install-deps.sh test
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
build=build/fuzz
if [ $# -gt 0 ]; then
  harnesses=("$@")
else
  mapfile -t harnesses < <(for f in tests/fuzz/*.cpp; do basename "$f" .cpp; done)
fi
status=0
for name in "${harnesses[@]}"; do
  corpus=$build/corpus/$name
  findings=$build/findings/$name
  log=$build/fuzz-$name.log
  mkdir -p "$corpus" "$findings"
  echo "== $name: $seconds s, log $log"
  rc=0
  "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "tests/fuzz/$name" >"$log" 2>&1 || rc=$?
  grep -E '^Done |^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' "$log" || true
  echo "corpus: $(find "$corpus" -type f | wc -l) inputs"
  if [ $rc -ne 0 ]; then
    status=1
    grep -E -m3 '^[A-Za-z ]+: .* \(-?[0-9]+\)$|^SUMMARY|ERROR: ' "$log" || true
  fi
  found=$(find "$findings" -type f | sort)
  if [ -n "$found" ]; then
    status=1
    echo "found:"
    printf '  %s\n' $found
  fi
done
exit $status
