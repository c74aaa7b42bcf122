#!/usr/bin/env bash
# Makes the packages in build/packages and checks them:
# - the Debian packages libvelkor2, libvelkor-dev and velkor of the native
#   build (packaging/debian/make-debs.sh), built with Debian's build flags;
#   lintian may report no error and no warning on any of them;
# - velkor-VERSION-win32.zip of the win32 and win64 builds
#   (packaging/zip/make-zip.sh): both DLLs, their import libraries,
#   VELKOR.def, velkor.h, velkor.exe and its man page as text, the README,
#   the CMake package velkor and SHA256SUMS; and velkor-VERSION-win32-debug.zip,
#   the binaries' debug files.
# The caller of tests/consumer is then built against the unpacked
# libvelkor-dev and libvelkor2, and against the unpacked ZIP (32- and
# 64-bit), with nothing else, and run (the Windows ones under Wine); apt,
# simulated, installs the three, whatever version of them the machine has;
# the unpacked velkor's completion completes a command; gdb finds each
# binary's debug file; and a copy of the sources at another path makes the
# same ZIPs, byte for byte.
set -eEuo pipefail
cd "$(dirname "$0")/.."
# A failure names itself, whatever failed (in a function or subshell too).
trap 'echo "package.sh: failed (status $?) at line $LINENO: $BASH_COMMAND" >&2' ERR
fail() {
  echo "package.sh: $*" >&2
  exit 1
}
scripts/install-deps.sh test
root=$PWD
# As many build jobs as processors, unless VELKOR_JOBS says otherwise.
jobs=${VELKOR_JOBS:-$(nproc)}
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
cmake --build --preset package-native --parallel "$jobs"
packaging/debian/make-debs.sh build/package-native "$packages"

# The ZIP of the sources in SOURCE_DIR, made in OUT_DIR.
make_zip() {
  local source=$1 out=$2
  (
    cd "$source"
    cmake --preset package-win32 >/dev/null
    cmake --build --preset package-win32 --parallel "$jobs"
    cmake --preset package-win64 >/dev/null
    cmake --build --preset package-win64 --parallel "$jobs" --target velkor
    packaging/zip/make-zip.sh build/package-win32 build/package-win64 "$out" >/dev/null
  )
}
make_zip "$root" "$packages"

debs=("$packages"/*.deb)
echo "== lintian ${debs[*]##*/}"
lintian --fail-on error,warning --display-info --pedantic "${debs[@]}" || fail "lintian failed on the packages"

# The simulation reinstalls what is there already (of this version or
# another), so that each of the three is configured whatever the machine
# has installed.
echo "== apt install of the three, simulated"
simulated=$(cd "$packages" &&
  apt-get install --simulate --reinstall -q ./libvelkor2_*.deb ./libvelkor-dev_*.deb ./velkor_*.deb 2>&1) ||
  fail "apt-get install --simulate of the three failed:"$'\n'"$simulated"
for package in libvelkor2 libvelkor-dev velkor; do
  grep -q "^Conf $package " <<<"$simulated" ||
    fail "apt-get install --simulate would not configure $package:"$'\n'"$simulated"
done
grep '^Conf' <<<"$simulated"

zip=$(echo "$packages"/velkor-*-win32.zip)
debug_zip=${zip%.zip}-debug.zip
[ -f "$zip" ] && [ -f "$debug_zip" ] || fail "no ZIP or no debug ZIP in $packages"
version=$(dpkg-deb --field "$packages"/libvelkor2_*.deb Version)
check=$packages/check
zip_dir=$check/zip/$(basename "$zip" .zip)
mkdir -p "$check/deb" "$check/tool" "$check/zip"
dpkg-deb --extract "$packages"/libvelkor2_*.deb "$check/deb"
dpkg-deb --extract "$packages"/libvelkor-dev_*.deb "$check/deb"
dpkg-deb --extract "$packages"/velkor_*.deb "$check/tool"
(cd "$check/zip" && cmake -E tar xf "$zip" && cmake -E tar xf "$debug_zip")

