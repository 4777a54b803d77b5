#!/usr/bin/env bash
# Two exports of different seasons into one game at the same moment: the game ends as exactly
# one of the two seasons, never a mix, and neither run damages the other. Then an export racing
# a pit strategy or setup change of the track file in the slot it changes, with and without
# --game: both land, whichever goes first (each waits for the other's lock and reads under it).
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

# An export or a season switch putting season B's own track into slot 4 while a pit strategy or
# setup change of circuits/f1ct04.dat runs, named with or without --game: each change reads the
# file under the game's lock, so whichever goes first, slot 4 ends as B's track (with the
# change when it came second), never as the game's old track written back over it.
export CIRCUITEER_DATA_DIR=$work/data
"$CLI" --game "$work/template" season pack "$work/b" "$work/b.gp2season" >/dev/null
"$CLI" --game "$work/template" season install "$work/b.gp2season" >/dev/null
season=$("$CLI" season list --json | sed -n 's/.*"name": *"\([^"]*\)".*/\1/p' | head -1)
[ -n "$season" ] || { echo "no season installed"; exit 1; }
# own_bytes FILE: the bytes that tell season B's own slot 4 track from the game's (own_track).
own_bytes() { dd if="$1" bs=1 skip=600 count=300 status=none | md5sum; }
own_bytes "$work/b4.dat" >"$work/b4.own"
except4() { grep -v 'circuits/f1ct04.dat' "$1"; }
except4 "$work/b.digest" >"$work/b.rest"
lost=0; changeFailed=0; others=0; races=0
rounds=$(( (trials + 1) / 2 ))
for writer in export switch; do
  for change in "pit Laps=80" "setup FrontWing=7"; do
    for door in with-game without-game; do
      for ((t = 1; t <= rounds; t++)); do
        races=$((races + 1))
        game="$work/race$t"
        cp -r --sparse=always "$work/template" "$game"
        if [ $writer = export ]; then
          CIRCUITEER_TEST_STEP_DELAY_MS=$((t * 7 % 30)) "$CLI" --game "$game" export "$work/b" --force >"$work/out-w" 2>&1 & pw=$!
        else
          CIRCUITEER_TEST_STEP_DELAY_MS=$((t * 7 % 30)) "$CLI" --game "$game" season switch "$season" --force >"$work/out-w" 2>&1 & pw=$!
        fi
        if [ $door = with-game ]; then
          "$CLI" --game "$game" ${change%% *} "$game/circuits/f1ct04.dat" ${change#* } >/dev/null 2>"$work/out-c" & pc=$!
        else
          (cd "$work" && "$CLI" ${change%% *} "$game/circuits/f1ct04.dat" ${change#* } >/dev/null 2>"$work/out-c") & pc=$!
        fi
        wait $pw || { failed=$((failed + 1)); cat "$work/out-w"; }
        wait $pc || { changeFailed=$((changeFailed + 1)); cat "$work/out-c"; }
        own_bytes "$game/circuits/f1ct04.dat" | cmp -s - "$work/b4.own" || { lost=$((lost + 1)); echo "$writer against $change ($door): slot 4 is not season B's track"; }
        digest "$game" >"$work/now"; except4 "$work/now" >"$work/now.rest"
        cmp -s "$work/now.rest" "$work/b.rest" || others=$((others + 1))
        [ "$(temporaries "$game")" -eq 0 ] || others=$((others + 1))
        rm -rf "$game"
      done
    done
  done
done
echo "export and switch racing pit and setup, with and without --game: $races races, lost updates $lost, failed writers $failed, failed changes $changeFailed, other files wrong $others"
[ "$mixed" -eq 0 ] && [ "$failed" -eq 0 ] && [ "$lost" -eq 0 ] && [ "$changeFailed" -eq 0 ] && [ "$others" -eq 0 ]
