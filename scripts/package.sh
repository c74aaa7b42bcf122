#!/usr/bin/env bash
# Makes the packages in build/packages and checks them:
# - the Debian packages libvelkor2, libvelkor-dev and velkor of the native
#   build (packaging/debian/make-debs.sh), built with Debian's build flags;
#   lintian may report no error and no warning on any of them;
# - velkor-VERSION-win32.zip of the win32 build (VELKOR.dll, its import
#   libraries, velkor.h, velkor.exe and its man page as text, the README),
#   with the CMake package velkor.
# The caller of tests/consumer is then built against the unpacked
# libvelkor-dev and libvelkor2, and against the unpacked ZIP, with nothing
# else, and run (the Windows one under Wine); apt, simulated, installs the
# three; the unpacked velkor's completion completes a command.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
root=$PWD
packages=$root/build/packages
rm -rf "$packages"
mkdir -p "$packages"

# Every date the builds record is that of the last changelog entry.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/debian/changelog -S Timestamp)
export SOURCE_DATE_EPOCH

# Debian's build flags with every hardening feature.
flag() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cmake --preset package-native -DCMAKE_C_FLAGS="$(flag CPPFLAGS) $(flag CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(flag CPPFLAGS) $(flag CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(flag LDFLAGS)" \
  -DCMAKE_SHARED_LINKER_FLAGS="$(flag LDFLAGS)" >/dev/null
cmake --build --preset package-native
packaging/debian/make-debs.sh build/package-native "$packages"

cmake --preset package-win32 >/dev/null
cmake --build --preset package-win32
cpack --preset package-win32

debs=("$packages"/*.deb)
echo "== lintian ${debs[*]##*/}"
lintian --fail-on error,warning --display-info --pedantic "${debs[@]}"

echo "== apt install of the three, simulated"
(cd "$packages" && apt-get install --simulate -q ./libvelkor2_*.deb ./libvelkor-dev_*.deb ./velkor_*.deb | grep '^Conf')

zip=$(echo "$packages"/velkor-*-win32.zip)
version=$(dpkg-deb --field "$packages"/libvelkor2_*.deb Version)
check=$packages/check
mkdir -p "$check/deb" "$check/tool" "$check/zip"
dpkg-deb --extract "$packages"/libvelkor2_*.deb "$check/deb"
dpkg-deb --extract "$packages"/libvelkor-dev_*.deb "$check/deb"
dpkg-deb --extract "$packages"/velkor_*.deb "$check/tool"
(cd "$check/zip" && cmake -E tar xf "$zip")

echo "== a caller of libvelkor-dev and libvelkor2 $version"
cmake -DPREFIX="$check/deb/usr" -DWORK_DIR="$check/native" -DEXPECTED_VERSION="${version%-*}" \
  -P tests/consumer/check.cmake
echo "== the completion of velkor $version"
completed=$(bash -c 'source "$1" && COMP_WORDS=(velkor con) COMP_CWORD=1 && _velkor && echo "${COMPREPLY[*]}"' \
  _ "$check/tool/usr/share/bash-completion/completions/velkor")
[ "$completed" = conduit ] || { echo "velkor con completes to '$completed', not conduit" >&2; exit 1; }
echo "== a caller of $(basename "$zip") (Wine)"
VELKOR_BUILD_DIR=$root/build/package-win32 \
  cmake -DPREFIX="$check/zip/$(basename "$zip" .zip)" -DWORK_DIR="$check/win32" -DEXPECTED_VERSION="${version%-*}" \
  -DTOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DEMULATOR="$root/scripts/wine-run.sh" \
  -P tests/consumer/check.cmake
ls -l "${debs[@]}" "$zip"
