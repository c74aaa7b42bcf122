#!/usr/bin/env bash
# The velkor command's man page and bash completion as the build made them:
#
#   tool_docs_test.sh DOCS_DIR PROGRAM [ARGUMENTS...]
#
# PROGRAM [ARGUMENTS...] runs the tool (for velkor.exe, Wine and the
# program). The man page formats without a warning and shows every command
# of the tool's own command table. Where the build made the completion
# (natively), it is registered for velkor and completes the cases below;
# every command completes from its first letters, and every option of a
# command completes there after "-".
set -euo pipefail
docs=$1
shift
tool=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
passed=0
failed=0
finish() {
  echo "$passed passed, $failed failed"
  exit $((failed > 0))
}

check() { # WHAT: the command after it succeeds
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $what" >&2
  fi
}

# Prints what the completion offers for the words given, the last being the
# one completed, one a line.
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _velkor; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$docs/velkor.bash" "$@"
}
offers() { # WORD WORDS...: the completion of WORDS offers WORD
  local word=$1
  shift
  # Whole, before it is searched: grep -q leaves a pipe's writer early.
  local offered
  offered=$(complete_words "$@")
  grep -qxF -- "$word" <<<"$offered"
}
offers_only() { # REPLY WORDS...: the completion of WORDS is REPLY alone
  local reply=$1
  shift
  [ "$(complete_words "$@" | tr '\n' ' ')" = "$reply " ]
}

"${tool[@]}" command-table | tr -d '\r' >"$scratch/commands.tsv"

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$docs/velkor.1" 2>&1 >/dev/null)
check "the man page formats without a warning: $warnings" test -z "$warnings"
groff -man -Tascii -rHY=0 -P-c -P-b -P-u "$docs/velkor.1" >"$scratch/velkor.txt"
while IFS=$'\t' read -r kind path _; do
  [ "$kind" = command ] || continue
  check "the man page shows '$path'" grep -qF -- "$path" "$scratch/velkor.txt"
done <"$scratch/commands.tsv"

[ -f "$docs/velkor.bash" ] || finish

check "the completion is registered for velkor" \
  bash -c 'source "$1" && complete -p velkor | grep -q -- "-F _velkor velkor$"' _ "$docs/velkor.bash"

touch "$scratch/registry.db"
while IFS='|' read -r reply words; do
  read -ra words <<<"$words"
  check "'${words[*]}' completes to '$reply'" offers_only "$reply" "${words[@]}"
done <<EOF_CASES
conduit|velkor con
install|velkor conduit ins
--set --set-number|velkor conduit install abcd --set
list|velkor --json conduit l
list|velkor --registry ui conduit l
--json|velkor conduit list --js
conduit|velkor help con
show set|velkor help conduit s
EOF_CASES
check "a value of --registry completes as a file name" \
  offers_only "$scratch/registry.db" velkor --registry "$scratch/reg"

# Key names and creators, read from the registry by the velkor completed.
mkdir "$scratch/bin"
ln -s "${tool[0]}" "$scratch/bin/velkor"
export PATH="$scratch/bin:$PATH" VELKOR_REGISTRY="$scratch/keys.db"
velkor value set 'Zentrel Manager\InstallConduit0' x y >/dev/null
velkor value set 'Tree\Sub1' x y >/dev/null
velkor value set 'Tree\Sub2' x y >/dev/null
velkor conduit install abcd >/dev/null
velkor conduit install abce >/dev/null
while IFS='|' read -r reply words; do
  read -ra words <<<"$words"
  check "'${words[*]}' completes to '$reply'" offers_only "$reply" "${words[@]}"
done <<'EOF_NAMES'
Zentrel\ Manager|velkor key list Zen
Tree\\Sub1 Tree\\Sub2|velkor value list Tree\\
Tree\\Sub2|velkor key delete 'Tree\Sub2
Component0 Component1|velkor --json export - Comp
abcd abce|velkor conduit show ab
abce|velkor conduit set abce
EOF_NAMES
check "a key of another registry is not offered" \
  offers_only "" velkor --registry "$scratch/registry.db" key list Zen

while IFS=$'\t' read -r kind path names _; do
  read -ra words <<<"$path"
  case $kind in
    command)
      [ ${#words[@]} -gt 1 ] || continue
      last=${words[-1]}
      check "'$path' completes" offers "$last" "${words[@]:0:${#words[@]}-1}" "${last:0:2}"
      ;;
    option)
      IFS=, read -ra spellings <<<"$names"
      for option in "${spellings[@]}"; do
        check "$option completes after '$path'" offers "$option" "${words[@]}" -
      done
      ;;
  esac
done <"$scratch/commands.tsv"

finish
