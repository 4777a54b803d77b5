#!/usr/bin/env bash
# The records command as a script uses it: show (and --json), save, load, reset, dry runs,
# usage errors and refusals.
# Usage: cli-records.sh CLI
set -uo pipefail
CLI=$1
. "$(dirname "$0")/season-lib.sh"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
export CIRCUITEER_CONFIG_DIR=$work/no-config   # an empty one: no config.ini of the developer's is read
mkdir -p "$CIRCUITEER_CONFIG_DIR"
. "$(dirname "$0")/check-lib.sh"
json() { jq -e "$1" "$2" >/dev/null; } # json FILTER FILE: the filter holds for the document
# checkwords FILE: OK when the stored check words match the computed ones.
checkwords() { "$CLI" checksum "$1" 2>/dev/null | grep -q ' OK$'; }

game="$work/game"
"$CLI" sandbox "$game" >/dev/null
sav="$game/f1gstate.sav"
cp "$sav" "$work/original.sav"

# Help and usage errors (exit 2, saying what is wrong).
out=$("$CLI" records --help 2>&1); rc=$?
check "records --help exits 0" test $rc -eq 0
check "records --help lists the actions" contains "$out" "reset"
out=$("$CLI" --game "$game" records 2>&1); rc=$?
check "records without an action is a usage error" test $rc -eq 2
check "... naming the actions" contains "$out" "save FILE.REC | load FILE.REC | reset TIME DATE"
"$CLI" --game "$game" records bogus >/dev/null 2>&1; rc=$?
check "an unknown action is a usage error" test $rc -eq 2
"$CLI" --game "$game" records save >/dev/null 2>&1; rc=$?
check "save without FILE is a usage error" test $rc -eq 2
out=$("$CLI" --game "$game" records reset 3:00.000 2>&1); rc=$?
check "reset without DATE is a usage error" test $rc -eq 2
out=$("$CLI" --game "$game" records reset 3:0x.000 01-01-99 2>&1); rc=$?
check "reset with a wrong TIME is a usage error" test $rc -eq 2
check "... saying what a time looks like" contains "$out" "M:SS.mmm"
out=$("$CLI" --game "$game" records reset 10:00.000 01-01-99 2>&1); rc=$?
check "reset with two minute digits is a usage error" test $rc -eq 2
out=$("$CLI" --game "$game" records reset 3:00.000 00-01-78 2>&1); rc=$?
check "reset to day -1 is a usage error" test $rc -eq 2
check "... saying why" contains "$out" "31 December 1977"
check "usage errors write nothing" cmp -s "$sav" "$work/original.sav"

# Times and dates that do not exist: each a usage error naming the argument and saying why,
# and nothing written (with --yes, so nothing but the value can stop the reset).
while IFS='|' read -r time date arg why; do
  out=$("$CLI" --game "$game" records reset "$time" "$date" --yes 2>&1); rc=$?
  check "reset $time $date is a usage error" test $rc -eq 2
  check "... naming $arg and why" contains "$out" "$why"
done <<'EOF2'
9:99.999|01-01-99|TIME|TIME: '9:99.999' is no lap time: a lap time's seconds are below 60, not 99
0:60.000|01-01-99|TIME|not 60
3:00.000|32-13-99|DATE|DATE: '32-13-99' is no day: there is no month 13
3:00.000|15-00-99|DATE|there is no month 0
3:00.000|32-01-99|DATE|January 1999 has days 1 to 31, no day 32
3:00.000|31-04-99|DATE|April 1999 has days 1 to 30, no day 31
3:00.000|29-02-99|DATE|February 1999 has days 1 to 28, no day 29
3:00.000|00-01-99|DATE|no day 0
EOF2
check "refused values write nothing" cmp -s "$sav" "$work/original.sav"
check "... and make no backup" test ! -e "$game/CIRCBACK"
# Leap days that exist are taken (a dry run: nothing written).
for date in 29-02-96 29-02-00; do
  "$CLI" --game "$game" records reset 9:59.999 "$date" --dry-run >/dev/null 2>&1; rc=$?
  check "reset to $date is taken" test $rc -eq 0
done

# reset changes all 32 records, so it asks: without --yes and without a terminal it refuses,
# saying to pass --yes; on a terminal the answer decides.
out=$("$CLI" --game "$game" records reset 3:00.000 01-01-99 2>&1 </dev/null); rc=$?
check "reset without --yes and without a terminal exits 1" test $rc -eq 1
check "... saying to pass --yes" contains "$out" "pass --yes"
check "... and writes nothing" cmp -s "$sav" "$work/original.sav"
out=$(echo n | script -qec "$(printf '%q ' "$CLI" --game "$game" records reset 3:00.000 01-01-99)" /dev/null 2>&1); rc=$?
check "reset answered n on a terminal asks" contains "$out" "Are you sure you want to reset all records? [y/N]"
check "... exits 1" test $rc -eq 1
check "... and writes nothing" cmp -s "$sav" "$work/original.sav"

