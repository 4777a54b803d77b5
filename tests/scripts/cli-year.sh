#!/usr/bin/env bash
# The season year from the command line: printed, written (GP2.EXE backed up first), a dry run
# that writes nothing, usage errors for what is no year, refusals of what GP2.EXE cannot take.
# Usage: cli-year.sh CLI
set -uo pipefail
CLI=$1
. "$(dirname "$0")/season-lib.sh"
work=$(mktemp -d); trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export CIRCUITEER_CONFIG_DIR=$work/no-config   # an empty one: no config.ini of the developer's is read
mkdir -p "$CIRCUITEER_CONFIG_DIR"
. "$(dirname "$0")/check-lib.sh"
year_offset=5661879 # the sandbox's build
held() { dd if="$1/GP2.EXE" bs=1 skip=$year_offset count=4 status=none; }

game="$work/game"
"$CLI" sandbox "$game" >/dev/null
cp "$game/GP2.EXE" "$work/original.exe"

out=$("$CLI" --game "$game" year 2>"$work/err"); rc=$?
check "year prints the year" test "$out" = "1994"
check "... and nothing else" test ! -s "$work/err"
check "... with exit 0" test $rc -eq 0

out=$("$CLI" --game "$game" year 1996 --dry-run 2>&1); rc=$?
check "dry run exits 0" test $rc -eq 0
check "dry run says what would change" contains "$out" "GP2.EXE: year 1994 -> 1996"
check "dry run writes nothing" cmp -s "$game/GP2.EXE" "$work/original.exe"
check "dry run makes no backup" test ! -e "$game/CIRCBACK"

# Usage errors: nothing is opened, nothing written.
for bad in 19x6 1899 2101 199 19960 ""; do
  out=$("$CLI" --game "$game" year "$bad" 2>&1); rc=$?
  check "year '$bad' is a usage error" test $rc -eq 2
  check "... saying what a year is" contains "$out" "four digits from 1900 to 2100"
done
check "usage errors write nothing" cmp -s "$game/GP2.EXE" "$work/original.exe"

out=$("$CLI" --game "$game" year 1996 2>&1); rc=$?
check "year 1996 exits 0" test $rc -eq 0
check "year 1996 reports" test "$out" = "Data exported successfully"
check "year 1996 writes the four digits" test "$(held "$game")" = "1996"
# cmp -l counts bytes from 1: every difference lies among the year's four.
outside=$(cmp -l "$game/GP2.EXE" "$work/original.exe" | awk -v a=$year_offset '$1 <= a || $1 > a + 4' | wc -l)
check "... and nothing else" test "$outside" -eq 0
check "the untouched GP2.EXE is backed up" cmp -s "$game/CIRCBACK/GP2.EXE" "$work/original.exe"
check "year prints the new year" test "$("$CLI" --game "$game" year 2>/dev/null)" = "1996"
"$CLI" --game "$game" restore --yes >/dev/null 2>&1
check "restore puts the year back" test "$(held "$game")" = "1994"

# Bytes that are no digits are shown, and no year is written over them.
patch_bytes "$game/GP2.EXE" $year_offset 41 00 20 34
cp "$game/GP2.EXE" "$work/damaged.exe"
out=$("$CLI" --game "$game" year 2>&1); rc=$?
check "year shows bytes that are no digits" contains "$out" "A<00> 4"
check "... with exit 1" test $rc -eq 1
out=$("$CLI" --game "$game" year 2000 2>&1); rc=$?
check "no year is written over them" test $rc -eq 1
check "... saying why" contains "$out" "GP2.EXE holds no season year at offset $year_offset"
check "... and writing nothing" cmp -s "$game/GP2.EXE" "$work/damaged.exe"
cp "$work/original.exe" "$game/GP2.EXE"

# A read-only GP2.EXE is read, not written.
chmod a-w "$game/GP2.EXE"
out=$("$CLI" --game "$game" year 2>/dev/null); rc=$?
check "a read-only GP2.EXE is read" test "$out" = "1994" -a $rc -eq 0
out=$("$CLI" --game "$game" year 2000 2>&1); rc=$?
check "a read-only GP2.EXE is not written" test $rc -eq 1
check "... saying why" contains "$out" "(the file is read-only)"
check "... and stays as it was" cmp -s "$game/GP2.EXE" "$work/original.exe"
chmod u+w "$game/GP2.EXE"

# An unknown build (one byte longer) and a missing GP2.EXE.
truncate -s +1 "$game/GP2.EXE"
for args in "year" "year 2000" "year 2000 --dry-run"; do
  out=$("$CLI" --game "$game" $args 2>&1); rc=$?
  check "unknown build: $args exits 1" test $rc -eq 1
  check "... saying why" contains "$out" "GP2.EXE (5707882 bytes) is not a version Circuiteer knows"
done
rm "$game/GP2.EXE"
out=$("$CLI" --game "$game" year 2000 2>&1); rc=$?
check "missing GP2.EXE exits 1" test $rc -eq 1
check "... GP2.EXE not found!" contains "$out" "GP2.EXE not found!"
check "... and nothing is made" test ! -e "$game/GP2.EXE"

out=$("$CLI" year --help 2>&1); rc=$?
check "year --help exits 0" test $rc -eq 0
check "year --help names YYYY and its range" contains "$out" "YYYY"
check "... and --dry-run" contains "$out" "--dry-run"

echo "$fails failed"
[ "$fails" -eq 0 ]
