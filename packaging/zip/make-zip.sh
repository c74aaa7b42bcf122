#!/usr/bin/env bash
# Makes velkor-VERSION-win32.zip and velkor-VERSION-win32-debug.zip in
# OUT_DIR from the 32-bit build BUILD32 (the preset package-win32) and the
# 64-bit build BUILD64 (package-win64). The ZIP, in its folder
# velkor-VERSION-win32/:
#
#   bin/VELKOR.dll, bin/velkor.exe        32-bit, stripped
#   bin/x64/VELKOR.dll                    64-bit, stripped
#   lib/libvelkor.dll.a, lib/VELKOR.lib   the import libraries (MinGW, MSVC)
#   lib/x64/...                           the same for 64-bit callers
#   lib/VELKOR.def                        the exports with their ordinals
#   lib/cmake/velkor/                     the CMake package (x64/ for 64-bit
#                                         callers)
#   include/velkor.h, velkor.1.txt, README.md, LICENSE
#   SHA256SUMS                            of every other file
#
# The debug ZIP holds, in the same folder, each binary's debug information
# as FILE.debug (bin/VELKOR.dll.debug, ...), which gdb finds through the
# binary's debug link once both are unpacked in one place, and
# SHA256SUMS.debug of them.
#
# Every file and entry has the date SOURCE_DATE_EPOCH, the entries are in
# name order, and nothing holds a path of the build: the same sources make
# the same bytes wherever they are built.
#
#   make-zip.sh BUILD32 BUILD64 OUT_DIR
set -euo pipefail

fail() {
  echo "make-zip.sh: $*" >&2
  exit 1
}

[ $# -eq 3 ] || fail "usage: make-zip.sh BUILD32 BUILD64 OUT_DIR"
[ -n "${SOURCE_DATE_EPOCH:-}" ] || fail "SOURCE_DATE_EPOCH is not set (scripts/package.sh sets it)"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build32=$(cd "$1" && pwd)
build64=$(cd "$2" && pwd)
mkdir -p "$3"
out=$(cd "$3" && pwd)
for build in "$build32" "$build64"; do
  [ -f "$build/CMakeCache.txt" ] || fail "$build is not a build tree"
done
grep -q '^VELKOR_ZIP_X64:BOOL=ON$' "$build64/CMakeCache.txt" ||
  fail "$build64 is not configured for the ZIP's x64 folders (cmake --preset package-win64)"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build32/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build32/CMakeCache.txt"

name=velkor-$version-win32
work=$out/zip-work
stage=$work/$name
rm -rf "$work"
mkdir -p "$stage"
cmake --install "$build32" --prefix "$stage" >/dev/null
for component in runtime dev; do
  cmake --install "$build64" --prefix "$stage" --component "$component" >/dev/null
done
install -m 644 "$source_dir/frame/velkor.def" "$stage/lib/VELKOR.def"

# Each program and DLL stripped, its debug information in FILE.debug beside
# it, linked by name (the link holds the debug file's checksum); gdb looks
# for the name in the binary's own folder.
split_debug() {
  local prefix=$1 file=$2 base
  base=$(basename "$file")
  (cd "$(dirname "$file")" && "$prefix-objcopy" --only-keep-debug "$base" "$base.debug" &&
    "$prefix-strip" --strip-all "$base" && "$prefix-objcopy" --add-gnu-debuglink="$base.debug" "$base") ||
    fail "splitting the debug information of $file failed"
}
for file in "$stage"/bin/*.dll "$stage"/bin/*.exe; do
  split_debug i686-w64-mingw32 "$file"
done
for file in "$stage"/bin/x64/*.dll; do
  split_debug x86_64-w64-mingw32 "$file"
done

# Nothing may name the build machine's folders, as they are or as dlltool
# makes symbol names of them (each character but a letter or digit an
# underscore).
for dir in "$source_dir" "$build32" "$build64" "$out"; do
  for form in "$dir" "$(sed 's/[^A-Za-z0-9]/_/g' <<<"$dir")"; do
    if found=$(grep -rlF -- "$form" "$stage"); then
      fail "these files hold the path $dir (as $form): $found"
    fi
  done
done

# The same modes and dates whatever the umask and the clock.
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
chmod 755 "$stage"/bin/*.dll "$stage"/bin/*.exe "$stage"/bin/x64/*.dll

# ARCHIVE SUMS FILES...: SUMS (in the folder) of FILES (relative to it),
# and ARCHIVE of them and SUMS, in name order, with Info-ZIP's zip: no
# extra fields (-X: no owner, no access or change time, which no build can
# fix) and the files' dates as local times, written in UTC wherever the
# ZIP is made.
command -v zip >/dev/null || fail "zip is missing: scripts/install-deps.sh test installs it"
archive() {
  local zip=$1 sums=$2
  shift 2
  (cd "$stage" && printf '%s\n' "$@" | LC_ALL=C sort | xargs sha256sum >"$sums") || fail "$sums could not be made"
  chmod 644 "$stage/$sums"
  find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  rm -f "$zip"
  (cd "$work" && printf "$name/%s\n" "$@" "$sums" | LC_ALL=C sort | TZ=UTC zip -X -D -q -9 "$zip" -@) ||
    fail "$zip could not be written"
  echo "$zip"
}
mapfile -t debug_files < <(cd "$stage" && find . -type f -name '*.debug' | sed 's|^\./||')
mapfile -t files < <(cd "$stage" && find . -type f ! -name '*.debug' | sed 's|^\./||')
archive "$out/$name.zip" SHA256SUMS "${files[@]}"
archive "$out/$name-debug.zip" SHA256SUMS.debug "${debug_files[@]}"
