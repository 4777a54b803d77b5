#!/usr/bin/env bash
# Kills every writing command of circuiteer-cli at random moments, many times each, and checks
# after each kill that the next command on the game, whichever it is (each read-only command in
# turn, with and without --game), leaves the game whole, its backups included: exactly as
# before the command or exactly as after it, with no temporary file of ours left.
#
# A trial's first kill falls anywhere in one whole run (and a little beyond). A kill that left
# no file of the transaction behind landed before it or after it; the trial then kills again,
# aimed between the latest moment seen to land before and the earliest seen to land after,
# until a kill lands inside the transaction (at most KILL_ATTEMPTS kills a trial, 10 unless
# set). Every kill is checked the same way. A writer none of whose kills landed inside its
# transaction fails: its trials proved nothing about an interrupted change.
# Usage: kill-writers.sh CLI [TRIALS_PER_WRITER [WRITER...]]
# (WRITER: a writer's name below with its blanks as _ and without dashes, such as
# pit_without_game or checksum_fix; or the first word of names, such as records, for every
# writer whose name starts with it when no name is that word alone; all by default)
set -euo pipefail
CLI=$(realpath "$1"); trials=${2:-300}; shift $(( $# < 2 ? $# : 2 )); only=" $* "
attempts=${KILL_ATTEMPTS:-10}
. "$(dirname "$0")/season-lib.sh"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
export CIRCUITEER_CONFIG_DIR=$work/no-config   # no config.ini: each command names its game
mkdir -p "$CIRCUITEER_CONFIG_DIR"
# The season library of every command: it starts each run as the writer's library of the
# table's fourth column (empty when there is none) and is compared with the game.
export CIRCUITEER_DATA_DIR=$work/data

# writer NAME | the game it starts from | its command ($game is the game's folder) [| the
# season library it starts from]
writers=$(cat <<'EOF_WRITERS'
export           | fresh    | export "$work/b"
export --gp2lap  | gp2lap   | export "$work/b" --gp2lap
season install   | fresh    | season install "$work/L98.gp2season" | none
season switch    | fresh    | season switch "League 98" --force | library
track add        | fresh    | track add "$work/variants.zip"
settings set     | fresh    | settings set QuickRaceLength=55 FuelQual=7 AidMasks=1,2,3,4,5
year             | fresh    | year 1996
records load     | fresh    | records load "$work/league.REC"
records reset    | fresh    | records reset 3:00.000 01-01-99 --yes
setup            | fresh    | setup "$game/circuits/f1ct03.dat" FrontWing=5 Gear6=70 Compound=A
pit              | fresh    | pit "$game/circuits/f1ct03.dat" Laps=50 OneStopStart=12
pit without --game | fresh  | pit "$game/circuits/f1ct03.dat" Laps=51
setup without --game | fresh | setup "$game/circuits/f1ct05.dat" FrontWing=7
checksum --fix   | damaged  | checksum "$game/circuits/f1ct02.dat" --fix
restore          | exported | restore --yes
EOF_WRITERS
)

# slug NAME: the name as a WRITER argument gives it.
slug() { local s=${1//--/}; s=$(echo $s); echo "${s// /_}"; }

# chosen NAME: whether the WRITER arguments take this writer.
chosen() {
  [ "$only" = "  " ] && return 0
  local s; s=$(slug "$1")
  [[ "$only" == *" $s "* ]] && return 0
  local first=${s%%_*} n
  [[ "$only" == *" $first "* ]] || return 1
  while IFS='|' read -r n _; do               # the word names a writer alone: that one only
    [ "$(slug "$n")" = "$first" ] && return 1
  done <<<"$writers"
  return 0
}

# The games the writers start from and the files they read, made when first needed.
prepare() { # prepare WHAT
  [ -e "$work/$1" ] && return 0
  case $1 in
    fresh) "$CLI" sandbox "$work/fresh" >/dev/null ;;
    b) prepare fresh; make_seasons "$work/fresh" "$work" ;;
    league.REC)
      prepare fresh
      cp -r --sparse=always "$work/fresh" "$work/scratch"
      "$CLI" --game "$work/scratch" records reset 3:00.000 01-01-99 --yes >/dev/null
      "$CLI" --game "$work/scratch" records save "$work/league.REC" >/dev/null ;;
    damaged)
      prepare fresh
      cp -r --sparse=always "$work/fresh" "$work/damaged"
      patch_bytes "$work/damaged/circuits/f1ct02.dat" 100 01          # wrong check words now
      ;;
    L98.gp2season)                       # a season of the player's own track in slot 5
      prepare fresh
      cp -r --sparse=always "$work/fresh" "$work/scratch-pack"
      "$CLI" --game "$work/scratch-pack" import "$work/L98" >/dev/null
      cp "$work/fresh/circuits/f1ct05.dat" "$work/mine.dat"
      patch_bytes "$work/mine.dat" 3000 41
      "$CLI" checksum "$work/mine.dat" --fix >/dev/null
      "$CLI" --game "$work/scratch-pack" edit "$work/L98" --name "League 98" 5:TrackFile="$work/mine.dat" >/dev/null
      "$CLI" --game "$work/scratch-pack" season pack "$work/L98" "$work/L98.gp2season" >/dev/null ;;
    phoenix.zip)                # made-up track downloads: one track, and two variants
      "$CLI" sandbox "$work/download-game" --download "$work/phoenix.zip" >/dev/null
      python3 - "$work" <<'EOF_ZIP' ;;
