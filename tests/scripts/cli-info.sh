#!/usr/bin/env bash
# The track selection preview from the command line: known tracks and info blocks, folders of
# *.dat files (not recursive), --verify against damaged check words, --json alone on stdout, a
# thousand files in well under a second, and nothing written.
# Usage: cli-info.sh CLI
set -uo pipefail
CLI=$1
work=$(mktemp -d); trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export CIRCUITEER_CONFIG_DIR=$work/no-config   # an empty one: no config.ini of the developer's is read
mkdir -p "$CIRCUITEER_CONFIG_DIR"
. "$(dirname "$0")/check-lib.sh"
lines_with() { grep -cF -- "$2" <<<"$1"; }

game="$work/game"
"$CLI" sandbox "$game" >/dev/null
tracks=$(dirname "$(find "$game" -iname 'f1ct03.dat' | head -1)")
check "the sandbox has its track files" test -f "$tracks/f1ct03.dat"

out=$("$CLI" info "$tracks/f1ct03.dat" 2>"$work/err"); rc=$?
check "a known track is previewed" contains "$out" "Name: Imola"
check "... with its slot" contains "$out" "Slot: 3"
check "... and its description" contains "$out" "Desc: Original GP2 Track"
check "... exit 0, no messages" test $rc -eq 0 -a ! -s "$work/err"

# A track file with an info block of its own (an author on two lines).
mine="$work/mine"; mkdir "$mine"
cp "$tracks/f1ct01.dat" "$mine/Block.DAT"
printf '#GP2INFO|Name|Le Mans|Country|France|Author|A\r\nB|Laps||LengthMeters|13629|#' |
  dd of="$mine/Block.DAT" conv=notrunc status=none
cp "$mine/Block.DAT" "$work/block.before"
echo "not a track" >"$mine/notes.txt"
mkdir "$mine/sub"; cp "$tracks/f1ct02.dat" "$mine/sub/deeper.dat"
out=$("$CLI" info "$mine" 2>&1); rc=$?
check "a folder means its *.dat files, any case" contains "$out" "Name: Le Mans"
check "... not other files nor subfolders" test "$(lines_with "$out" "Name:")" -eq 1
check "... the author's line break shown as a blank" contains "$out" "Author: A  B"
check "... an empty lap count is no error" test $rc -eq 0
check "reading writes nothing" cmp -s "$mine/Block.DAT" "$work/block.before"

out=$("$CLI" info --verify "$tracks" 2>&1); rc=$?
check "--verify: sixteen OK" test "$(lines_with "$out" " OK")" -eq 16
check "... exit 0" test $rc -eq 0
out=$("$CLI" info --verify "$mine" 2>&1); rc=$?
check "--verify: a block written without new check words is BAD" contains "$out" "BAD"
check "... exit 1" test $rc -eq 1

json=$("$CLI" info --json --verify "$tracks/f1ct03.dat" "$mine" 2>"$work/err"); rc=$?
check "--json is one JSON document" python3 -c 'import json,sys; d=json.load(sys.stdin); assert len(d["Files"]) == 2' <<<"$json"
check "... carrying the fields and the verdicts" python3 -c '
import json,sys; d=json.load(sys.stdin)["Files"]
assert d[1]["Name"] == "Le Mans" and d[1]["Author"] == "A\r\nB" and d[1]["Laps"] == ""
assert d[1]["CheckWords"]["Verdict"] == "BAD" and d[0]["CheckWords"]["Verdict"] == "OK"' <<<"$json"
check "... exit 1 for the BAD words" test $rc -eq 1

chmod a-w "$mine/Block.DAT"
out=$("$CLI" info "$mine/Block.DAT" 2>&1 >/dev/null); rc=$?
check "a read-only file is reported" contains "$out" "File is read-only"
check "... exit 1" test $rc -eq 1
chmod u+w "$mine/Block.DAT"
"$CLI" info "$work/missing.dat" >/dev/null 2>&1; rc=$?
check "a missing file: exit 1" test $rc -eq 1
"$CLI" info >/dev/null 2>&1; rc=$?
check "no path: usage error" test $rc -eq 2

# A file larger than the game loads (a sparse 100 GB one here) is no track file: refused at
# once, naming it, with or without --verify; in a folder it is one line, the others listed.
big="$work/big"; mkdir "$big"
truncate -s 100G "$big/huge.dat"
cp "$tracks/f1ct03.dat" "$big/imola.dat"
for args in "" "--verify"; do
  start=$(date +%s%N)
  out=$(timeout 20 "$CLI" info $args "$big/huge.dat" 2>"$work/err"); rc=$?
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  check "info ${args:+$args }on a 100 GB file: exit 1" test $rc -eq 1
  # Reading the file would take minutes; a start under the sanitizers on a busy machine can
  # take a second by itself.
  check "... at once, not read (${ms} ms)" test $ms -lt 5000
  check "... saying it is too large, naming it" contains "$(cat "$work/err")" "$big/huge.dat is too large for a track file"
  check "... listed as such" test "$out" = "$big/huge.dat: too large for a track file (107374182400 bytes)"
done
out=$(timeout 20 "$CLI" info --verify "$big" 2>/dev/null); rc=$?
check "a folder holding it: the too large file is one line" test "$(lines_with "$out" "huge.dat")" -eq 1 -a "$(lines_with "$out" "too large")" -eq 1
check "... the others still listed" contains "$out" "Name: Imola"
check "... and verified" contains "$out" " OK"
check "... exit 1" test $rc -eq 1
json=$(timeout 20 "$CLI" info --json --verify "$big" 2>/dev/null); rc=$?
check "... --json: one entry for it saying so, the other read" python3 -c '
import json,sys; d=json.load(sys.stdin)["Files"]
assert len(d) == 2 and d[0]["File"].endswith("huge.dat") and "too large" in d[0]["Error"] and "Name" not in d[0]
assert d[1]["Name"] == "Imola" and d[1]["CheckWords"]["Verdict"] == "OK"' <<<"$json"
check "... exit 1" test $rc -eq 1

# A thousand track files: the head and the last four bytes of each, nothing more.
many="$work/many"; mkdir "$many"
python3 - "$tracks" "$many" <<'PY'
import shutil, sys
for i in range(1, 1001):
    shutil.copyfile(f"{sys.argv[1]}/f1ct{i % 16 + 1:02d}.dat", f"{sys.argv[2]}/t{i}.dat")
PY
start=$(date +%s%N)
out=$("$CLI" info "$many" 2>&1); rc=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "info on 1000 track files: ${ms} ms"
check "1000 files previewed" test "$(lines_with "$out" "Slot:")" -eq 1000 -a $rc -eq 0
check "... in well under a second (2 s allowed for debug builds)" test $ms -lt 2000

if [ $fails -eq 0 ]; then echo "all passed"; else echo "$fails failed"; fi
exit $((fails > 0))
