#!/usr/bin/env bash
# Runs every test: the native suite, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, every fuzz corpus replayed once (the fuzz
# preset: clang and libFuzzer), the win32 build under Wine and the win64
# build under wine64 (with 32- and 64-bit processes on one catalogue); the static
# checks of scripts/tidy.sh; and the packages of scripts/package.sh, checked
# by lintian and by a caller built against them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
status=0
for preset in native asan fuzz win32 win64; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" || status=1
  if [ "$preset" = native ]; then
    scripts/tidy.sh || status=1
  fi
done
echo "== packages"
scripts/package.sh || status=1
exit $status
