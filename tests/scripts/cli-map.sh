#!/usr/bin/env bash
# The track's map from the command line: the summary, --json alone on stdout and agreeing with
# info --json, an SVG that parses, a PNG of the size asked for drawn by a cairo loaded only
# then, usage errors, files that give no map, and nothing of the game changed.
# Usage: cli-map.sh CLI
set -uo pipefail
CLI=$1
work=$(mktemp -d); trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export CIRCUITEER_CONFIG_DIR=$work/no-config   # an empty one: no config.ini of the developer's is read
mkdir -p "$CIRCUITEER_CONFIG_DIR"
. "$(dirname "$0")/check-lib.sh"
. "$(dirname "$0")/season-lib.sh"

game="$work/game"
"$CLI" sandbox "$game" >/dev/null
track="$game/circuits/f1ct03.dat"
out="$work/out"; mkdir "$out"
snapshot() { digest_all "$game"; (cd "$game" && find . -printf '%p %y %m %l\n' | LC_ALL=C sort); }
before=$(snapshot)

# The summary a person reads.
text=$("$CLI" map "$track" 2>"$work/err"); rc=$?
check "the summary names the file" contains "$text" "$track"
check "... gives the lap's length in metres" grep -qE '^  Lap length: [0-9]+\.[0-9] m$' <<<"$text"
check "... the sections, the closure and the turns" \
  bash -c 'grep -q "^  Sections: [0-9]" <<<"$1" && grep -q "^  Closure: " <<<"$1" && grep -q "^  Net turns: 1.00 (clockwise)" <<<"$1"' _ "$text"
check "... and the pit lane" grep -qE '^  Pit lane: [0-9.]+ m, [0-9]+ sections$' <<<"$text"
check "... exit 0, no messages" test $rc -eq 0 -a ! -s "$work/err"

# --json: one document and nothing else, its length that of info --json.
json=$("$CLI" map "$track" --json 2>"$work/err"); rc=$?
check "--json is only JSON" python3 -c 'import json,sys; json.load(sys.stdin)' <<<"$json"
check "... exit 0, no messages" test $rc -eq 0 -a ! -s "$work/err"
check "... with the layout's fields" python3 -c '
import json, math, sys
d = json.load(sys.stdin)
assert d["file"].endswith("f1ct03.dat") and d["sections"] > 4 and abs(d["turns"] - 1) < 0.01
assert d["points"][0] == [0, 0] and d["start"]["x"] == 0 and d["start"]["y"] == 0
assert 0 <= d["start"]["headingDegrees"] < 360 and len(d["pitPoints"]) > 2 and "pitLaneProblem" not in d
first, last = d["points"][0], d["points"][-1]
assert abs(math.dist(first, last) - d["closureMeters"]) < 0.02 and d["closureMeters"] <= 0.02 * d["lengthMeters"]
assert all(round(c, 2) == c for p in d["points"] + d["pitPoints"] for c in p)
lap = sum(math.dist(a, b) for a, b in zip(d["points"], d["points"][1:]))
assert abs(lap - d["lengthMeters"]) < 0.01 * d["lengthMeters"], (lap, d["lengthMeters"])' <<<"$json"
info=$("$CLI" info --json "$track" 2>/dev/null)
check "... its lengthMeters is info --json's LayoutLengthMeters" python3 -c '
import json, sys
m = json.loads(sys.argv[1]); i = json.loads(sys.argv[2])["Files"][0]
assert m["lengthMeters"] == i["LayoutLengthMeters"] and "LayoutProblem" not in i, (m["lengthMeters"], i)' "$json" "$info"
info=$("$CLI" info --json "$game/circuits" 2>/dev/null)
check "info --json gives every sandbox track a layout length" python3 -c '
import json, sys
files = json.load(sys.stdin)["Files"]
assert len(files) == 16 and all(f["LayoutLengthMeters"] > 1000 for f in files)' <<<"$info"
plain=$("$CLI" info "$game/circuits" 2>/dev/null)
check "... and plain info says nothing of it" test "$(grep -c Layout <<<"$plain")" -eq 0