# show: a table, or JSON alone on stdout with the messages on stderr.
out=$("$CLI" --game "$game" records show 2>&1); rc=$?
check "show exits 0" test $rc -eq 0
check "show names the file read" contains "$out" "$sav"
check "show prints slot 1's qualifying record" contains "$out" "M.Schumacher"
"$CLI" --game "$game" records show --json >"$work/json" 2>"$work/err"; rc=$?
check "show --json exits 0" test $rc -eq 0
check "show --json prints JSON alone" json '.Records | length == 16' "$work/json"
check "show --json carries the fields" json '.Records[0].Slot == 1 and .Records[0].Qual.Driver == "M.Schumacher" and (.Records[0].Race.TimeValue | type) == "number"' "$work/json"
check "show --json names the file read" json ".File == \"$sav\"" "$work/json"
check "show --json says nothing of an import" bash -c '! grep -qi "imported" "$1"' _ "$work/err"
out=$("$CLI" --game "$game" records show 2>&1)
check "show prints no \"imported\" line" bash -c '! grep -qi "imported" <<<"$1"' _ "$out"
check "... but heads the table with the file read" test "$(head -n 1 <<<"$out")" = "Lap records in $sav"

# save: a 2852-byte records file with valid check words; ".REC" added to a bare name.
out=$("$CLI" --game "$game" records save "$work/league" 2>&1); rc=$?
check "save exits 0" test $rc -eq 0
check "save names the file" contains "$out" "$work/league.REC"
check "save writes 2852 bytes" test "$(stat -c %s "$work/league.REC")" -eq 2852
check "the records file has valid check words" checkwords "$work/league.REC"
check "save leaves the game alone" cmp -s "$sav" "$work/original.sav"

# reset --dry-run: the changes named, nothing written, no backup.
before=$(digest "$game")
out=$("$CLI" --game "$game" records reset 3:00.000 01-01-99 --dry-run 2>&1); rc=$?
check "reset --dry-run exits 0" test $rc -eq 0
check "reset --dry-run names a change" contains "$out" "Slot 16 Race time: "
check "reset --dry-run writes nothing" test "$(digest "$game")" = "$before"
check "reset --dry-run makes no backup" test ! -e "$game/CIRCBACK"

# reset: every time and date, valid check words, a backup of the untouched file. On a
# terminal "y" answers the question.
out=$(echo y | script -qec "$(printf '%q ' "$CLI" --game "$game" records reset 3:00.000 01-01-99)" /dev/null 2>&1); rc=$?
check "reset answered y on a terminal exits 0" test $rc -eq 0
check "reset reports the export" contains "$out" "Records exported successfully"
"$CLI" --game "$game" records show --json >"$work/json" 2>/dev/null
check "reset set every time and date" json '[.Records[] | .Qual, .Race | select(.TimeValue == 180000 and .Date == 7670)] | length == 32' "$work/json"
check "reset kept the names" json '.Records[0].Qual.Driver == "M.Schumacher"' "$work/json"
check "f1gstate.sav has valid check words after reset" checkwords "$sav"
check "the untouched f1gstate.sav is backed up" cmp -s "$game/CIRCBACK/f1gstate.sav" "$work/original.sav"

# load --dry-run writes nothing; load puts the saved records back exactly.
before=$(digest "$game")
out=$("$CLI" --game "$game" records load "$work/league.REC" --dry-run 2>&1); rc=$?
check "load --dry-run exits 0" test $rc -eq 0
check "load --dry-run lists f1gstate.sav" contains "$out" "  f1gstate.sav"
check "load --dry-run writes nothing" test "$(digest "$game")" = "$before"
out=$("$CLI" --game "$game" records load "$work/league.REC" 2>&1); rc=$?
check "load exits 0" test $rc -eq 0
check "load names the records file" contains "$out" "Records loaded successfully"
check "load brings back the saved records byte for byte" cmp -s "$sav" "$work/original.sav"

# Refusals exit 1 and change nothing.
head -c 1439 "$work/league.REC" >"$work/short.REC"
before=$(digest "$game")
out=$("$CLI" --game "$game" records load "$work/short.REC" 2>&1); rc=$?
check "a records file of 1439 bytes is refused with exit 1" test $rc -eq 1
check "... naming the file" contains "$out" "$work/short.REC is not a records file"
"$CLI" --game "$game" records load "$work/none.REC" >/dev/null 2>&1; rc=$?
check "a missing records file exits 1" test $rc -eq 1
check "refused loads write nothing" test "$(digest "$game")" = "$before"
mv "$sav" "$work/moved.sav"
out=$("$CLI" --game "$game" records show --json 2>"$work/err" >"$work/json"); rc=$?
check "show without f1gstate.sav exits 1" test $rc -eq 1
check "... saying so on stderr" grep -q "F1GSTATE.SAV not found!" "$work/err"
check "... and printing nothing on stdout" test ! -s "$work/json"
out=$("$CLI" --game "$game" records reset 3:00.000 01-01-99 --yes 2>&1); rc=$?
check "reset without f1gstate.sav exits 1" test $rc -eq 1
mv "$work/moved.sav" "$sav"

echo "$fails failed"
[ "$fails" -eq 0 ]
