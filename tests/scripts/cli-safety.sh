#!/usr/bin/env bash
# The command line's writing commands as a script uses them: dry runs, restore, sizes that
# are no game file, a game folder whose name holds a backslash.
# Usage: cli-safety.sh CLI
set -uo pipefail
CLI=$1
. "$(dirname "$0")/season-lib.sh"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
export CIRCUITEER_CONFIG_DIR=$work/no-config   # an empty one: no config.ini of the developer's is read
mkdir -p "$CIRCUITEER_CONFIG_DIR"
. "$(dirname "$0")/check-lib.sh"

game="$work/game"
"$CLI" sandbox "$game" >/dev/null
make_seasons "$game" "$work"
digest "$game" >"$work/original"

# show: a saved season as the files hold it; a companion is no TrackSet.
out=$("$CLI" show "$work/a" --json 2>/dev/null); rc=$?
check "show --json exits 0" test $rc -eq 0
check "show --json is JSON alone" test "${out:0:1}" = "{"
check "show shows the saved country copy GB" contains "$out" '"CountryCopy": "GB"'
check "show names slot 16" contains "$out" '"Slot": 16'
circuit1=$(dd if="$work/a.set" bs=1 skip=257 count=10 status=none)
check "show agrees with the file's bytes" contains "$out" "\"Circuit\": \"$circuit1\""
"$CLI" show "$work/a.snf" >/dev/null 2>&1; rc=$?
check "show of a .snf is refused" test $rc -eq 1

# export --dry-run: the checks and the plan, nothing written (no backup folder either).
out=$("$CLI" --game "$game" export "$work/b" --dry-run 2>&1); rc=$?
check "dry run exits 0" test $rc -eq 0
check "dry run names the changed slot names" contains "$out" "Slot 1 Circuit: Interlagos -> Rio"
check "dry run names slot 13" contains "$out" "Slot 13 Circuit: "
check "dry run lists GP2.EXE" contains "$out" "  GP2.EXE"
check "dry run writes nothing" cmp -s <(digest "$game") "$work/original"
check "dry run makes no backup" test ! -e "$game/CIRCBACK"

# A refused export writes nothing and says every problem.
cp "$game/f1gstate.sav" "$work/original-sav"
truncate -s 6000 "$game/f1gstate.sav"
out=$("$CLI" --game "$game" export "$work/b" 2>&1); rc=$?
check "refused export exits 1" test $rc -eq 1
check "refusal names the state file" contains "$out" "F1GSTATE.SAV is 6000 bytes long"
check "refusal says nothing was written" contains "$out" "Nothing was written."
cp "$work/original-sav" "$game/f1gstate.sav"

# restore: asks, --yes answers, and the game is as it was.
"$CLI" --game "$game" export "$work/b" >/dev/null
check "export changed the game" bash -c '! cmp -s <(cd "$1" && find . -path ./CIRCBACK -prune -o -type f -print | LC_ALL=C sort | xargs md5sum) "$2"' _ "$game" "$work/original"
exported=$(digest "$game")
out=$("$CLI" --game "$game" restore 2>&1 </dev/null); rc=$?
check "restore without --yes exits 1" test $rc -eq 1
check "restore without --yes asks" contains "$out" "Not confirmed"
check "... says there is no terminal to answer on" contains "$out" "no terminal"
check "... and to use --yes" contains "$out" "Run again with --yes"
check "... and changes nothing" test "$(digest "$game")" = "$exported"
# On a terminal the question is asked, naming how many files and where, and the answer decides.
on_terminal() { script -qec "$(printf '%q ' "$CLI" --game "$game" restore)" /dev/null; }
out=$(echo n | on_terminal 2>&1); rc=$?
check "restore answered n on a terminal exits 1" test $rc -eq 1
check "... after asking how many files where" grep -qE "Restore [0-9]+ files in $(realpath "$game")\? \[y/N\]" <<<"$out"
check "... listing GP2.EXE before the question" contains "$out" "  GP2.EXE"
check "... and changes nothing" test "$(digest "$game")" = "$exported"
out=$("$CLI" --game "$game" restore --dry-run 2>&1); rc=$?
check "restore --dry-run lists GP2.EXE" contains "$out" "  GP2.EXE"
out=$(echo y | on_terminal 2>&1); rc=$?
check "restore answered y on a terminal exits 0" test $rc -eq 0
check "... reports" contains "$out" "game files restored from"
check "... and puts the game back" cmp -s <(digest "$game") "$work/original"
"$CLI" --game "$game" export "$work/b" >/dev/null
out=$("$CLI" --game "$game" restore --yes 2>&1); rc=$?
check "restore --yes exits 0" test $rc -eq 0
check "restore reports" contains "$out" "game files restored from"
check "restore puts the game back" cmp -s <(digest "$game") "$work/original"

# settings set --dry-run writes nothing; --json stays JSON only.
before=$(digest "$game")
out=$("$CLI" --game "$game" settings set QuickRaceLength=55 --dry-run 2>&1); rc=$?
check "settings dry run shows the change" contains "$out" "QuickRaceLength: 30 -> 55"
check "settings dry run writes nothing" test "$(digest "$game")" = "$before"
"$CLI" --game "$game" settings set QuickRaceLength=55 --json >"$work/json" 2>/dev/null
check "settings --json prints JSON alone" test "$(head -c 1 "$work/json")" = "{"

# checksum --fix of a game file is a change of the game: backed up first, restorable.
printf '\x01' | dd of="$game/circuits/f1ct02.dat" bs=1 seek=100 conv=notrunc status=none
cp "$game/circuits/f1ct02.dat" "$work/damaged"
out=$("$CLI" --game "$game" checksum "$game/circuits/f1ct02.dat" --fix 2>&1); rc=$?
check "checksum --fix fixes" contains "$out" "fixed"
check "checksum --fix of a game file backs it up" cmp -s "$game/CIRCBACK/circuits/f1ct02.dat" "$work/damaged"

# Sizes: checksum streams any file; --size must be a size a file can have.
truncate -s 300M "$work/huge.dat"
out=$("$CLI" checksum "$work/huge.dat" 2>&1); rc=$?
check "checksum of a 300 MB file" contains "$out" "computed 0000 0000  OK"
"$CLI" sandbox "$work/b2" --size -1 >/dev/null 2>&1; rc=$?
check "sandbox --size -1 is a usage error" test $rc -eq 2
truncate -s 100G "$game/GP2.EXE"
out=$("$CLI" --game "$game" export "$work/b" 2>&1); rc=$?
check "a 100 GB GP2.EXE is refused" contains "$out" "GP2.EXE (107374182400 bytes) is not a version"
check "... with exit 1" test $rc -eq 1

# A backslash in the folder's name is a character of that name.
"$CLI" sandbox "$work/my\\game" >/dev/null
check "sandbox keeps my\\game whole" test -f "$work/my\\game/circuits/f1ct01.dat" -a ! -e "$work/my"
out=$("$CLI" --game "$work/my\\game" export "$work/b" 2>&1); rc=$?
check "export into my\\game" test $rc -eq 0
check "... and nothing beside it" test ! -e "$work/my"

echo "$fails failed"
[ "$fails" -eq 0 ]
