#!/usr/bin/env bash
# Writes the COMMANDS section of circuiteer-cli's man page, a help2man include, from the
# program's own help: for every command its `--help` (what it does, its usage, its arguments
# and options), and for a command made of commands (records, season) each of theirs.
# help2man lays out the top-level --help itself; CLI11's nested --help-all would come out of it
# as run-together paragraphs, so the commands are laid out here.
# Usage: cli-commands.sh PROGRAM OUTPUT
set -euo pipefail
program=$1
output=$2

# The commands a help text lists under "Subcommands:".
commands_in() { awk '/^Subcommands:$/ { on = 1; next } on && /^$/ { exit } on && NF { print $1 }'; }

# describe WORD...: the entry of the command WORD... (e.g. "season install"), then its own
# commands' entries.
describe() {
  local help
  help=$("$program" "$@" --help)
  echo ".SS \"$*\""
  # Line 1 says what the command does, line 2 is its usage; then Positionals:, Options:,
  # Subcommands: with one item a line ("SPEC  DESCRIPTION", the description on the next lines
  # when it is long) and the footer.
  awk -v command="$*" '
    # Text as roff wants it: "\" and "-" escaped, a line starting with "." or "'"'"'" kept from
    # being read as a request.
    function esc(s) { gsub(/\\/, "\\e", s); gsub(/-/, "\\-", s); return s }
    function text(s) { s = esc(s); if (s ~ /^[.'"'"']/) s = "\\&" s; return s }
    NR == 1 { print text($0); next }
    NR == 2 {
      sub(/^Usage: /, "")
      words = "circuiteer-cli " command
      if (index($0, words) == 1) $0 = "\\fB" esc(words) "\\fR" esc(substr($0, length(words) + 1))
      else $0 = esc($0)
      print ".PP"; print "Usage: " $0; next
    }
    /^Positionals:$/ || /^Options:$/ { part = $0; next }
    /^[^ ]/ || /^$/ { part = ""; next }
    part == "" { next }
    /^  [^ ]/ {
      line = substr($0, 3)
      spec = line; about = ""
      if (match(line, /  +/)) { spec = substr(line, 1, RSTART - 1); about = substr(line, RSTART + RLENGTH) }
      # The help options are the same for every command: the top-level OPTIONS has them.
      skip = (spec == "-h,--help" || spec == "--help-all")
      if (skip) next
      name = spec; sub(/ .*/, "", name)
      print ".TP"; print "\\fB" esc(name) "\\fR" esc(substr(spec, length(name) + 1))
      if (about != "") print text(about)
      next
    }
    !skip { sub(/^ +/, ""); print text($0) }
  ' <<<"$help"
  local sub
  for sub in $(commands_in <<<"$help"); do
    describe "$@" "$sub"
  done
}

{
  echo "[COMMANDS]"
  echo "Every command takes \\fB\\-\\-game\\fR DIR and \\fB\\-\\-yes\\fR before or after it."
  for command in $("$program" --help | commands_in); do
    describe "$command"
  done
} >"$output.new"
mv "$output.new" "$output"
