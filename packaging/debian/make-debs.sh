#!/usr/bin/env bash
# Makes the Debian packages libvelkor2, libvelkor-dev and velkor in OUT_DIR
# from BUILD_DIR, a build configured with the prefix /usr (the preset
# package-native), as Debian's own library packages are made: each package's
# tree installed from its CMake component, binaries stripped, the copyright
# and the changelog in its documentation folder, the man page compressed;
# control files from dpkg-dev's tools (Depends by dpkg-shlibdeps, the
# library's symbols checked by dpkg-gensymbols against libvelkor2.symbols),
# an ldconfig trigger in place of maintainer scripts.
#
#   make-debs.sh BUILD_DIR OUT_DIR
set -euo pipefail

fail() {
  echo "make-debs.sh: $*" >&2
  exit 1
}

[ $# -eq 2 ] || fail "usage: make-debs.sh BUILD_DIR OUT_DIR"
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
grep -qx 'CMAKE_INSTALL_PREFIX:PATH=/usr' "$build/CMakeCache.txt" ||
  fail "$build is not configured with the prefix /usr (cmake --preset package-native)"

# dpkg-dev's tools work on ./debian: the package descriptions and, beside
# them, one tree per package.
work=$out/debian-work
rm -rf "$work"
mkdir -p "$work/debian"
cp "$here/control" "$here/changelog" "$here/copyright" "$here/libvelkor2.symbols" "$work/debian/"
cd "$work"

version=$(dpkg-parsechangelog -S Version)
project=$(sed -n 's/^Version: //p' "$build/velkor.pc")
[ "${version%-*}" = "$project" ] ||
  fail "the project's version is $project, the last of packaging/debian/changelog $version: add an entry"
# The packages are made with the sources, by their own developers: the
# version is the project's, with no Debian revision, and the changelog is
# changelog.gz. A revision (2.0.0-1) would make it changelog.Debian.gz.
changelog=changelog.gz
[ "$version" = "${version%-*}" ] || changelog=changelog.Debian.gz
libdir=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
soname=libvelkor.so.${project%%.*}
library=$libdir/libvelkor.so.$project

packages=(libvelkor2 libvelkor-dev velkor)
declare -A components=([libvelkor2]=runtime [libvelkor-dev]=dev [velkor]=tool)
for package in "${packages[@]}"; do
  tree=debian/$package
  DESTDIR=$PWD/$tree cmake --install "$build" --component "${components[$package]}" >/dev/null
  docs=$tree/usr/share/doc/$package
  mkdir -p "$docs"
  cp debian/copyright "$docs/"
  gzip -9n <debian/changelog >"$docs/$changelog"
done

# What each package must hold, and nothing of another's.
[ -f "debian/libvelkor2/$library" ] && [ -L "debian/libvelkor2/$libdir/$soname" ] ||
  fail "libvelkor2 lacks $library or its link $soname"
[ -L "debian/libvelkor-dev/$libdir/libvelkor.so" ] && [ -f debian/libvelkor-dev/$libdir/pkgconfig/velkor.pc ] &&
  [ -f debian/libvelkor-dev/usr/include/velkor.h ] || fail "libvelkor-dev lacks the link, velkor.pc or velkor.h"
[ -x debian/velkor/usr/bin/velkor ] && [ -f debian/velkor/usr/share/man/man1/velkor.1 ] &&
  [ -f debian/velkor/usr/share/bash-completion/completions/velkor ] ||
  fail "velkor lacks the program, its man page or its completion"
gzip -9n debian/velkor/usr/share/man/man1/velkor.1
cp "$here/../../README.md" debian/libvelkor-dev/usr/share/doc/libvelkor-dev/
gzip -9n debian/libvelkor-dev/usr/share/doc/libvelkor-dev/README.md

# Debug information is dropped, as dh_strip would move it out.
strip --remove-section=.comment --remove-section=.note --strip-unneeded "debian/libvelkor2/$library"
strip --remove-section=.comment --remove-section=.note debian/velkor/usr/bin/velkor

for package in "${packages[@]}"; do
  find "debian/$package" -type d -exec chmod 0755 {} +
  find "debian/$package" -type f -exec chmod 0644 {} +
done
chmod 0755 debian/velkor/usr/bin/velkor

# The library's control files: its symbols (any difference from
# libvelkor2.symbols fails), shlibs, and the ldconfig trigger.
mkdir -p debian/libvelkor2/DEBIAN
dpkg-gensymbols -plibvelkor2 -Pdebian/libvelkor2 -e"debian/libvelkor2/$library" -c4
echo "libvelkor ${project%%.*} libvelkor2 (>= $project)" >debian/libvelkor2/DEBIAN/shlibs
echo "activate-noawait ldconfig" >debian/libvelkor2/DEBIAN/triggers
dpkg-shlibdeps -Tdebian/libvelkor2.substvars "debian/libvelkor2/$library"
dpkg-shlibdeps -Tdebian/velkor.substvars debian/velkor/usr/bin/velkor

rm -f "$out"/*.deb
for package in "${packages[@]}"; do
  tree=debian/$package
  mkdir -p "$tree/DEBIAN"
  substvars=()
  [ -f "debian/$package.substvars" ] && substvars=(-T"debian/$package.substvars")
  dpkg-gencontrol -p"$package" "${substvars[@]}" -P"$tree"
  (cd "$tree" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0r md5sum) \
    >"$tree/DEBIAN/md5sums"
  chmod 0644 "$tree"/DEBIAN/*
  # One time for every file, so that the same sources make the same package.
  if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    find "$tree" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  fi
  dpkg-deb --root-owner-group --build "$tree" "$out" >/dev/null
done
ls "$out"/*.deb
