#!/usr/bin/env bash
# Builds both libraries and both tools: build/native/libvelkor.so and velkor,
# build/win32/VELKOR.dll and velkor.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
for preset in native win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
ls -l build/native/libvelkor.so build/native/velkor build/win32/VELKOR.dll build/win32/velkor.exe
