#!/usr/bin/env bash
# Two exports of different seasons into one game at the same moment: the game ends as exactly
# one of the two seasons, never a mix, and neither run damages the other. Then an export racing
# a pit strategy change of one of the game's track files named without --game: both land,
# whichever goes first (each waits for the other's lock).
# Usage: concurrent-exports.sh CLI [TRIALS]
set -euo pipefail
CLI=$(realpath "$1"); trials=${2:-20}
. "$(dirname "$0")/season-lib.sh"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
export CIRCUITEER_CONFIG_DIR=$work/no-config   # an empty one: no config.ini of the developer's is read
mkdir -p "$CIRCUITEER_CONFIG_DIR"

"$CLI" sandbox "$work/template" >/dev/null
make_seasons "$work/template" "$work"
for s in a b; do
  cp -r --sparse=always "$work/template" "$work/only-$s"
  "$CLI" --game "$work/only-$s" export "$work/$s" >/dev/null
  digest "$work/only-$s" >"$work/$s.digest"
done
cmp -s "$work/a.digest" "$work/b.digest" && { echo "the two seasons end alike"; exit 1; }

mixed=0; failed=0; endA=0; endB=0
for ((t = 1; t <= trials; t++)); do
  game="$work/game$t"
  cp -r --sparse=always "$work/template" "$game"
  "$CLI" --game "$game" export "$work/a" >"$work/out-a" 2>&1 & pa=$!
  "$CLI" --game "$game" export "$work/b" >"$work/out-b" 2>&1 & pb=$!
  wait $pa || failed=$((failed + 1))
  wait $pb || failed=$((failed + 1))
  digest "$game" >"$work/now"
  if cmp -s "$work/now" "$work/a.digest"; then endA=$((endA + 1));
  elif cmp -s "$work/now" "$work/b.digest"; then endB=$((endB + 1));
  else mixed=$((mixed + 1)); fi
  [ "$(temporaries "$game")" -eq 0 ] || mixed=$((mixed + 1))
  rm -rf "$game"
done
echo "concurrent exports: $trials trials, ended as A $endA, as B $endB, mixed $mixed, failed runs $failed"

# Season A names the game's own f1ct03.dat for slot 3, so the export copies it onto itself:
# with or without the pit change, whatever the pit command finds first.
lost=0; pitFailed=0; others=0
except3() { grep -v 'circuits/f1ct03.dat' "$1"; }
except3 "$work/a.digest" >"$work/a.rest"
for ((t = 1; t <= trials; t++)); do
  game="$work/race$t"
  cp -r --sparse=always "$work/template" "$game"
  "$CLI" --game "$game" export "$work/a" >"$work/out-a" 2>&1 & pa=$!
  (cd "$work" && "$CLI" pit "$game/circuits/f1ct03.dat" Laps=40 >"$work/out-p" 2>&1) & pp=$!
  wait $pa || failed=$((failed + 1))
  wait $pp || pitFailed=$((pitFailed + 1))
  "$CLI" pit "$game/circuits/f1ct03.dat" --json 2>/dev/null | grep -q '"Laps": 40' || lost=$((lost + 1))
  digest "$game" >"$work/now"; except3 "$work/now" >"$work/now.rest"
  cmp -s "$work/now.rest" "$work/a.rest" || others=$((others + 1))
  [ "$(temporaries "$game")" -eq 0 ] || others=$((others + 1))
  rm -rf "$game"
done
echo "export racing pit without --game: $trials trials, pit changes lost $lost, failed exports $failed, failed pit runs $pitFailed, other files wrong $others"
[ "$mixed" -eq 0 ] && [ "$failed" -eq 0 ] && [ "$lost" -eq 0 ] && [ "$pitFailed" -eq 0 ] && [ "$others" -eq 0 ]
