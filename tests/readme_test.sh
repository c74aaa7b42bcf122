#!/usr/bin/env bash
# Runs the commands of README.md's shell blocks (```sh), in order, on a
# scratch registry, and checks that each exits as documented: the README
# stays the source of its examples, and an example that stops working fails.
#
#   readme_test.sh SOURCE_DIR
#
# Each line of a block is one command, run by bash in a scratch folder (so
# files it writes land there), with `scripts/` at a word's start taken as the
# tree's own scripts folder and VELKOR_REGISTRY naming a scratch file; a line
# that starts with VELKOR_WIN32=1 runs the win32 build's tool under Wine, on
# the win32 build's prefix, whose desktop root is emptied before the first
# such line. Commands exit with 0 unless an HTML comment just before the
# block, which the rendered README does not show, says otherwise:
#
#   <!-- README test: not run -->            the block is not run (its
#                                            commands have placeholders, take
#                                            minutes, or need root)
#   <!-- README test: not run: TEXT -->      its lines that start with TEXT
#                                            are not run (the test command
#                                            itself, a command that runs
#                                            until interrupted)
#   <!-- README test: exits N: TEXT -->      its lines that start with TEXT
#                                            exit with status N
#
# A comment that names a TEXT no line of its block starts with fails the
# test, so that a changed example does not leave a stale mark; a command
# still running after two minutes fails it too.
set -uo pipefail

[ $# -eq 1 ] || {
  echo "usage: readme_test.sh SOURCE_DIR" >&2
  exit 2
}
root=$(cd "$1" && pwd)
readme=$root/README.md
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velkor-readme-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export VELKOR_REGISTRY=$scratch/registry.db
export VELKOR_PROGRESS=0
# The Wine lines run on the win32 build's own prefix, whatever the caller's.
unset WINEPREFIX

failures=0
ran=0
wine_cleaned=0
lineno=0
in_block=0
block_skipped=0
skips=()
statuses=()   # "N<TAB>TEXT"
block_start=0
matched=()

fail() {
  echo "README.md:$1: $2" >&2
  failures=$((failures + 1))
}

# The index of the first mark among "$@" whose TEXT starts line, or -1.
starts_with() {
  local line=$1 i=0 text
  shift
  for text in "$@"; do
    if [[ $line == "$text"* ]]; then
      echo "$i"
      return
    fi
    i=$((i + 1))
  done
  echo -1
}

run_line() {
  local at=$1 line=$2 expected=$3
  local command=$line
  # The tree's scripts, from the scratch folder.
  command=$(sed -E "s#(^|[[:space:];&|(])scripts/#\\1$root/scripts/#g" <<<"$command")
  if [[ $line == VELKOR_WIN32=1* ]] && [ $wine_cleaned -eq 0 ]; then
    VELKOR_BUILD_DIR=$root/build/win32 "$root/scripts/wine-run.sh" reg delete \
      'HKCU\Software\Norvale\Orvik Desktop' /f >/dev/null 2>&1
    wine_cleaned=1
  fi
  local output status
  output=$(cd "$scratch" && timeout 120 bash -c "$command" 2>&1 </dev/null)
  status=$?
  ran=$((ran + 1))
  if [ "$status" -eq 124 ]; then
    fail "$at" "\`$line\` did not end within 120 seconds (a command that runs until interrupted needs a \"not run\" mark)"
  elif [ "$status" -ne "$expected" ]; then
    fail "$at" "\`$line\` exited with $status, not $expected:"$'\n'"$output"
  fi
}

end_block() {
  local i
  for i in "${!matched[@]}"; do
    [ "${matched[$i]}" -eq 1 ] && continue
    fail "$block_start" "the mark of \"${marks_text[$i]}\" matches no line of the block below it"
  done
}

pending_skip_block=0
pending_skips=()
pending_statuses=()
while IFS= read -r text || [ -n "$text" ]; do
  lineno=$((lineno + 1))
  if [ $in_block -eq 0 ]; then
    if [[ $text =~ ^\<!--\ README\ test:\ (.*)\ --\>$ ]]; then
      mark=${BASH_REMATCH[1]}
      if [ "$mark" = "not run" ]; then
        pending_skip_block=1
      elif [[ $mark =~ ^not\ run:\ (.+)$ ]]; then
        pending_skips+=("${BASH_REMATCH[1]}")
      elif [[ $mark =~ ^exits\ ([0-9]+):\ (.+)$ ]]; then
        pending_statuses+=("${BASH_REMATCH[1]}"$'\t'"${BASH_REMATCH[2]}")
      else
        fail "$lineno" "unknown mark: $mark"
      fi
    elif [ "$text" = '```sh' ]; then
      in_block=1
      block_start=$lineno
      block_skipped=$pending_skip_block
      skips=("${pending_skips[@]}")
      statuses=("${pending_statuses[@]}")
      status_texts=()
      for s in "${statuses[@]}"; do status_texts+=("${s#*$'\t'}"); done
      marks_text=("${skips[@]}" "${status_texts[@]}")
      matched=()
      for i in "${!marks_text[@]}"; do matched[$i]=0; done
      pending_skip_block=0
      pending_skips=()
      pending_statuses=()
    elif [ -n "$text" ] && [ $pending_skip_block -eq 1 -o ${#pending_skips[@]} -gt 0 -o ${#pending_statuses[@]} -gt 0 ] &&
      [[ ! $text =~ ^\<!--\ README\ test: ]]; then
      fail "$lineno" "a README test mark is not followed by a shell block"
      pending_skip_block=0
      pending_skips=()
      pending_statuses=()
    fi
    continue
  fi
  if [ "$text" = '```' ]; then
    end_block
    in_block=0
    continue
  fi
  [ $block_skipped -eq 1 ] && continue
  [[ -z ${text// /} || $text =~ ^[[:space:]]*# ]] && continue
  i=$(starts_with "$text" "${skips[@]}")
  if [ "$i" -ge 0 ]; then
    matched[$i]=1
    continue
  fi
  expected=0
  i=$(starts_with "$text" "${status_texts[@]}")
  if [ "$i" -ge 0 ]; then
    matched[$((${#skips[@]} + i))]=1
    expected=${statuses[$i]%%$'\t'*}
  fi
  run_line "$lineno" "$text" "$expected"
done <"$readme"

[ $in_block -eq 0 ] || fail "$lineno" "a shell block is not closed"
if [ $ran -eq 0 ]; then
  fail "$lineno" "no command was run"
fi
echo "README.md: $ran commands run, $failures failures"
[ $failures -eq 0 ]
