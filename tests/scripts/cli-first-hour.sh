#!/usr/bin/env bash
# The command line as a newcomer meets it in the first hour: the version, a mistyped command,
# no game directory yet, the texts that point at options, JSON for scripts, settings within
# their ranges, the sandbox sizes, empty and missing TrackSets, a folder with a non-ASCII name.
# Usage: cli-first-hour.sh CLI VERSION
set -uo pipefail
CLI=$1
VERSION=$2
. "$(dirname "$0")/season-lib.sh"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/check-lib.sh"
lacks() { ! grep -qF -- "$2" <<<"$1"; }
# is_json FILE: the file holds one JSON document and nothing else.
is_json() {
  if command -v jq >/dev/null; then jq -e . "$1" >/dev/null 2>&1
  else python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$1" 2>/dev/null; fi
}
# json_get FILE KEY: a top-level value of a JSON document, as text.
json_get() {
  if command -v jq >/dev/null; then jq -r --arg k "$2" '.[$k] | if type == "array" then map(tostring) | join(",") else tostring end' "$1"
  else python3 -c 'import json,sys; v=json.load(open(sys.argv[1]))[sys.argv[2]]; print(",".join(map(str,v)) if isinstance(v,list) else v)' "$1" "$2"; fi
}
# config_ini FILE GAMEDIR: a config.ini as the desktop program writes it.
config_ini() {
  printf 'Circuiteer configuration\r\n%s\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n' "$2" >"$1"
}

# Every run reads config.ini from a folder of this test's own, never the developer's.
export CIRCUITEER_CONFIG_DIR="$work/config"
mkdir "$CIRCUITEER_CONFIG_DIR"
game="$work/game"
"$CLI" sandbox "$game" >/dev/null

# The version, from the project.
out=$("$CLI" --version 2>&1); rc=$?
check "--version prints the version" test "$out" = "circuiteer-cli $VERSION"
check "... with exit 0" test $rc -eq 0

# A mistyped command is named, with the commands there are.
err=$("$CLI" --game "$game" detcet 2>&1 >/dev/null); rc=$?
check "an unknown command is a usage error" test $rc -eq 2
check "... naming the word" contains "$err" "'detcet' is not a command"
for command in sandbox detect checksum import export check settings show info jam-check setup pit restore year records edit; do
  check "... listing the command $command" contains "$err" " $command"
done
err=$("$CLI" 2>&1 >/dev/null); rc=$?
check "no command at all is a usage error" test $rc -eq 2 -a -n "$err"

# No game directory: neither --game nor a config.ini, or a config.ini with an empty GameDir.
for cmd in detect settings "import $work/none"; do
  out=$("$CLI" $cmd 2>"$work/err"); rc=$?
  check "$cmd without config.ini exits 1" test $rc -eq 1
  check "... and says to pass --game DIR" grep -qF -- "pass --game DIR" "$work/err"
  check "... on stderr alone" test -z "$out"
done
check "no config.ini is written by a command" test ! -e "$CIRCUITEER_CONFIG_DIR/config.ini"
config_ini "$CIRCUITEER_CONFIG_DIR/config.ini" ""
out=$("$CLI" detect --json 2>"$work/err"); rc=$?
check "an empty GameDir exits 1" test $rc -eq 1
check "... and says so with --game DIR" grep -qF -- "GameDir of $CIRCUITEER_CONFIG_DIR/config.ini is empty; pass --game DIR" "$work/err"
check "... printing no JSON" test -z "$out"
config_ini "$CIRCUITEER_CONFIG_DIR/config.ini" "$game"
"$CLI" detect >"$work/out" 2>&1; rc=$?
check "the GameDir of config.ini is used without --game" test $rc -eq 0
check "... and names the game" grep -qF "$game/GP2.EXE" "$work/out"
check "--game may follow the command" "$CLI" detect --game "$game" --json >/dev/null 2>&1
rm "$CIRCUITEER_CONFIG_DIR/config.ini"

# Texts of the desktop program that point at its Browse button point at --game instead.
"$CLI" sandbox "$work/odd" >/dev/null
truncate -s 5000000 "$work/odd/GP2.EXE"
err=$("$CLI" --game "$work/odd" import "$work/odd-set" 2>&1 >/dev/null); rc=$?
check "an unknown build says to pick a known GP2.EXE with --game" contains "$err" "Nothing was read or written. Use --game DIR to pick a known GP2.EXE."
check "... and never of Browse" lacks "$err" "Browse"
check "... nor of a tab" lacks "$err" "General Settings"
check "... with exit 1" test $rc -eq 1

# --json: stdout holds the JSON document alone; the messages go to stderr.
"$CLI" --game "$game" detect --json >"$work/json" 2>"$work/err"; rc=$?
check "detect --json is JSON alone" is_json "$work/json"
check "... exit 0, no messages" test $rc -eq 0 -a ! -s "$work/err"
"$CLI" --game "$work/odd" detect --json >"$work/json" 2>"$work/err"; rc=$?
check "detect --json of an unknown build is JSON alone" is_json "$work/json"
check "... its complaint on stderr, exit 1" test $rc -eq 1 -a -s "$work/err"
check "... giving the reason in the JSON, and no offsets or track files" python3 -c '
import json, sys
d = json.load(open(sys.argv[1]))
ok = d["Recognised"] is False and "is 5000000 bytes long" in d["Reason"] and "5707881" in d["Reason"]
sys.exit(0 if ok and not any(k.endswith("Offset") or k == "TrackFiles" for k in d) else 1)' "$work/json"
"$CLI" --game "$work/odd" detect >"$work/out" 2>/dev/null; rc=$?
"$CLI" --game "$work/odd" detect >"$work/both" 2>&1
check "detect of an unknown build exits 1" test $rc -eq 1
check "... saying why first" grep -qF "$work/odd/GP2.EXE is 5000000 bytes long: no GP2.EXE Circuiteer knows" <(head -n 1 "$work/both")
check "... then the file and its size" grep -qF "Size             5000000 (unknown build)" "$work/out"
check "... and printing no table of zero offsets" bash -c '! grep -qE "Offset|Track files" "$1"' _ "$work/out"
"$CLI" --game "$game" settings --json >"$work/json" 2>"$work/err"
check "settings --json is JSON alone" is_json "$work/json"
"$CLI" --game "$game" settings set MultiplayerTurns=5 --json >"$work/json" 2>"$work/err"; rc=$?
check "settings set --json is JSON alone" is_json "$work/json"
check "... its report on stderr" grep -qF "File Patched Successfully!" "$work/err"
check "... and the new value in the JSON" test "$(json_get "$work/json" MultiplayerTurns)" = 5

