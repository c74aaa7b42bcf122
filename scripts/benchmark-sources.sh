#!/usr/bin/env bash
# Puts Google Benchmark's sources where the win32 benchmarks look for them
# (/usr/local/src/benchmark). Debian's libbenchmark-dev holds only the library
# built for this machine, so the win32 build compiles Debian's source package
# of it, fetched with apt from the package sources this machine already has.
# Safe to run again: it does nothing once the sources are there.
set -euo pipefail
dest=/usr/local/src/benchmark
[ -f "$dest/include/benchmark/benchmark.h" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Google Benchmark's sources are missing from $dest: run $0 as root to fetch them." >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/parts" "$work/lists/partial" "$work/get"
# The machine's own Debian package sources, turned into source-package ones,
# in a private apt state: the machine's apt set-up stays as it is.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed 's/^Types:.*\bdeb\b.*/Types: deb-src/' "$f" >"$work/parts/$(basename "$f")"
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$work/sources.list"
else
  : >"$work/sources.list"
fi
apt_opts=(-q -o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/parts"
          -o "Dir::State::Lists=$work/lists" -o APT::Sandbox::User=root)
apt-get "${apt_opts[@]}" update >/dev/null
(cd "$work/get" && apt-get "${apt_opts[@]}" source --download-only benchmark >/dev/null)
tar -xzf "$work"/get/benchmark_*.orig.tar.gz -C "$work"
mkdir -p "$(dirname "$dest")"
mv "$work"/benchmark-*/ "$dest"
echo "Google Benchmark's sources are in $dest."