# --svg: a well-formed SVG of the size asked for, with the track's path.
"$CLI" map "$track" --svg "$out/imola.svg" --size 300 >"$work/said" 2>&1; rc=$?
check "--svg: exit 0" test $rc -eq 0
check "... says what it wrote" contains "$(cat "$work/said")" "$out/imola.svg"
check "... an SVG that parses, 300 x 300, with a path" python3 -c '
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
ns = "{http://www.w3.org/2000/svg}"
assert root.tag == ns + "svg" and root.get("width") == "300" and root.get("height") == "300"
paths = root.findall(ns + "path")
assert paths and len(paths[0].get("d").split("L")) > 100
assert root.find(ns + "title").text == "Imola"' "$out/imola.svg"
json_svg=$("$CLI" map "$track" --svg "$out/again.svg" --json 2>/dev/null); rc=$?
check "--svg with --json: the JSON alone on stdout, the SVG written" \
  bash -c 'python3 -c "import json,sys; json.load(sys.stdin)" <<<"$1" && test -s "$2" -a "$3" -eq 0' _ "$json_svg" "$out/again.svg" $rc
echo "an old picture" >"$out/imola.svg"
"$CLI" map "$track" --svg "$out/imola.svg" >/dev/null 2>&1
check "an existing OUT is replaced whole" python3 -c 'import sys, xml.etree.ElementTree as ET; ET.parse(sys.argv[1])' "$out/imola.svg"
check "... leaving no temporary file beside it" test "$(ls -A "$out" | wc -l)" -eq 2

# --png: a PNG of PX x PX, through a cairo the program loads only for it.
"$CLI" map "$track" --png "$out/imola.png" --size 200 >/dev/null 2>"$work/err"; rc=$?
check "--png: exit 0" test $rc -eq 0 -a ! -s "$work/err"
check "... a PNG of 200 x 200" python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR"
assert struct.unpack(">II", data[16:24]) == (200, 200)' "$out/imola.png"
"$CLI" map "$track" --png "$out/big.png" >/dev/null 2>&1
check "... 512 x 512 by default" python3 -c '
import struct, sys; assert struct.unpack(">II", open(sys.argv[1], "rb").read()[16:24]) == (512, 512)' "$out/big.png"
check "... a picture with the track drawn in it (not one colour)" python3 -c '
import sys, zlib
data = open(sys.argv[1], "rb").read()
at, idat = 8, b""
while at < len(data):
    n = int.from_bytes(data[at:at + 4], "big"); kind = data[at + 4:at + 8]
    if kind == b"IDAT": idat += data[at + 8:at + 8 + n]
    at += 12 + n
pixels = zlib.decompress(idat)
assert len(set(pixels)) > 10' "$out/imola.png"
if command -v ldd >/dev/null; then
  check "circuiteer-cli is not linked with cairo" test "$(ldd "$CLI" | grep -c cairo)" -eq 0
fi
loads=$(LD_DEBUG=libs "$CLI" map "$track" --svg "$out/lazy.svg" 2>&1 >/dev/null)
check "... and loads it for no SVG" test "$(grep -c 'libcairo' <<<"$loads")" -eq 0
loads=$(LD_DEBUG=libs "$CLI" map "$track" --png "$out/lazy.png" 2>&1 >/dev/null)
check "... but for a PNG" test "$(grep -c 'libcairo' <<<"$loads")" -gt 0
# A libcairo.so.2 found first that does not load stands for a machine without libcairo2.
mkdir "$work/fake"
echo "not a library" >"$work/fake/libcairo.so.2"
msg=$(LD_LIBRARY_PATH="$work/fake" "$CLI" map "$track" --png "$out/none.png" 2>&1 >/dev/null); rc=$?
check "no cairo: exit 1" test $rc -eq 1
check "... saying to install libcairo2" contains "$msg" "could not be loaded (install the package libcairo2)"
check "... nothing written" test ! -e "$out/none.png"
msg=$(LD_LIBRARY_PATH="$work/fake" "$CLI" map "$track" --svg "$out/fine.svg" 2>&1); rc=$?
check "... while --svg needs none" test $rc -eq 0 -a -s "$out/fine.svg"
if command -v cc >/dev/null; then
  echo 'int not_cairo;' | cc -shared -fPIC -x c - -o "$work/fake/libcairo.so.2"
  msg=$(LD_LIBRARY_PATH="$work/fake" "$CLI" map "$track" --png "$out/none.png" 2>&1 >/dev/null); rc=$?
  check "a libcairo.so.2 without cairo's calls: exit 1, naming the package" \
    bash -c 'test $1 -eq 1 && grep -qF "reinstall the package libcairo2" <<<"$2"' _ $rc "$msg"
  check "... nothing written" test ! -e "$out/none.png"
