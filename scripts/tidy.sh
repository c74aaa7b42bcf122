#!/usr/bin/env bash
# Static checks of the library's own sources with clang-tidy, on the native
# build's compile commands: no exception may leave a function that promises
# not to throw, the exported functions above all.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/native
[ -f "$build/compile_commands.json" ] || cmake --preset native >/dev/null
mapfile -t sources < <(git ls-files --cached --others --exclude-standard '*.cpp' | grep -v -e '^tests/' -e '^bench/' -e '/win32/')
printf '%s\n' "${sources[@]}" |
  xargs -P"$(nproc)" -n8 clang-tidy -p "$build" --quiet \
    -checks='-*,bugprone-exception-escape' -warnings-as-errors='*' 2> >(grep -v 'warnings generated' >&2)
echo "clang-tidy: ${#sources[@]} files clean"

# The tool is a client of the library: besides its own files it includes
# only the library's interface (include/, frame/client.h) and base/.
if grep -rnE '#include ["<]' tool | grep -vE '#include (<[^>]*>|"(tool/|include/|base/|frame/client\.h"))' ||
  grep -rn 'sqlite3' tool; then
  echo "tidy: the tool reaches into the library (above)" >&2
  exit 1
fi
echo "tool: includes only the library's interface"
