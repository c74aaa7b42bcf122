#!/usr/bin/env bash
# Runs Windows programs of the win32 or win64 build under Wine, in a private
# prefix inside the build tree, made on first use with no network and no
# dialogs: a 32-bit prefix for win32, a 64-bit one run by wine64 (which runs
# 32-bit programs too) for a build whose cache says VELKOR_WINEARCH=win64.
#
#   wine-run.sh PROGRAM [ARGUMENTS...]  runs the program
#   wine-run.sh --start-server          before a test run: makes the prefix and
#                                       starts one Wine server, kept until
#   wine-run.sh --stop-server           after the run, which ends it
#
# The build tree is $VELKOR_BUILD_DIR, else the nearest folder holding
# CMakeCache.txt above the program (or, for the server, the current folder).
set -euo pipefail

fail() {
  echo "wine-run.sh: $*" >&2
  exit 1
}

[ $# -gt 0 ] || fail "usage: wine-run.sh PROGRAM [ARGUMENTS...] | --start-server | --stop-server"

build_dir=${VELKOR_BUILD_DIR:-}
if [ -z "$build_dir" ]; then
  case $1 in
    --start-server | --stop-server) build_dir=$PWD ;;
    *) build_dir=$(cd "$(dirname "$1")" && pwd) ;;
  esac
  while [ "$build_dir" != / ] && [ ! -f "$build_dir/CMakeCache.txt" ]; do
    build_dir=$(dirname "$build_dir")
  done
fi
[ -f "$build_dir/CMakeCache.txt" ] || fail "no build tree found for $1 (set VELKOR_BUILD_DIR)"

export WINEPREFIX="$build_dir/wineprefix"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
export WINEARCH=win32
wine=wine
if grep -q '^VELKOR_WINEARCH:[A-Z]*=win64$' "$build_dir/CMakeCache.txt"; then
  export WINEARCH=win64
  wine=/usr/lib/wine/wine64
  [ -x "$wine" ] || fail "wine64 is missing: scripts/install-deps.sh test installs it"
  export WINELOADER=$wine
fi
export DISPLAY=
setup_log="$build_dir/wineprefix-setup.log"

# The prefix counts as ready only once its set-up has succeeded; a prefix
# left half made by a failed attempt is made again from nothing.
prepare_prefix() {
  [ -f "$WINEPREFIX/.velkor-ready" ] && return 0
  (
    flock 9
    [ -f "$WINEPREFIX/.velkor-ready" ] && exit 0
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    if "$wine" wineboot -i >"$setup_log" 2>&1 && wineserver -w >>"$setup_log" 2>&1 &&
      [ -f "$WINEPREFIX/system.reg" ]; then
      touch "$WINEPREFIX/.velkor-ready"
    else
      fail "setting up the Wine prefix $WINEPREFIX failed; see $setup_log"
    fi
  ) 9>"$build_dir/.wineprefix.lock"
}

case $1 in
  --start-server)
    prepare_prefix
    # The server and Wine's background services start apart from the caller,
    # with no standard streams, so that a test runner waiting for a test's
    # output does not wait for them too. The server stays until --stop-server.
    setsid wineserver -p </dev/null >/dev/null 2>&1 || fail "the Wine server did not start"
    setsid "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || fail "Wine's services did not start"
    ;;
  --stop-server)
    wineserver -k || fail "no Wine server was running for $WINEPREFIX"
    ;;
  *)
    prepare_prefix
    exec "$wine" "$@"
    ;;
esac
