#!/usr/bin/env bash
# Builds the libraries and the tools: build/native/libvelkor.so and velkor,
# build/win32/VELKOR.dll and velkor.exe, build/win64/VELKOR.dll and velkor.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
for preset in native win32 win64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
ls -l build/native/libvelkor.so build/native/velkor build/win32/VELKOR.dll build/win32/velkor.exe \
  build/win64/VELKOR.dll build/win64/velkor.exe
