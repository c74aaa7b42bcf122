#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test VELKOR:
# the native toolchain and libraries, the two header-only libraries of the
# command-line tool (CLI11, nlohmann-json), clang with libFuzzer for the fuzz
# harnesses, MinGW-w64 for the 32-bit DLL and Wine
# (32-bit) to run its tests, help2man and groff for the tool's man page, and
# what scripts/package.sh needs for the Debian packages. Safe to run again: it
# installs only what is missing.
set -euo pipefail

# libFuzzer's runtime comes with the clang it belongs to: the installed
# clang's major version, or that of the clang package apt would install.
clang_major() {
  if command -v clang >/dev/null 2>&1; then
    clang -dumpversion | cut -d. -f1
  else
    apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1
  fi
}

native_pkgs=(build-essential cmake ninja-build pkg-config libsqlite3-dev
             libgtest-dev libgmock-dev googletest libbenchmark-dev clang-format clang-tidy
             libcli11-dev nlohmann-json3-dev clang)
# Known once clang's version is; on a machine without clang and without
# package lists, it is added after clang is installed.
major=$(clang_major)
[ -n "$major" ] && native_pkgs+=("libclang-rt-$major-dev")
# The velkor man page: help2man makes it from the tool's help, groff formats
# it (as text for the ZIP), man checks it in the tests.
docs_pkgs=(help2man groff-base man-db)
cross_pkgs=(g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386)
# makensis builds the installer example of examples/installer, which the
# win32 tests build and run under Wine.
installer_pkgs=(nsis)
# The Debian packages of scripts/package.sh: dpkg-dev's tools make their
# control files (dpkg-shlibdeps their dependencies, dpkg-gensymbols the
# library's symbols), lintian checks each package.
package_pkgs=(dpkg-dev lintian)

missing=()
for p in "${native_pkgs[@]}" "${docs_pkgs[@]}" "${cross_pkgs[@]}" "${installer_pkgs[@]}" "${package_pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
need_i386=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then need_i386=1; fi

if [ ${#missing[@]} -eq 0 ] && [ $need_i386 -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "VELKOR needs these Debian packages, which are missing:" >&2
  [ $need_i386 -eq 1 ] && echo "  (first: dpkg --add-architecture i386 && apt-get update)" >&2
  echo "  apt-get install ${missing[*]}" >&2
  echo "Run this script as root, or install them, then try again." >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if [ $need_i386 -eq 1 ]; then
  dpkg --add-architecture i386
fi
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
if [ -z "$major" ]; then
  apt-get install -y -q --no-install-recommends "libclang-rt-$(clang_major)-dev"
fi
