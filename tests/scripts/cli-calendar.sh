#!/usr/bin/env bash
# The season calendar from the command line: the page of the installed season and of a saved
# TrackSet, one self-contained HTML file that tidy finds no error in, a slot without a map
# saying why, usage errors, --json alone on stdout, and the old file replaced whole.
# Usage: cli-calendar.sh CLI
set -uo pipefail
CLI=$1
work=$(mktemp -d); trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export CIRCUITEER_CONFIG_DIR=$work/no-config   # an empty one: no config.ini of the developer's is read
mkdir -p "$CIRCUITEER_CONFIG_DIR"
. "$(dirname "$0")/check-lib.sh"

game="$work/game"
"$CLI" sandbox "$game" >/dev/null
before=$(cd "$game" && find . -type f -exec md5sum {} + | sort)

out=$("$CLI" --game "$game" season calendar --html "$work/installed" 2>"$work/err"); rc=$?
page="$work/installed.html"
check "the installed season's page is written, .html added" test -s "$page"
check "... reported by its name" contains "$out" "Season calendar written: $page (16 slots, each with its map)"
check "... exit 0, no messages" test $rc -eq 0 -a ! -s "$work/err"
html=$(cat "$page")
check "... one inline map per race" test "$(grep -o '<svg' "$page" | wc -l)" -eq 16
check "... the game's names, laps and authors" contains "$html" "<h2>Interlagos</h2>"
check "... race distances" contains "$html" "307.146 km"
check "... the fingerprint of the installed season" \
  contains "$html" "$("$CLI" --game "$game" fingerprint --json | python3 -c 'import json,sys; print(json.load(sys.stdin)["full"])')"
for outside in http src= href= "<script" "url(" "@import" xmlns; do
  check "... nothing from outside the page: no $outside" test "$(grep -cF -- "$outside" "$page")" -eq 0
done
if command -v tidy >/dev/null; then
  tidy -e -q "$page" >"$work/tidy" 2>&1; rc=$?
  # tidy exits 2 on errors, 1 on warnings alone.
  check "tidy finds no error in the page (exit $rc)" test $rc -lt 2
  check "... nor a warning" test ! -s "$work/tidy"
  [ -s "$work/tidy" ] && cat "$work/tidy"
else
  echo "NOTE tidy is not installed (scripts/install-deps.sh installs it): the page's HTML was not checked"
fi
check "the game is not touched" test "$(cd "$game" && find . -type f -exec md5sum {} + | sort)" = "$before"

# A saved TrackSet with a name that is game text with a Latin-1 letter (edit takes it in UTF-8
# and stores one byte per character), one slot whose track file is gone and one whose file is
# no track file.
"$CLI" --game "$game" edit --new "$work/league" --name "Ligue d'été <96>" \
  --creator "A & B" --description 'Sunday "night" races' >/dev/null
check "the TrackSet's name is stored in Latin-1" test "$(LC_ALL=C grep -c "$(printf 'd.\xe9t\xe9')" "$work/league.snf")" -eq 1
head -c 5000 /dev/zero | tr '\0' 'A' >"$work/junk.dat"
python3 - "$work/league.set" "$work/junk.dat" <<'PY'
import sys
b = bytearray(open(sys.argv[1], 'rb').read())
for slot, name in ((3, b'circuits\\gone.dat'), (7, sys.argv[2].encode())):
    at = (slot - 1) * 896  # a slot's record starts with its track file name, a length byte first
    b[at] = len(name); b[at + 1:at + 1 + len(name)] = name