import sys, zipfile
work = sys.argv[1]
files = {i.filename: zipfile.ZipFile(work + "/phoenix.zip").read(i) for i in zipfile.ZipFile(work + "/phoenix.zip").infolist()}
wet = bytearray(files["phoenix.dat"]); wet[5000] ^= 0x57
files["phoenix_wet.dat"] = bytes(wet)
with zipfile.ZipFile(work + "/variants.zip", "w") as z:
    for name in sorted(files):
        z.writestr(name, files[name])
EOF_ZIP
    data-none) mkdir -p "$work/data-none" ;;
    data-library)                                              # League 98 installed
      prepare L98.gp2season
      CIRCUITEER_DATA_DIR=$work/data-library "$CLI" --game "$work/fresh" season install "$work/L98.gp2season" >/dev/null ;;
    gp2lap)                  # run through GP2Lap, which loads slot 4 from a file of its own
      prepare fresh
      cp -r --sparse=always "$work/fresh" "$work/gp2lap"
      mkdir -p "$work/gp2lap/tracks"; cp "$work/fresh/circuits/f1ct09.dat" "$work/gp2lap/tracks/jerez.dat"
      printf '; GP2Lap\r\n[Tracks]\r\nf1ct04 = "tracks\\jerez.dat"\r\nMode = 2\r\n' >"$work/gp2lap/gp2lap.cfg" ;;
    exported)                                                            # backups to restore
      prepare b
      cp -r --sparse=always "$work/fresh" "$work/exported"
      "$CLI" --game "$work/exported" export "$work/b" >/dev/null ;;
  esac
}

# next_command N: the Nth kill's next command on the game, each read-only one in turn.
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

random_below() { # random_below N: 0 ... N-1 into $delay (no subshell: the kill keeps its aim)
  delay=$(( (RANDOM * 32768 + RANDOM) % ($1 > 0 ? $1 : 1) ))
}

report="| writer | trials | kills | as before | as after | mixed | killed mid-transaction | temporaries left |"$'\n'"|---|---|---|---|---|---|---|---|"
bad=0; ran=0; kills=0
# fresh_copy: the game (and the season library) as the writer starts from them.
fresh_copy() {
  rm -rf "$game" "$CIRCUITEER_DATA_DIR"; cp -r --sparse=always "$work/$from" "$game"
  cp -r "$work/data-$data" "$CIRCUITEER_DATA_DIR"
}
# state_digest: the game, its backups included, and the season library.
state_digest() { digest_all "$game"; echo library; digest_all "$CIRCUITEER_DATA_DIR"; }
# leftovers: our transaction files in the game and the library, and the library's own working
# folders of a season being replaced or a track being removed.
leftovers() {
  echo $(( $(temporaries "$game") + $(temporaries "$CIRCUITEER_DATA_DIR") +
           $(find "$CIRCUITEER_DATA_DIR" -mindepth 2 -maxdepth 2 \( -name '.new-*' -o -name '.old-*' -o -name '.gone-*' \) | wc -l) ))
}

