#!/usr/bin/env bash
# TrackSets made from scripts: a new set, changes by the window's edit rules, a track file's
# info block taken over as the track button takes it, refusals that name every refused argument
# and leave both files byte-identical, a dry run that writes nothing, `show` reading the result.
# Usage: cli-edit.sh CLI
set -uo pipefail
CLI=$(realpath "$1")
work=$(mktemp -d); trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export CIRCUITEER_CONFIG_DIR=$work/no-config   # an empty one: no config.ini of the developer's is read
mkdir -p "$CIRCUITEER_CONFIG_DIR"
. "$(dirname "$0")/check-lib.sh"
slot() { "$CLI" show "$work/s" --json | jq -r ".Slots[$(($1 - 1))].$2"; }
same_files() { cmp -s "$work/s.set" "$work/keep.set" && cmp -s "$work/s.snf" "$work/keep.snf"; }
keep() { cp "$work/s.set" "$work/keep.set"; cp "$work/s.snf" "$work/keep.snf"; }

# --- a new set --------------------------------------------------------------------------------
out=$("$CLI" edit "$work/s" --new 2>&1); rc=$?
check "--new makes a set" test $rc -eq 0 -a "$(stat -c %s "$work/s.set")" -eq 14336 -a "$(stat -c %s "$work/s.snf")" -eq 210
check "... saying where" contains "$out" "TrackSet saved as $work/s.set and $work/s.snf"
check "... holding New's slots, no track files" test "$(slot 3 Circuit)|$(slot 3 Laps)|$(slot 3 TrackFile)" = "Imola|61|"
check "... and the saved country copy of Great Britain" test "$(slot 8 CountryCopy)" = "GB"
keep
out=$("$CLI" edit "$work/s" --new 3:Laps=5 2>&1); rc=$?
check "--new on an existing set is refused" test $rc -eq 1
check "... naming it and saying what to do" contains "$out" "$work/s.set exists; leave out --new"
check "... writing nothing" same_files
rm "$work/keep.set"
cp "$work/s.snf" "$work/lone.snf"
out=$("$CLI" edit "$work/lone" --new 2>&1); rc=$?
check "--new beside a lone header file is refused" test $rc -eq 1 -a ! -e "$work/lone.set"
check "... naming it" contains "$out" "$work/lone.snf exists"
out=$("$CLI" edit "$work/none" 3:Laps=5 2>&1); rc=$?
check "changing a set that does not exist is refused" test $rc -eq 1 -a ! -e "$work/none.set"
check "... saying to pass --new" contains "$out" "pass --new"

# --- changes ------------------------------------------------------------------------------------
keep
out=$("$CLI" edit "$work/s" 3:Laps=62 "3:Circuit=São Paulo" "5:Country=Österreich" 16:TyreWear=65535 \
      12:LengthMeters=4330 2:BigImageChecked=on --name "Saison 96 é" 2>&1); rc=$?
check "a change exits 0" test $rc -eq 0
check "... printing each changed field" contains "$out" "Slot 3 Laps: 61 -> 62"
check "... names folded as the window folds them" contains "$out" "Slot 3 Circuit: 'Imola' -> 'Sao Paulo'"
check "... the country copy following the country" contains "$out" "Slot 5 CountryCopy: 'Spain' -> 'Osterreich'"
check "... the header in Latin-1" contains "$out" "Name: '' -> 'Saison 96 é'"
check "show reads the change" test "$(slot 3 Circuit)|$(slot 3 Laps)|$(slot 5 Country)|$(slot 16 TyreWear)|$(slot 12 LengthMeters)|$(slot 2 BigImageChecked)" = "Sao Paulo|62|Osterreich|65535|4330|1"
check "... and the header" test "$("$CLI" show "$work/s" --json | jq -r .Name)" = "Saison 96 é"
check "... a byte per character" test "$(head -c 12 "$work/s.snf" | tail -c 11 | od -An -tx1 | tr -d ' \n')" = "536169736f6e20393620e9"
check "nothing else changed" test "$(cmp -l "$work/s.set" "$work/keep.set" | awk '{print int(($1 - 1) / 896) + 1}' | sort -un | tr '\n' ' ')" = "2 3 5 12 16 "