open(sys.argv[1], 'wb').write(b)
PY
printf 'old page' >"$work/league.html"
out=$("$CLI" --game "$game" season calendar "$work/league" --html "$work/league.html" 2>"$work/err"); rc=$?
check "a TrackSet's page: exit 0" test $rc -eq 0
check "... the slots without a map named" contains "$out" "2 without a map: slots 3, 7"
check "... each saying why" contains "$out" "slot 3: no map: File not found: gone.dat"
check "... the page says no fingerprint and why" contains "$out" "The page has no season fingerprint: Export All of this TrackSet would be refused"
html=$(cat "$work/league.html")
check "... the old file replaced whole" test "${html:0:15}" = "<!DOCTYPE html>"
check "... no temporary file left" test "$(ls "$work" | grep -c league.html)" -eq 1
check "... game text in UTF-8, escaped" contains "$html" "<h1>Ligue d&#39;été &lt;96&gt;</h1>"
check "... the creator escaped" contains "$html" "by A &amp; B"
check "... the description escaped" contains "$html" "Sunday &quot;night&quot; races"
check "... a slot without a map says so, naming its file" contains "$html" '<p class="nomap">No map: File not found: gone.dat</p>'
check "... the file no track file, by its name alone" contains "$html" "junk.dat: "
check "... never by the organiser's folders" test "$(grep -cF -- "$work" "$work/league.html")" -eq 0
check "... fourteen maps" test "$(grep -o '<svg' "$work/league.html" | wc -l)" -eq 14
if command -v tidy >/dev/null; then
  tidy -e -q "$work/league.html" >"$work/tidy" 2>&1; rc=$?
  check "tidy finds no error in that page either (exit $rc)" test $rc -lt 2
fi

json=$("$CLI" --game "$game" season calendar "$work/league" --html "$work/league.html" --json 2>"$work/err"); rc=$?
check "--json is only JSON, with the file, slots and slots without a map" python3 -c '
import json,sys; d=json.load(sys.stdin)
assert d["file"].endswith("league.html") and d["slots"] == 16, d
assert [g["slot"] for g in d["slotsWithoutMap"]] == [3, 7], d
assert "gone.dat" in d["slotsWithoutMap"][0]["reason"] and d["fingerprint"] is None, d' <<<"$json"
check "... exit 0" test $rc -eq 0
json=$("$CLI" --game "$game" season calendar --json --html "$work/installed.html"); rc=$?
check "... the installed season: its fingerprint, no slot without a map" python3 -c '
import json,sys; d=json.load(sys.stdin)
assert d["slotsWithoutMap"] == [] and len(d["fingerprint"]) == 14, d' <<<"$json"

"$CLI" season calendar --help >"$work/help" 2>&1; rc=$?
check "--help: exit 0" test $rc -eq 0
check "... naming --html" contains "$(cat "$work/help")" "--html"
"$CLI" --game "$game" season calendar >/dev/null 2>"$work/err"; rc=$?
check "no --html: usage error, exit 2" test $rc -eq 2
check "... saying so" contains "$(cat "$work/err")" "--html"
"$CLI" --game "$game" season calendar --html "" >/dev/null 2>&1; rc=$?
check "an empty OUT: usage error" test $rc -eq 2
"$CLI" --game "$game" season calendar "" --html "$work/x.html" >/dev/null 2>&1; rc=$?
check "an empty SET: usage error" test $rc -eq 2
"$CLI" --game "$game" season calendar a b --html "$work/x.html" >/dev/null 2>&1; rc=$?
check "two SETs: usage error" test $rc -eq 2
"$CLI" --game "$game" season calendar "$work/missing" --html "$work/x.html" >/dev/null 2>"$work/err"; rc=$?
check "a TrackSet that is not there: exit 1" test $rc -eq 1
check "... nothing written" test ! -e "$work/x.html"
mkdir "$work/pages"
"$CLI" --game "$game" season calendar --html "$work/pages" >/dev/null 2>"$work/err"; rc=$?
check "a folder as OUT: exit 1, nothing beside it" test $rc -eq 1 -a ! -e "$work/pages.html"
check "... saying it is a folder" contains "$(cat "$work/err")" "$work/pages is a folder: name the calendar's file"
"$CLI" --game "$work/nogame" season calendar --html "$work/x.html" >/dev/null 2>&1; rc=$?
check "no game: exit 1, nothing written" test $rc -eq 1 -a ! -e "$work/x.html"

if [ $fails -eq 0 ]; then echo "all passed"; else echo "$fails failed"; fi
exit $((fails > 0))