while IFS='|' read -r name from command data; do
  name=$(echo $name); from=$(echo $from); command=$(echo "$command" | sed 's/^ *//; s/ *$//')
  data=$(echo $data); data=${data:-none}
  chosen "$name" || continue
  ran=$((ran + 1))
  game="$work/game"
  prepare "$from"
  prepare "data-$data"
  [[ "$command" != *L98.gp2season* ]] || prepare L98.gp2season
  [[ "$command" != *variants.zip* ]] || prepare phoenix.zip
  [[ "$command" != *'$work/b'* ]] || prepare b
  [[ "$command" != *league.REC* ]] || prepare league.REC
  eval "args=($command)"   # the words of the command, $game and $work filled in
  gameopt=(--game "$game"); [[ "$name" == *"without --game"* ]] && gameopt=()

  # The game before and after one whole run, and how long a run takes.
  fresh_copy
  state_digest >"$work/before.digest"
  start=$(date +%s%N)
  "$CLI" "${gameopt[@]}" "${args[@]}" >/dev/null 2>&1
  took=$(( ($(date +%s%N) - start) / 1000 ))     # microseconds
  state_digest >"$work/after.digest"
  if cmp -s "$work/before.digest" "$work/after.digest"; then
    echo "$name: the command changed nothing, so a kill cannot show anything"; exit 1
  fi

  # The moments seen to land before the transaction (lo) and after it (hi).
  lo=0; hi=$(( took * 12 / 10 + 1 ))
  mixed=0; left=0; asBefore=0; asAfter=0; midway=0; n=0
  for ((t = 1; t <= trials; t++)); do
    for ((a = 1; a <= attempts; a++)); do
      n=$((n + 1))
      if [ "$a" -eq 1 ]; then
        random_below $(( took * 12 / 10 + 1 ))     # anywhere in the run, a little beyond
      else
        random_below $(( hi - lo )); delay=$(( lo + delay ))   # between before and after
      fi
      printf -v pause '%d.%06d' $((delay / 1000000)) $((delay % 1000000))
      fresh_copy
      "$CLI" "${gameopt[@]}" "${args[@]}" >/dev/null 2>&1 & pid=$!
      sleep "$pause"
      kill -9 "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      inside=0
      if [ "$(leftovers)" -ne 0 ]; then
        inside=1; midway=$((midway + 1))
      else
        state_digest >"$work/now"
        if cmp -s "$work/now" "$work/before.digest"; then
          (( delay < hi )) && lo=$delay
        elif cmp -s "$work/now" "$work/after.digest"; then
          (( delay > lo )) && hi=$delay
        fi
        # Runs vary: when the two have met, look around them again.
        if (( hi - lo < took / 50 + 1 )); then
          lo=$(( lo > took / 10 ? lo - took / 10 : 0 )); hi=$(( hi + took / 10 ))
        fi
      fi
      next_command $n                                        # the next start
      "$CLI" season list >/dev/null 2>&1 || true             # ... and of the libraries
      "$CLI" track list >/dev/null 2>&1 || true
      state_digest >"$work/now"
      if cmp -s "$work/now" "$work/before.digest"; then asBefore=$((asBefore + 1));
      elif cmp -s "$work/now" "$work/after.digest"; then asAfter=$((asAfter + 1));
      else mixed=$((mixed + 1)); fi
      [ "$(leftovers)" -eq 0 ] || left=$((left + 1))
      [ "$inside" -eq 0 ] || break
    done
  done
  kills=$((kills + n))
  echo "kill writers: $name: $trials trials, $n kills (a run takes ${took} us), as before $asBefore, as after $asAfter, mixed games $mixed, killed mid-transaction $midway, temporary files left after the next run $left"
  report+=$'\n'"| $name | $trials | $n | $asBefore | $asAfter | $mixed | $midway | $left |"
  if [ "$midway" -eq 0 ]; then
    echo "kill writers: $name: no kill landed inside the transaction, so the trials show nothing about an interrupted change"
  fi
  [ "$mixed" -eq 0 ] && [ "$left" -eq 0 ] && [ "$midway" -gt 0 ] || bad=$((bad + 1))
done <<<"$writers"

[ -n "${KILL_REPORT_MD:-}" ] && printf '%s\n' "$report" >"$KILL_REPORT_MD"
if [ "$ran" -eq 0 ]; then
  echo "kill writers: no writer is named$only"; exit 2
fi
[ "$bad" -eq 0 ]
