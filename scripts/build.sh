#!/usr/bin/env bash
# Builds both libraries: build/native/libvelkor.so and build/win32/VELKOR.dll.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
for preset in native win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
ls -l build/native/libvelkor.so build/win32/VELKOR.dll