# --- refusals: every refused argument named, nothing written ------------------------------
keep
out=$("$CLI" edit "$work/s" 4:Laps=40 3:Laps=999 "4:Circuit=Euro€land" 17:Laps=5 6:LengthMeters=19971 \
      7:TyreWear=-1 8:Length=100 9:TrackFile="$work/no.dat" --creator "$(printf '%065d' 0)" 2>&1); rc=$?
check "refused values exit 1" test $rc -eq 1
for needle in "Slot 3: Laps 999 is out of range 0 to 255" "Slot 4: Circuit 'Euro€land' holds '€'" "Slot 17" \
              "Slot 6: LengthMeters 19971 is out of range 0 to 19970" "Slot 7: TyreWear '-1' is not a whole number" \
              "Slot 8: 'Length' is no field of a slot" "Slot 9: TrackFile" "$work/no.dat" "Creator '" "Nothing was written"; do
  check "... naming: $needle" contains "$out" "$needle"
done
check "... all in one message, the good one among them not written" same_files
for args in "3:Laps=256" "3:Circuit=$(printf '%026d' 0)" "3:BigImageChecked=yes" "3:Adjective=$(printf 'Caf\xe9')"; do
  out=$("$CLI" edit "$work/s" "$args" 2>&1); rc=$?
  check "'$args' is refused, naming slot 3" test $rc -eq 1 -a -n "$(grep -F 'Slot 3' <<<"$out")"
done
check "... writing nothing" same_files
for args in "3Laps=5" "3:Laps" "x:Laps=5" "--nam=x"; do
  out=$("$CLI" edit "$work/s" "$args" 2>&1); rc=$?
  check "'$args' is wrong usage" test $rc -eq 2
done
out=$("$CLI" edit 2>&1); rc=$?
check "no SET is wrong usage" test $rc -eq 2
check "... writing nothing" same_files

# --- a dry run, and no change --------------------------------------------------------------
out=$("$CLI" edit "$work/s" 5:TyreWear=100 --dry-run 2>&1); rc=$?
check "a dry run exits 0" test $rc -eq 0
check "... saying what would change" contains "$out" "Slot 5 TyreWear: "
check "... and where" contains "$out" "Would change $work/s.set and $work/s.snf"
check "... writing nothing" same_files
out=$("$CLI" edit "$work/s" 3:Laps=62 2>&1); rc=$?
check "a value the set already holds changes nothing" test $rc -eq 0
check "... saying so" contains "$out" "Nothing to change"
check "... and writes nothing" same_files

# --- a track file's info block, as the track button takes it ------------------------------
game="$work/game"
"$CLI" sandbox "$game" >/dev/null
cp "$game/circuits/f1ct05.dat" "$game/circuits/mine.dat"
printf '#GP2INFO|Name|Le Mans|Country|France|Laps|24|Tyre|12345|LengthMeters|13629|#' |
  dd of="$game/circuits/mine.dat" conv=notrunc status=none
"$CLI" checksum --fix "$game/circuits/mine.dat" >/dev/null
mkdir "$work/outside"; cp "$game/circuits/mine.dat" "$work/outside/mine.dat"
cp "$game/circuits/mine.dat" "$work/mine.before"
out=$(cd "$work" && "$CLI" --game "$game" edit s "5:TrackFile=$game/circuits/mine.dat" 6:TrackFile=outside/mine.dat 5:Laps=30 2>&1); rc=$?
check "TrackFile exits 0" test $rc -eq 0
check "... the info block taken over" test "$(slot 5 Circuit)|$(slot 5 Country)|$(slot 5 TyreWear)|$(slot 5 LengthMeters)" = "Le Mans|France|12345|13629"
check "... edits of the slot applied after the file" test "$(slot 5 Laps)" = "30"
check "... a file in the game folder named from it" test "$(slot 5 TrackFile)" = 'circuits\mine.dat'
check "... one outside by its whole path" test "$(slot 6 TrackFile)" = "$work/outside/mine.dat"
check "... reading the track file changes nothing of it" cmp -s "$game/circuits/mine.dat" "$work/mine.before"
out=$("$CLI" edit "$work/s" "7:TrackFile=$game/circuits/mine.dat" 2>&1); rc=$?
check "without a game folder the whole path is kept" test $rc -eq 0 -a "$(slot 7 TrackFile)" = "$game/circuits/mine.dat"

echo "cli-edit: $fails failed"
[ "$fails" -eq 0 ]
