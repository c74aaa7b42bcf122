#!/usr/bin/env bash
# Makes the velkor command's documentation from the program itself: the man
# page velkor.1 (help2man, from --help and --version, with a section of every
# command from the hidden command "command-table"), and optionally the bash
# completion and the man page as plain text.
#
#   tool-docs.sh --tool PROGRAM [--emulator RUNNER] --version VERSION --out DIR
#                --include FILE.h2m [--completion TEMPLATE] [--text] [--wine-prefix DIR]
#
# RUNNER runs PROGRAM where it cannot run itself (Wine for velkor.exe); with
# --wine-prefix the script ends once that prefix's Wine server has, so that a
# test run started next can start a server of its own (30 s at most).
# --version is the project's, used when the program has no --version.
set -euo pipefail

emulator=() completion= text=0 wine_prefix=
while [ $# -gt 0 ]; do
  case $1 in
    --tool) tool=$2; shift ;;
    --emulator) emulator=("$2"); shift ;;
    --version) version=$2; shift ;;
    --out) out=$2; shift ;;
    --include) include=$2; shift ;;
    --completion) completion=$2; shift ;;
    --text) text=1 ;;
    --wine-prefix) wine_prefix=$2; shift ;;
    *) echo "tool-docs.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
mkdir -p "$out"
work=$out/docs-work
rm -rf "$work"
mkdir -p "$work"

# help2man runs a program by its path: one that runs the tool, in a scratch
# registry, so that nothing it does reaches the user's own.
run=$work/velkor
{
  echo '#!/bin/sh'
  printf 'VELKOR_REGISTRY=%q; export VELKOR_REGISTRY\n' "$work/registry.db"
  printf 'exec' && printf ' %q' "${emulator[@]}" "$tool" && printf ' "$@"\n'
} >"$run"
chmod +x "$run"

# Windows programs may end their lines with CR.
"$run" command-table | tr -d '\r' >"$work/commands.tsv"
[ -s "$work/commands.tsv" ] || { echo "tool-docs.sh: $tool printed no command table" >&2; exit 1; }

# The man page's COMMANDS: each top-level command a subsection, each command
# that does something with its arguments and options.
awk -F'\t' '
  function roff(s) { gsub(/\\/, "\\e", s); sub(/^[.\x27]/, "\\\\&&", s); return s }
  function bold(s) { s = roff(s); gsub(/-/, "\\-", s); return "\\fB" s "\\fR" }
  function option_names(names,   parts, n, i, s) {
    n = split(names, parts, ","); s = ""
    for (i = 1; i <= n; i++) s = s (i > 1 ? ", " : "") bold(parts[i])
    return s
  }
  $1 == "command" { order[++count] = $2; about[$2] = $3
                    parent = $2; sub(/ [^ ]+$/, "", parent); if (parent != $2) inner[parent] = 1 }
  $1 == "option" && $3 != "-h,--help" {
    line = option_names($3) ($4 != "" ? " \\fI" roff($4) "\\fR" : "")
    details[$2] = details[$2] ".TP\n" line "\n" roff($5) "\n"; has_options[$2] = 1 }
  $1 == "argument" {
    name = "\\fI" roff($3) "\\fR" ($5 == 1 ? "..." : "")
    usage[$2] = usage[$2] " " ($4 == 1 ? name : "[" name "]")
    details[$2] = details[$2] ".TP\n" name "\n" roff($4 == 1 ? $6 : $6 " (optional)") "\n" }
  END {
    print "[COMMANDS]"
    print "Each command takes \\fB\\-h\\fR, \\fB\\-\\-help\\fR, and the options above, after its own words too."
    for (i = 2; i <= count; i++) {
      path = order[i]; n = split(path, words, " ")
      if (n == 2) { print ".SS \"" roff(words[2]) "\""; print roff(about[path]); group = path }
      if (path in inner) continue
      print ".TP"
      print bold(path) (has_options[path] ? " [\\fIOPTIONS\\fR]" : "") usage[path]
      if (path != group) print roff(about[path])
      if (details[path] != "") printf ".RS\n%s.RE\n", details[path]
    }
  }' "$work/commands.tsv" >"$work/commands.h2m"

version_option=(--version-string="$version")
if "$run" --version >/dev/null 2>&1; then
  version_option=()
fi
help2man --no-info --section=1 --name="show and change the catalogue of a desktop synchronisation suite's plug-ins" \
  --include="$work/commands.h2m" --include="$include" "${version_option[@]}" \
  --output="$work/velkor.1" "$run"
mv "$work/velkor.1" "$out/velkor.1"

if [ $text -eq 1 ]; then
  # Plain text, without the terminal's bold and underlining.
  groff -man -Tascii -P-c -P-b -P-u "$out/velkor.1" | sed 's/[ \t]*$//' >"$out/velkor.1.txt"
fi

if [ -n "$completion" ]; then
  # The tables in the order of the command table, so that a build makes the
  # same script each time.
  awk -F'\t' -v template="$completion" '
    function quote(s) { gsub(/\x27/, "\x27\\\x27\x27", s); return "\x27" s "\x27" }
    function add(table, key, word) {
      if ((table, key) in entries) { entries[table, key] = entries[table, key] " " word; return }
      keys[table, ++size[table]] = key
      entries[table, key] = word
    }
    function emit(table,   i, key) {
      for (i = 1; i <= size[table]; i++) {
        key = keys[table, i]; print "  [" quote(key) "]=" quote(entries[table, key])
      }
    }
    $1 == "command" && $2 ~ / / { parent = $2; sub(/ [^ ]+$/, "", parent); word = $2; sub(/.* /, "", word)
                                  add("commands", parent, word) }
    $1 == "option" { k = split($3, names, ",")
                     for (i = 1; i <= k; i++) {
                       add("options", $2, names[i])
                       if ($4 != "") add("valued", $2 " " names[i], 1) } }
    END {
      while ((getline line < template) > 0) {
        if (line == "@VELKOR_COMPLETION_COMMANDS@") emit("commands")
        else if (line == "@VELKOR_COMPLETION_OPTIONS@") emit("options")
        else if (line == "@VELKOR_COMPLETION_VALUED@") emit("valued")
        else print line
      }
    }' "$work/commands.tsv" >"$work/velkor.bash"
  mv "$work/velkor.bash" "$out/velkor.bash"
fi
rm -rf "$work"
if [ -n "$wine_prefix" ]; then
  WINEPREFIX=$wine_prefix timeout 30 wineserver -w || true
fi
