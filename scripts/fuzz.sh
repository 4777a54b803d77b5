#!/usr/bin/env bash
# Builds the libFuzzer targets (clang with the address and undefined-behaviour sanitizers, as
# the "fuzz" preset) and runs them one after the other, each from a copy of its seeds:
#
#   scripts/fuzz.sh [--seconds N] [--runs N] [--smoke | --long] [--jobs N] [TARGET...]
#
# --seconds N  fuzz each target for N seconds (default 60)
# --runs N     fuzz each target for N inputs (with --seconds too: whichever comes first)
# --smoke      a few seconds per target, for CI
# --long       the long form: 10 million inputs per target (--runs N another count), with no
#              time limit unless --seconds is given too; a target with a floor of runs
#              (min_runs below) goes on past such a time until it has them
# --jobs N     run N targets at once (default 1: one after the other); each is one process
# TARGET       FuzzInfoBlock, FuzzRecords, ... (default: every target in fuzz/)
#
# $FUZZ_ARGS adds libFuzzer options to every run (e.g. FUZZ_ARGS=-only_ascii=1).
# The build goes to build/fuzz, or to $FUZZ_BUILD_DIR; the working corpora and libFuzzer's
# logs stay there too. Prints one line per target, "fuzz TARGET: RUNS runs, N findings". An
# input that crashes, leaks, hangs or runs out of memory is saved in fuzz/regressions/TARGET/
# (where the ordinary test build replays it) and the script exits non-zero. After a finding
# the target goes on with what is left of its time or runs, up to five findings. The summary,
# with each target's seconds and runs a second, goes to last-summary.txt in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

seconds=60
seconds_given=0
runs=""
long=0
jobs=1

targets=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --seconds) seconds="$2"; seconds_given=1; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --smoke) seconds=5; seconds_given=0; runs=""; long=0; shift ;;
    --long) long=1; shift ;;
    --jobs) jobs="$2"; shift 2 ;;
    -h|--help) sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [[ $long -eq 1 && -z "$runs" ]]; then
  runs=10000000
fi
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: --jobs takes a number of targets, not $jobs" >&2; exit 2; }
if [[ ${#targets[@]} -eq 0 ]]; then
  for f in fuzz/Fuzz*.cpp; do
    name=$(basename "$f" .cpp)
    [[ "$name" == FuzzSupport ]] || targets+=("$name")
  done
fi
for t in "${targets[@]}"; do
  [[ -f "fuzz/$t.cpp" ]] || { echo "fuzz.sh: no target $t (fuzz/$t.cpp)" >&2; exit 2; }
done

# The longest input each target is given: what its reader looks at, and no more.
max_len() {
  case "$1" in
    FuzzTrackDownload) echo 65536 ;;    # a download holds a track file (up to 62,000 bytes) and more
    FuzzTrackLayout) echo 62001 ;;      # a track file the game loads, and one byte more
    FuzzCcSetup|FuzzPitStrategy|FuzzTrackSetFiles) echo 16384 ;;
    FuzzInfoBlock|FuzzJamCheck) echo 8192 ;;
    FuzzGp2TrackFiles|FuzzNamesRegion|FuzzRecords) echo 4096 ;;
    FuzzConfig) echo 1024 ;;
    FuzzGp2LapConfig) echo 4096 ;;      # a gp2lap.cfg, and the 2,000 bytes CatchTrackInfos reads
    FuzzGamePath) echo 256 ;;
    FuzzStrToInt) echo 64 ;;
    *) echo 4096 ;;
  esac
}

# The fewest inputs the long form gives a target, past a time given with --seconds if need be.
min_runs() {
  if [[ $long -eq 0 ]]; then echo 0; return; fi
  case "$1" in
    FuzzTrackLayout) echo 1000000 ;;
    *) echo 0 ;;
  esac
}

build=${FUZZ_BUILD_DIR:-$repo/build/fuzz}
mkdir -p "$build"
build=$(cd "$build" && pwd)
cmake -S "$repo" -B "$build" -G Ninja \
  -DCIRCUITEER_WERROR=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined" \
  -DCIRCUITEER_BUILD_FUZZ=ON -DCIRCUITEER_BUILD_GUI=OFF -DCIRCUITEER_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

