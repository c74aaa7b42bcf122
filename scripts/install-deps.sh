#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for one purpose:
#
#   install-deps.sh native   what the native build and the velkor command
#                            need: the compiler, CMake, Ninja, pkg-config,
#                            SQLite, GoogleTest (the native configure step
#                            finds it), CLI11 and nlohmann-json
#   install-deps.sh test     native's, and what the tests add: clang with
#                            libFuzzer, clang-format and clang-tidy, Google
#                            Benchmark, help2man and groff for the man page,
#                            the 32- and 64-bit MinGW-w64 compilers, Wine
#                            (32- and 64-bit, with the i386 architecture),
#                            NSIS, and dpkg-dev, lintian, zip and gdb for
#                            the packages
#
# Safe to run again: it installs only what is missing. As root it installs
# with apt-get; as another user it names the packages and stops with 1.
set -euo pipefail

purpose=${1:-}
case $purpose in
  native | test) ;;
  *)
    echo "usage: install-deps.sh native|test" >&2
    exit 2
    ;;
esac

# libFuzzer's runtime comes with the clang it belongs to: the installed
# clang's major version, or that of the clang package apt would install.
clang_major() {
  if command -v clang >/dev/null 2>&1; then
    clang -dumpversion | cut -d. -f1
  else
    apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1
  fi
}

pkgs=(build-essential cmake ninja-build pkg-config libsqlite3-dev libgtest-dev libgmock-dev
      libcli11-dev nlohmann-json3-dev)
need_i386=0
major=unneeded
if [ "$purpose" = test ]; then
  # The fuzz harnesses, the static checks and the benchmarks.
  pkgs+=(clang clang-format clang-tidy libbenchmark-dev)
  # Known once clang's version is; on a machine without clang and without
  # package lists, it is added after clang is installed.
  major=$(clang_major)
  [ -n "$major" ] && pkgs+=("libclang-rt-$major-dev")
  # The velkor man page: help2man makes it from the tool's help, groff formats
  # it (as text for the ZIP), man checks it in the tests.
  pkgs+=(help2man groff-base man-db)
  # The DLL, 32- and 64-bit, and Wine to run its tests (googletest: the
  # sources the cross builds compile GoogleTest from).
  pkgs+=(googletest g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
         wine wine32:i386 wine64)
  # makensis builds the installer example of examples/installer, which the
  # win32 tests build and run under Wine.
  pkgs+=(nsis)
  # The packages of scripts/package.sh: dpkg-dev's tools make the Debian
  # packages' control files (dpkg-shlibdeps their dependencies,
  # dpkg-gensymbols the library's symbols), lintian checks each package,
  # zip makes the Windows ZIP, gdb checks that its debug files are found.
  pkgs+=(dpkg-dev lintian zip gdb)
  if ! dpkg --print-foreign-architectures | grep -qx i386; then need_i386=1; fi
fi

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ] && [ $need_i386 -eq 0 ] && [ -n "$major" ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "VELKOR ($purpose) needs these Debian packages, which are missing:" >&2
  [ $need_i386 -eq 1 ] && echo "  (first: dpkg --add-architecture i386 && apt-get update)" >&2
  echo "  apt-get install ${missing[*]}" >&2
  [ -z "$major" ] && echo "  and then libclang-rt-N-dev, N being the installed clang's major version" >&2
  echo "Run this script as root (scripts/install-deps.sh $purpose), or install them, then try again." >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if [ $need_i386 -eq 1 ]; then
  dpkg --add-architecture i386
fi
apt-get update -q
if [ ${#missing[@]} -gt 0 ]; then
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if [ -z "$major" ]; then
  apt-get install -y -q --no-install-recommends "libclang-rt-$(clang_major)-dev"
fi