fi
rm -f "$out/fine.svg"

# Usage errors: exit 2, nothing written.
for args in "--svg $out/u.svg --png $out/u.png" "--svg $out/u.svg --size 0" "--png $out/u.png --size 100000" \
            "--svg $out/u.svg --size 63" "--svg $out/u.svg --size 4097" "--svg $out/u.svg --size big" \
            "--size 256" "--svg" "--svg ''"; do
  eval "\"\$CLI\" map \"\$track\" $args" >/dev/null 2>"$work/err"; rc=$?
  check "map $args: usage error (exit 2)" test $rc -eq 2
done
check "... nothing written by them" test ! -e "$out/u.svg" -a ! -e "$out/u.png"
"$CLI" map >/dev/null 2>&1; rc=$?
check "no FILE: usage error" test $rc -eq 2
"$CLI" map --help >"$work/help" 2>&1; rc=$?
check "--help names the options" bash -c 'grep -q -- "--svg" "$1" && grep -q -- "--png" "$1" && grep -q -- "--size" "$1" && test $2 -eq 0' _ "$work/help" $rc

# Files that give no map: exit 1, a message naming the file, nothing on stdout, nothing written.
cp "$track" "$work/cut.dat"; truncate -s 9800 "$work/cut.dat"
printf 'not a track' >"$work/text.dat"
for bad in "$work/missing.dat" "$work/cut.dat" "$work/text.dat" "$game/circuits" /dev/zero; do
  for args in "--json" "--svg $out/bad.svg" "--png $out/bad.png"; do
    stdout=$("$CLI" map "$bad" $args 2>"$work/err"); rc=$?
    check "map $(basename "$bad") $args: exit 1, naming it" \
      bash -c 'test $1 -eq 1 && grep -qF -- "$2" "$3" && test -z "$4"' _ $rc "$bad" "$work/err" "$stdout"
  done
done
check "... nothing written for them" test ! -e "$out/bad.svg" -a ! -e "$out/bad.png"
json=$("$CLI" info --json "$work/cut.dat" 2>/dev/null)
check "info --json of a file without a map: LayoutLengthMeters null and the reason" python3 -c '
import json, sys
f = json.load(sys.stdin)["Files"][0]
assert f["LayoutLengthMeters"] is None and "runs past" in f["LayoutProblem"], f' <<<"$json"

# A picture named inside the game through a link to a file outside is refused, as every
# write of a file the player names.
echo "the player's own file" >"$work/outside.svg"; cp "$work/outside.svg" "$work/outside.before"
ln -s "$work/outside.svg" "$game/link.svg"
msg=$("$CLI" map "$track" --svg "$game/link.svg" 2>&1); rc=$?
check "an OUT in the game leading outside by a link: refused (exit 1)" test $rc -eq 1
check "... naming it" contains "$msg" "$game/link.svg lies in the game folder"
check "... nothing written outside" cmp -s "$work/outside.svg" "$work/outside.before"
check "... the link left as it was" test -L "$game/link.svg"
rm "$game/link.svg"

check "nothing in the game changed, nothing added (no backup folder either)" test "$(snapshot)" = "$before"

if [ $fails -eq 0 ]; then echo "all passed"; else echo "$fails failed"; fi
exit $((fails > 0))