# The number of inputs a libFuzzer log says it ran.
runs_in_log() {
  local n
  n=$(grep -a -o 'stat::number_of_executed_units: [0-9]*' "$1" | tail -1 | grep -o '[0-9]*$' || true)
  [[ -n "$n" ]] || n=$(grep -a -o '^Done [0-9]* runs' "$1" | tail -1 | grep -o '[0-9][0-9]*' || true)
  [[ -n "$n" ]] || n=$(grep -a -o '^#[0-9]*' "$1" | tail -1 | tr -d '#' || true)
  echo "${n:-0}"
}

summaries="$build/summaries"
rm -rf "$summaries"
mkdir -p "$summaries"

# Fuzzes one target; its summary line goes to $summaries/TARGET.
fuzz_target() {
  local t=$1
  corpus="$build/corpus/$t"
  artifacts="$build/artifacts/$t"
  logs="$build/logs/$t"
  mkdir -p "$corpus" "$artifacts" "$logs"
  if [[ -d "fuzz/seeds/$t" ]]; then
    cp -n fuzz/seeds/"$t"/* "$corpus"/ 2>/dev/null || true
  fi
  total_runs=0
  findings=0
  start=$(date +%s)
  attempt=0
  floor=$(min_runs "$t")
  while :; do
    attempt=$((attempt + 1))
    budget=()
    if [[ -n "$runs" ]]; then
      left=$((runs - total_runs))
      [[ $left -gt 0 ]] || break
      budget+=(-runs="$left")
    fi
    if [[ -z "$runs" || $seconds_given -eq 1 ]]; then
      left=$((seconds - ($(date +%s) - start)))
      if [[ $left -le 0 ]]; then
        # The time is up: a target short of its floor goes on for the runs it lacks.
        [[ $total_runs -lt $floor ]] || break
        budget=(-runs=$((floor - total_runs)))
      else
        budget+=(-max_total_time="$left")
      fi
    fi
    log="$logs/run-$attempt.log"
    found="$artifacts/$(date +%Y%m%d-%H%M%S)-$attempt"
    mkdir -p "$found"
    set +e
    "$build/fuzz/$t" "${budget[@]}" -max_len="$(max_len "$t")" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$found/" ${FUZZ_ARGS:-} "$corpus" >"$log" 2>&1
    status=$?
    set -e
    ran=$(runs_in_log "$log")
    total_runs=$((total_runs + ran))
    new=$(find "$found" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
    rmdir "$found" 2>/dev/null || true
    if [[ $status -eq 0 && $new -eq 0 ]]; then
      [[ $total_runs -lt $floor && $ran -gt 0 ]] || break
      continue
    fi
    if [[ $new -eq 0 ]]; then
      echo "fuzz $t: libFuzzer stopped ($status) without an input; see $log" >&2
      findings=$((findings + 1))
      break
    fi
    findings=$((findings + new))
    mkdir -p "fuzz/regressions/$t"
    find "$found" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) \
      -exec cp -n {} "fuzz/regressions/$t/" \;
    echo "fuzz $t: finding saved in fuzz/regressions/$t/ (log $log)" >&2
    grep -a -m3 -E 'ERROR|broken promise|runtime error' "$log" | sed 's/^/    /' >&2 || true
    [[ $findings -lt 5 ]] || break
  done
  elapsed=$(($(date +%s) - start))
  line="fuzz $t: $total_runs runs, $findings findings"
  echo "$line"
  echo "$line ($elapsed s, $((total_runs / (elapsed > 0 ? elapsed : 1))) runs/s)" >"$summaries/$t"
}

if [[ $jobs -eq 1 ]]; then
  for t in "${targets[@]}"; do
    fuzz_target "$t"
  done
else
  for t in "${targets[@]}"; do
    while [[ $(jobs -rp | wc -l) -ge $jobs ]]; do
      wait -n || true
    done
    fuzz_target "$t" &
  done
  wait
fi

failed=0
: >"$build/last-summary.txt"
for t in "${targets[@]}"; do
  if [[ -f "$summaries/$t" ]]; then
    cat "$summaries/$t" >>"$build/last-summary.txt"
    grep -q ', 0 findings' "$summaries/$t" || failed=1
  else
    echo "fuzz $t: no summary (the run stopped early)" >>"$build/last-summary.txt"
    failed=1
  fi
done
exit $failed