echo "== a caller of libvelkor-dev and libvelkor2 $version"
cmake -DPREFIX="$check/deb/usr" -DWORK_DIR="$check/native" -DEXPECTED_VERSION="${version%-*}" \
  -P tests/consumer/check.cmake
echo "== the completion of velkor $version"
completed=$(bash -c 'source "$1" && COMP_WORDS=(velkor con) COMP_CWORD=1 && _velkor && echo "${COMPREPLY[*]}"' \
  _ "$check/tool/usr/share/bash-completion/completions/velkor")
[ "$completed" = conduit ] || fail "velkor con completes to '$completed', not conduit"

echo "== the files of $(basename "$zip")"
for sums in SHA256SUMS SHA256SUMS.debug; do
  (cd "$zip_dir" && sha256sum --quiet -c "$sums") || fail "$sums does not match the files it lists"
done
listed=$(cat "$zip_dir/SHA256SUMS" "$zip_dir/SHA256SUMS.debug" | sed 's/^[0-9a-f]*  //' | LC_ALL=C sort)
present=$(cd "$zip_dir" && find . -type f ! -name 'SHA256SUMS*' | sed 's|^\./||' | LC_ALL=C sort)
[ "$listed" = "$present" ] || fail "SHA256SUMS and SHA256SUMS.debug do not list exactly the ZIPs' files"
exports=$(grep -cE '^[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]+@[0-9]+$' "$zip_dir/lib/VELKOR.def")
[ "$exports" = 100 ] || fail "lib/VELKOR.def lists $exports exports, not 100"
for binary in bin/VELKOR.dll bin/velkor.exe bin/x64/VELKOR.dll; do
  [ -f "$zip_dir/$binary.debug" ] || fail "$binary has no debug file in the debug ZIP"
  objdump=i686-w64-mingw32-objdump
  [[ $binary == */x64/* ]] && objdump=x86_64-w64-mingw32-objdump
  sections=$("$objdump" -h "$zip_dir/$binary") || fail "$objdump cannot read $binary"
  grep -q '\.debug_info' <<<"$sections" && fail "$binary is not stripped"
  function=VkGetLibVersion
  [[ $binary == *.exe ]] && function=main
  line=$(gdb -nx -batch -ex "info line $function" "$zip_dir/$binary" 2>&1 | grep -m1 '^Line [0-9]* of') ||
    fail "gdb finds no debug information for $binary through its debug link"
  echo "$binary: $line"
done

echo "== a caller of $(basename "$zip"), 32-bit (Wine)"
VELKOR_BUILD_DIR=$root/build/package-win32 \
  cmake -DPREFIX="$zip_dir" -DWORK_DIR="$check/win32" -DEXPECTED_VERSION="${version%-*}" \
  -DTOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DEMULATOR="$root/scripts/wine-run.sh" \
  -P tests/consumer/check.cmake
echo "== a caller of $(basename "$zip"), 64-bit (wine64)"
VELKOR_BUILD_DIR=$root/build/package-win64 \
  cmake -DPREFIX="$zip_dir" -DWORK_DIR="$check/win64" -DEXPECTED_VERSION="${version%-*}" \
  -DTOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" -DEMULATOR="$root/scripts/wine-run.sh" \
  -P tests/consumer/check.cmake

# The same sources (the tree's files, committed or not, without its builds)
# at another path, built from nothing, make the same ZIPs.
echo "== the same ZIPs from a copy of the sources at another path"
copy=$packages/reproduce/at/another/path/velkor
mkdir -p "$copy"
while IFS= read -r -d '' file; do
  [ -e "$file" ] && cp --parents -t "$copy" "$file"
done < <(git ls-files -z --cached --others --exclude-standard)
make_zip "$copy" "$packages/reproduce/out"
for made in "$zip" "$debug_zip"; do
  cmp "$made" "$packages/reproduce/out/$(basename "$made")" ||
    fail "the ZIP built at $copy differs from $made (unzip both and compare the files)"
done
rm -rf "$packages/reproduce"
ls -l "${debs[@]}" "$zip" "$debug_zip"
