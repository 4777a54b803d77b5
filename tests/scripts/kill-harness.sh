#!/usr/bin/env bash
# Kills `circuiteer-cli export` at random moments, many times, and checks after each kill
# that the next start (any command on the game) leaves the game whole: exactly as before the
# export or exactly as after it, with no temporary file of ours left.
# Usage: kill-harness.sh CLI [TRIALS]
set -euo pipefail
CLI=$1; trials=${2:-200}
. "$(dirname "$0")/season-lib.sh"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT

"$CLI" sandbox "$work/template" >/dev/null
make_seasons "$work/template" "$work"
digest "$work/template" >"$work/before.digest"
cp -r --sparse=always "$work/template" "$work/done"
start=$(date +%s%N)
"$CLI" --game "$work/done" export "$work/b" >/dev/null
took=$(( ($(date +%s%N) - start) / 1000 ))     # microseconds
digest "$work/done" >"$work/after.digest"

mixed=0; left=0; asBefore=0; asAfter=0; strayBeforeRecovery=0
for ((t = 1; t <= trials; t++)); do
  game="$work/game"
  rm -rf "$game"; cp -r --sparse=always "$work/template" "$game"
  "$CLI" --game "$game" export "$work/b" >/dev/null 2>&1 & pid=$!
  # A moment anywhere in the run, and a little beyond.
  delay=$(( RANDOM * 32768 + RANDOM )); delay=$(( delay % (took * 12 / 10 + 1) ))
  sleep "$(printf '0.%06d' "$delay")"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$(temporaries "$game")" -eq 0 ] || strayBeforeRecovery=$((strayBeforeRecovery + 1))
  "$CLI" --game "$game" detect >/dev/null 2>&1 || true   # the next start
  digest "$game" >"$work/now"
  if cmp -s "$work/now" "$work/before.digest"; then asBefore=$((asBefore + 1));
  elif cmp -s "$work/now" "$work/after.digest"; then asAfter=$((asAfter + 1));
  else mixed=$((mixed + 1)); fi
  [ "$(temporaries "$game")" -eq 0 ] || left=$((left + 1))
done
echo "kill harness: $trials trials (export takes ${took} us), as before $asBefore, as after $asAfter, mixed games $mixed, killed mid-transaction $strayBeforeRecovery, temporary files left after the next run $left"
[ "$mixed" -eq 0 ] && [ "$left" -eq 0 ]
