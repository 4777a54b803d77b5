#!/usr/bin/env bash
# Kills every writing command of circuiteer-cli at random moments, many times each, and checks
# after each kill that the next command on the game, whichever it is (each read-only command in
# turn, with and without --game), leaves the game whole, its backups included: exactly as
# before the command or exactly as after it, with no temporary file of ours left.
# Usage: kill-writers.sh CLI [TRIALS_PER_WRITER [WRITER...]]
# (WRITER: the first word of a writer's name below, such as export or records; all by default)
set -euo pipefail
CLI=$(realpath "$1"); trials=${2:-300}; shift $(( $# < 2 ? $# : 2 )); only=" $* "
. "$(dirname "$0")/season-lib.sh"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
export CIRCUITEER_CONFIG_DIR=$work/no-config   # the game is always named with --game
mkdir -p "$CIRCUITEER_CONFIG_DIR"

# The games the writers start from.
"$CLI" sandbox "$work/fresh" >/dev/null
make_seasons "$work/fresh" "$work"
cp -r --sparse=always "$work/fresh" "$work/scratch"
"$CLI" --game "$work/scratch" records reset 3:00.000 01-01-99 --yes >/dev/null
"$CLI" --game "$work/scratch" records save "$work/league.REC" >/dev/null
cp -r --sparse=always "$work/fresh" "$work/damaged"
patch_bytes "$work/damaged/circuits/f1ct02.dat" 100 01          # wrong check words now
cp -r --sparse=always "$work/fresh" "$work/exported"
"$CLI" --game "$work/exported" export "$work/b" >/dev/null      # backups to restore from

# writer NAME | the game it starts from | its command ($game is the game's folder)
writers=$(cat <<'EOF'
export           | fresh    | export "$work/b"
settings set     | fresh    | settings set QuickRaceLength=55 FuelQual=7 AidMasks=1,2,3,4,5
year             | fresh    | year 1996
records load     | fresh    | records load "$work/league.REC"
records reset    | fresh    | records reset 3:00.000 01-01-99 --yes
setup            | fresh    | setup "$game/circuits/f1ct03.dat" FrontWing=5 Gear6=70 Compound=A
pit              | fresh    | pit "$game/circuits/f1ct03.dat" Laps=40 OneStopStart=12
pit without --game | fresh  | pit "$game/circuits/f1ct03.dat" Laps=41
setup without --game | fresh | setup "$game/circuits/f1ct05.dat" FrontWing=7
checksum --fix   | damaged  | checksum "$game/circuits/f1ct02.dat" --fix
restore          | exported | restore --yes
EOF
)

# next_command N: the Nth trial's next command on the game, each read-only one in turn.
next_command() {
  local f="$game/circuits/f1ct03.dat"
  case $(( $1 % 10 )) in
    0) "$CLI" --game "$game" detect ;;
    1) "$CLI" setup "$f" ;;
    2) "$CLI" pit "$f" ;;
    3) "$CLI" checksum "$f" ;;
    4) "$CLI" info "$f" ;;
    5) "$CLI" --game "$game" jam-check "$f" ;;
    6) "$CLI" --game "$game" year ;;
    7) "$CLI" --game "$game" records show ;;
    8) "$CLI" --game "$game" settings ;;
    9) "$CLI" --game "$game" setup "$f" ;;
  esac >/dev/null 2>&1 || true
}

report="| writer | trials | as before | as after | mixed | killed mid-transaction | temporaries left |"$'\n'"|---|---|---|---|---|---|---|"
bad=0
while IFS='|' read -r name from command; do
  name=$(echo $name); from=$(echo $from); command=$(echo "$command" | sed 's/^ *//; s/ *$//')
  [ "$only" = "  " ] || [[ "$only" == *" ${name%% *} "* ]] || continue
  game="$work/game"
  eval "args=($command)"   # the words of the command, $game and $work filled in
  gameopt=(--game "$game"); [[ "$name" == *"without --game"* ]] && gameopt=()

  # The game before and after one whole run, and how long a run takes.
  rm -rf "$game"; cp -r --sparse=always "$work/$from" "$game"
  digest_all "$game" >"$work/before.digest"
  start=$(date +%s%N)
  "$CLI" "${gameopt[@]}" "${args[@]}" >/dev/null 2>&1
  took=$(( ($(date +%s%N) - start) / 1000 ))     # microseconds
  digest_all "$game" >"$work/after.digest"
  if cmp -s "$work/before.digest" "$work/after.digest"; then
    echo "$name: the command changed nothing, so a kill cannot show anything"; exit 1
  fi

  mixed=0; left=0; asBefore=0; asAfter=0; midway=0
  for ((t = 1; t <= trials; t++)); do
    rm -rf "$game"; cp -r --sparse=always "$work/$from" "$game"
    "$CLI" "${gameopt[@]}" "${args[@]}" >/dev/null 2>&1 & pid=$!
    # A moment anywhere in the run, and a little beyond.
    delay=$(( RANDOM * 32768 + RANDOM )); delay=$(( delay % (took * 12 / 10 + 1) ))
    sleep "$(printf '%d.%06d' $((delay / 1000000)) $((delay % 1000000)))"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ "$(temporaries "$game")" -eq 0 ] || midway=$((midway + 1))
    next_command $t                                        # the next start
    digest_all "$game" >"$work/now"
    if cmp -s "$work/now" "$work/before.digest"; then asBefore=$((asBefore + 1));
    elif cmp -s "$work/now" "$work/after.digest"; then asAfter=$((asAfter + 1));
    else mixed=$((mixed + 1)); fi
    [ "$(temporaries "$game")" -eq 0 ] || left=$((left + 1))
  done
  echo "kill writers: $name: $trials trials (a run takes ${took} us), as before $asBefore, as after $asAfter, mixed games $mixed, killed mid-transaction $midway, temporary files left after the next run $left"
  report+=$'\n'"| $name | $trials | $asBefore | $asAfter | $mixed | $midway | $left |"
  [ "$mixed" -eq 0 ] && [ "$left" -eq 0 ] || bad=$((bad + 1))
done <<<"$writers"

[ -n "${KILL_REPORT_MD:-}" ] && printf '%s\n' "$report" >"$KILL_REPORT_MD"
[ "$bad" -eq 0 ]
