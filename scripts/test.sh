#!/usr/bin/env bash
# Runs every test: the native suite, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, every fuzz corpus replayed once (the fuzz
# preset: clang and libFuzzer), the win32 build under Wine and the win64
# build under wine64 (with 32- and 64-bit processes on one catalogue); the
# static checks of scripts/tidy.sh; and the packages of scripts/package.sh,
# checked by lintian and by a caller built against them. The steps that
# failed are named at the end.
set -eEuo pipefail
cd "$(dirname "$0")/.."
trap 'echo "test.sh: failed (status $?) at line $LINENO: $BASH_COMMAND" >&2' ERR
scripts/install-deps.sh test
failed=()
for preset in native asan fuzz win32 win64; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "${VELKOR_JOBS:-$(nproc)}"
  ctest --preset "$preset" || failed+=("ctest --preset $preset")
  if [ "$preset" = native ]; then
    scripts/tidy.sh || failed+=("scripts/tidy.sh")
  fi
done
echo "== packages"
scripts/package.sh || failed+=("scripts/package.sh")
if [ ${#failed[@]} -gt 0 ]; then
  printf 'test.sh: failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