# settings set keeps to the ranges of the Game Settings dialog; a value outside writes nothing.
before=$(digest "$game")
for bad in MultiplayerTurns=0:1-20 MultiplayerTurns=21:1-20 QuickRaceLength=0:1-100 \
           QuickRaceLength=101:1-100 QuickRaceLength=255:1-100 FuelQual=101:0-100 \
           FuelPrac=-1:0-100 AidMasks=127,126,128,114,66:0-127 ; do
  err=$("$CLI" --game "$game" settings set FuelQual=20 "${bad%:*}" 2>&1 >/dev/null); rc=$?
  check "${bad%:*} is a usage error" test $rc -eq 2
  check "... naming the range ${bad##*:}" contains "$err" "outside ${bad##*:}"
done
err=$("$CLI" --game "$game" settings set QuickRaceLength=150 2>&1); rc=$?
check "the long quick race is no stored setting, and the refusal says so" contains "$err" "not stored in the settings"
check "refused settings write nothing" test "$(digest "$game")" = "$before"
"$CLI" --game "$game" settings set MultiplayerTurns=20 QuickRaceLength=100 FuelQual=100 FuelPrac=0 \
  AidMasks=0,1,64,127,2 >/dev/null 2>&1; rc=$?
"$CLI" --game "$game" settings --json >"$work/json" 2>/dev/null
check "the ends of the ranges are taken" test $rc -eq 0
check "... and read back" test "$(json_get "$work/json" MultiplayerTurns) $(json_get "$work/json" QuickRaceLength) $(json_get "$work/json" FuelQual) $(json_get "$work/json" FuelPrac) $(json_get "$work/json" AidMasks)" = "20 100 100 0 0,1,64,127,2"
check "... with good check words" "$CLI" checksum "$game/f1gstate.sav" >/dev/null

# The sandbox makes the known builds, and only those.
err=$("$CLI" sandbox "$work/s0" --size 5000000 2>&1); rc=$?
check "sandbox --size of no known build is a usage error" test $rc -eq 2
check "... naming the six sizes" contains "$err" "5707881, 5707113, 5705385, 5707369, 5706553, 5702937"
check "... and making nothing" test ! -e "$work/s0"
for size in 5707113 5702937; do
  "$CLI" sandbox "$work/s$size" --size $size >/dev/null
  "$CLI" --game "$work/s$size" detect --json >"$work/json" 2>/dev/null; rc=$?
  check "sandbox --size $size is recognised" test $rc -eq 0 -a "$(json_get "$work/json" Size)" = $size
done

# TrackSet names: an empty one is wrong usage; a missing one is named.
mkdir "$work/here"
err=$(cd "$work/here" && "$CLI" --game "$game" import '' 2>&1); rc=$?
check "import '' is a usage error" test $rc -eq 2
check "... writing nothing" test -z "$(ls -A "$work/here")"
err=$("$CLI" --game "$game" export '' 2>&1); rc=$?
check "export '' is a usage error" test $rc -eq 2
before=$(digest "$game")
err=$("$CLI" --game "$game" export "$work/nosuchset" 2>&1); rc=$?
check "export of a missing TrackSet exits 1" test $rc -eq 1
check "... naming the missing file" contains "$err" ": $work/nosuchset.set"
check "... changing nothing" test "$(digest "$game")" = "$before"

# A folder whose name is UTF-8 keeps that name in JSON, text and messages.
utf="$work/Spielstände é"
"$CLI" sandbox "$utf" >/dev/null
"$CLI" --game "$utf" detect --json >"$work/json" 2>/dev/null
check "detect --json keeps a UTF-8 GameDir" test "$(json_get "$work/json" GameDir)" = "$utf/"
check "... while game text stays as it is" grep -qF '"TrackFile": "circuits\\f1ct01.dat"' "$work/json"
out=$("$CLI" --game "$utf" detect 2>&1)
check "detect names the UTF-8 folder" contains "$out" "$utf/GP2.EXE"
err=$("$CLI" --game "$utf" export "$utf/nosuchset" 2>&1)
check "a missing file in it is named as it is" contains "$err" "$utf/nosuchset.set"

# Every command explains itself.
for cmd in sandbox detect checksum import export settings restore; do
  out=$("$CLI" $cmd --help 2>&1); rc=$?
  check "$cmd --help" test $rc -eq 0
  check "... shows its usage and --game" bash -c 'grep -q "^Usage: circuiteer-cli '"$cmd"'" <<<"$1" && grep -qF -- "--game DIR" <<<"$1"' _ "$out"
done

echo "$fails failed"
[ "$fails" -eq 0 ]
