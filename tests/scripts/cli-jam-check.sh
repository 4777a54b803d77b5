#!/usr/bin/env bash
# The JAM check from the command line: the window's lines, one per line; exit 0 when every JAM
# is there, 1 when one is missing or the check cannot run (said on stderr), 2 for wrong usage.
# Names that lead outside the game folder are never looked for there.
# Usage: cli-jam-check.sh CLI
set -uo pipefail
CLI=$1
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
export CIRCUITEER_CONFIG_DIR=$work/no-config   # an empty one: no config.ini of the developer's is read
mkdir -p "$CIRCUITEER_CONFIG_DIR"
. "$(dirname "$0")/check-lib.sh"
line() { sed -n "$2p" <<<"$1"; } # line TEXT N

game="$work/game"
"$CLI" sandbox "$game" >/dev/null

out=$("$CLI" --game "$game" jam-check "$game/circuits/f1ct01.dat" 2>"$work/err"); rc=$?
check "all JAMs there: exit 0" test $rc -eq 0
check "... nothing on stderr" test ! -s "$work/err"
check "... heading" test "$(line "$out" 1)" = "JAM Check passed"
check "... empty line" test -z "$(line "$out" 2)"
check "... where it looks" test "$(line "$out" 3)" = "Looking for the JAMs in $game/ ..."
check "... a single space" test "$(line "$out" 4)" = " "
check "... the first name" grep -q '^1 - gamejams\\.*\.jam OK$' <<<"$(line "$out" 5)"
check "... one line per name" test "$(wc -l <<<"$out")" -eq 8

# A track file named relative to the current folder.
out=$(cd "$game/circuits" && "$CLI" --game "$game" jam-check f1ct02.dat 2>&1); rc=$?
check "a relative FILE: exit 0" test $rc -eq 0
check "... passed" test "$(line "$out" 1)" = "JAM Check passed"

rm "$game/gamejams/pitcrew.jam"
out=$("$CLI" --game "$game" jam-check "$game/circuits/f1ct01.dat" 2>"$work/err"); rc=$?
check "a missing JAM: exit 1" test $rc -eq 1
check "... failed" test "$(line "$out" 1)" = "JAM Check failed!"
check "... the missing one named" test "$(line "$out" 8)" = '!! 4 - gamejams\pitcrew.jam NOT FOUND!'
mkdir "$game/gamejams/pitcrew.jam"
out=$("$CLI" --game "$game" jam-check "$game/circuits/f1ct01.dat" 2>/dev/null); rc=$?
check "a folder named like the JAM is not it" test $rc -eq 1 -a "$(line "$out" 8)" = '!! 4 - gamejams\pitcrew.jam NOT FOUND!'
rmdir "$game/gamejams/pitcrew.jam"

# Names leading outside the game folder are reported, not looked for.
echo "JAM" >"$work/outside.jam"
mkdir -p "$work/away"; echo "JAM" >"$work/away/x.jam"; ln -s "$work/away" "$game/linked"
{ head -c 5000 /dev/zero | tr '\0' '\357'; printf '\0\0\0\0\0\0\0\0\0\0\0\0\x21\x12\0\0\x04\0'
  printf '..\\outside.jam\0%s\0linked\\x.jam\0gamejams\\monaco.jam\0WXYZ' "$work/outside.jam"; } >"$work/bad.dat"
out=$("$CLI" --game "$game" jam-check "$work/bad.dat" 2>/dev/null); rc=$?
check "names leading outside: exit 1" test $rc -eq 1
check "... '..' not looked for" test "$(line "$out" 5)" = '!! 1 - ..\outside.jam NOT FOUND! (not looked for: the name leads outside the game folder)'
check "... an absolute name not looked for" contains "$(line "$out" 6)" "!! 2 - $work/outside.jam NOT FOUND! (not looked for"
check "... a folder linked out not looked into" contains "$(line "$out" 7)" '!! 3 - linked\x.jam NOT FOUND! (not looked for'
check "... a plain missing name" test "$(line "$out" 8)" = '!! 4 - gamejams\monaco.jam NOT FOUND!'

# What stops the check: said on stderr, exit 1, nothing on stdout.
printf 'no zero byte here at all' >"$work/nolist.dat"
printf 'ab' >"$work/short.dat"
truncate -s 100G "$work/huge.dat" # sparse; zero bytes at its end would read as an empty list
for args in "$game/circuits/nothere.dat|Track file not found: $game/circuits/nothere.dat" \
            "$work/nolist.dat|holds no JAM list" "$work/short.dat|holds no JAM list" \
            "$work/huge.dat|$work/huge.dat is too large for a track file"; do
  file=${args%%|*}; says=${args#*|}
  out=$("$CLI" --game "$game" jam-check "$file" 2>"$work/err"); rc=$?
  check "$(basename "$file"): exit 1" test $rc -eq 1
  check "... saying why" contains "$(cat "$work/err")" "$says"
  check "... no lines" test -z "$out"
done
out=$("$CLI" --game "$work/nogame" jam-check "$game/circuits/f1ct01.dat" 2>&1); rc=$?
check "a game folder that does not exist: exit 1" test $rc -eq 1
check "... saying so" contains "$out" "does not exist"

out=$("$CLI" --game "$game" jam-check 2>&1); rc=$?
check "no FILE is a usage error" test $rc -eq 2
out=$("$CLI" --game "$game" jam-check "" 2>&1); rc=$?
check "an empty FILE is a usage error" test $rc -eq 2
out=$("$CLI" jam-check --help 2>&1); rc=$?
check "jam-check --help exits 0 naming FILE" test $rc -eq 0 -a -n "$(grep -F FILE <<<"$out")"

echo "$fails failed"
[ "$fails" -eq 0 ]
