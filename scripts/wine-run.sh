#!/usr/bin/env bash
# Runs a Windows program of the win32 build under Wine, in a private prefix
# inside the build tree, made on first use with no network and no dialogs.
set -euo pipefail
exe=$1
build_dir=${VELKOR_BUILD_DIR:-}
if [ -z "$build_dir" ]; then
  build_dir=$(cd "$(dirname "$exe")" && pwd)
  while [ "$build_dir" != / ] && [ ! -f "$build_dir/CMakeCache.txt" ]; do
    build_dir=$(dirname "$build_dir")
  done
fi
export WINEPREFIX="$build_dir/wineprefix"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
export WINEARCH=win32
export DISPLAY=
if [ ! -f "$WINEPREFIX/.velkor-ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.velkor-ready" ]; then
      wineboot -i >/dev/null 2>&1 || true
      wineserver -w || true
      touch "$WINEPREFIX/.velkor-ready"
    fi
  ) 9>"$build_dir/.wineprefix.lock"
fi
# One server for the whole run saves starting it for every test process. It
# and Wine's background services are started apart from the caller, with no
# standard streams, so that a test runner waiting for the test's output does
# not wait for them too.
setsid wineserver -p30 </dev/null >/dev/null 2>&1 || true
setsid wine cmd /c exit </dev/null >/dev/null 2>&1 || true
exec wine "$@"
