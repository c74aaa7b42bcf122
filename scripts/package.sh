#!/usr/bin/env bash
# Makes the packages in build/packages: velkor_VERSION_amd64.deb of the
# native build and velkor-VERSION-win32.zip of the win32 build (VELKOR.dll,
# its import libraries, velkor.h, velkor.exe, the README), both with the
# CMake package velkor. Each is then unpacked in build/packages/check and the
# caller of tests/consumer built against it with nothing else, and run (the
# Windows one under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
root=$PWD
packages=$root/build/packages
rm -rf "$packages"
for platform in native win32; do
  cmake --preset "package-$platform" >/dev/null
  cmake --build --preset "package-$platform"
  cpack --preset "package-$platform"
done

deb=$(echo "$packages"/velkor_*.deb)
zip=$(echo "$packages"/velkor-*-win32.zip)
version=$(dpkg-deb --field "$deb" Version)
check=$packages/check
mkdir -p "$check/deb" "$check/zip"
dpkg-deb --extract "$deb" "$check/deb"
(cd "$check/zip" && cmake -E tar xf "$zip")
echo "== a caller of $(basename "$deb")"
cmake -DPREFIX="$check/deb/usr" -DWORK_DIR="$check/native" -DEXPECTED_VERSION="$version" \
  -P tests/consumer/check.cmake
echo "== a caller of $(basename "$zip") (Wine)"
VELKOR_BUILD_DIR=$root/build/package-win32 \
  cmake -DPREFIX="$check/zip/$(basename "$zip" .zip)" -DWORK_DIR="$check/win32" -DEXPECTED_VERSION="$version" \
  -DTOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DEMULATOR="$root/scripts/wine-run.sh" \
  -P tests/consumer/check.cmake
ls -l "$deb" "$zip"
