#!/usr/bin/env bash
# info --json writes its document's text itself: it must be byte for byte what a JSON library's
# two-blank indentation gives for the same document (Python's json.dumps(indent=2,
# ensure_ascii=False) writes the same text as nlohmann's dump(2) did), with every kind of entry:
# known tracks, info blocks holding quotes, backslashes, control and Latin-1 bytes, file names in
# Latin-1 and UTF-8, a file larger than the game loads, files whose layout cannot be read, a
# read-only file, --verify's verdicts, an empty folder.
# Usage: cli-info-json.sh CLI
set -uo pipefail
CLI=$1
work=$(mktemp -d); trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export CIRCUITEER_CONFIG_DIR=$work/no-config   # an empty one: no config.ini of the developer's is read
mkdir -p "$CIRCUITEER_CONFIG_DIR"
. "$(dirname "$0")/check-lib.sh"

"$CLI" sandbox "$work/game" >/dev/null
tracks=$(dirname "$(find "$work/game" -iname 'f1ct03.dat' | head -1)")
mix="$work/mix"; mkdir "$mix" "$work/empty"
cp "$tracks/f1ct01.dat" "$mix/plain.dat"
cp "$tracks/f1ct02.dat" "$mix/caf$(printf '\351').dat"   # a Latin-1 name
cp "$tracks/f1ct03.dat" "$mix/utf8-café.dat"
cp "$tracks/f1ct04.dat" "$mix/quote\"back\\slash.dat"
cp "$tracks/f1ct05.dat" "$mix/block.dat"
printf '#GP2INFO|Name|Le "Mans" \\ caf\351\001\177|Country|Fr\tance|Author|A\r\nB\002\037|Year|1996|Laps||LengthMeters|13629|#' |
  dd of="$mix/block.dat" conv=notrunc status=none
head -c 4120 "$tracks/f1ct06.dat" >"$mix/short.dat"          # cut inside its offsets table
cp "$tracks/f1ct07.dat" "$mix/pointer.dat"                   # a track data pointer out of the file
printf '\377\377\377\177' | dd of="$mix/pointer.dat" bs=1 seek=4112 conv=notrunc status=none
truncate -s 62001 "$mix/large.dat"
cp "$tracks/f1ct08.dat" "$mix/readonly.dat"; chmod a-w "$mix/readonly.dat"

same_as_library() { # the document, and the library's text of the same document
  python3 -c '
import json, sys
text = sys.stdin.buffer.read()
again = (json.dumps(json.loads(text), indent=2, ensure_ascii=False) + "\n").encode()
sys.exit(0 if text == again else 1)' <<<"$1"
}

for args in "--json" "--json --verify"; do
  out=$("$CLI" info $args "$mix" "$tracks/f1ct09.dat" 2>"$work/err"); rc=$?
  check "info $args: the library's text of its document" same_as_library "$out"
  check "... exit 1 for the files with problems" test $rc -eq 1
done
check "... the values as they stand in the files" python3 -c '
import json, sys
d = {e["File"].rsplit("/", 1)[1]: e for e in json.load(sys.stdin)["Files"]}
assert d["block.dat"]["Name"] == "Le \"Mans\" \\ caf\u00e9\x7f", d["block.dat"]["Name"]
assert d["block.dat"]["Author"] == "A\r\nB\x02\x1f" and d["block.dat"]["Country"] == "France"
assert d["caf\u00e9.dat"]["Name"] == "TI Circuit Aida" and d["utf8-caf\u00e9.dat"]["Name"] == "Imola"
assert d["quote\"back\\slash.dat"]["Slot"] == "4"
assert "too large" in d["large.dat"]["Error"] and list(d["large.dat"]) == ["File", "Error"]
assert d["short.dat"]["LayoutLengthMeters"] is None and "too short" in d["short.dat"]["LayoutProblem"]
assert "track data pointer" in d["pointer.dat"]["LayoutProblem"]
assert d["readonly.dat"]["Name"] == "" and d["plain.dat"]["LayoutLengthMeters"] > 1000
assert d["plain.dat"]["CheckWords"]["Verdict"] == "OK" and list(d["plain.dat"]["CheckWords"]) == ["Stored", "Computed", "Verdict"]
assert d["block.dat"]["CheckWords"]["Verdict"] == "BAD"' <<<"$out"
check "... problems on stderr, naming the file" grep -q "readonly.dat: File is read-only" "$work/err"

out=$("$CLI" info --json "$work/empty"); rc=$?
check "an empty folder: an empty list" test "$out" = $'{\n  "Files": []\n}' -a $rc -eq 0

# Many entries: the text goes out in pieces and stays one document.
many="$work/many"; mkdir "$many"
for i in $(seq 1 400); do cp "$tracks/f1ct$(printf %02d $((i % 16 + 1))).dat" "$many/t$i.dat"; done
out=$("$CLI" info --json "$many"); rc=$?
check "400 files: the library's text of its document" same_as_library "$out"
check "... 400 entries, exit 0" python3 -c 'import json,sys; assert len(json.load(sys.stdin)["Files"]) == 400' <<<"$out"

if [ $fails -eq 0 ]; then echo "all passed"; else echo "$fails failed"; fi
exit $((fails > 0))
