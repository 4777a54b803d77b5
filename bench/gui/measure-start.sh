#!/usr/bin/env bash
# The desktop program's start against an empty Qt window: the medians of RUNS starts of each
# under a private Xvfb, measured by circuiteer-firstmap.
#
#   bench/gui/measure-start.sh BUILD_DIR [RUNS] [CIRCUITEER]
#
# BUILD_DIR is a build folder with the benchmarks (cmake -DCIRCUITEER_BUILD_BENCH=ON), RUNS
# defaults to 10, CIRCUITEER to BUILD_DIR/src/ui/circuiteer. Circuiteer runs on a sandbox game
# of its own (config.ini in a temporary CIRCUITEER_CONFIG_DIR) with HOME and the XDG folders
# in temporary folders, so nothing of the machine's user is read or written. It shows its
# splash and then the main window: two maps; the empty window one.
# Prints one line of JSON:
#   {"runs":N,"circuiteer":{"first_map_ms":..,"kth_map_ms":..,"peak_rss_kb":..,"rss_kb":..},
#    "empty_window":{...}}
set -euo pipefail

build=${1:?usage: measure-start.sh BUILD_DIR [RUNS] [CIRCUITEER]}
runs=${2:-10}
circuiteer=${3:-$build/src/ui/circuiteer}
firstmap=$build/bench/gui/circuiteer-firstmap
empty=$build/bench/gui/circuiteer-empty-window
cli=$build/src/cli/circuiteer-cli
for program in "$circuiteer" "$firstmap" "$empty" "$cli"; do
  [[ -x $program ]] || { echo "measure-start.sh: no program $program (build it first)" >&2; exit 1; }
done

scratch=$(mktemp -d)
xvfb_pid=
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# A display of our own: any top-level window on it counts as the program's.
display=
for n in $(seq 90 130); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
    display=:$n
    break
  fi
done
[[ -n $display ]] || { echo "measure-start.sh: no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -e /tmp/.X11-unix/X${display#:} ]] && break
  sleep 0.05
done

mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/cache" "$scratch/runtime" "$scratch/circuiteer"
chmod 700 "$scratch/runtime"
"$cli" sandbox "$scratch/game" >/dev/null
printf '// Don'"'"'t change this file !!\r\n%s/\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n' "$scratch/game" \
  >"$scratch/circuiteer/config.ini"

run() { # K PROGRAM -> one JSON line
  local maps=$1
  shift
  env -i PATH="$PATH" DISPLAY="$display" HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" \
    XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime" \
    CIRCUITEER_CONFIG_DIR="$scratch/circuiteer" \
    "$firstmap" --maps "$maps" --settle-ms 500 --timeout-ms 30000 -- "$@"
}

# One warm-up start of each (the page cache), then the measured ones.
run 2 "$circuiteer" >/dev/null
run 1 "$empty" >/dev/null
: >"$scratch/circuiteer.jsonl"
: >"$scratch/empty.jsonl"
for _ in $(seq "$runs"); do
  run 2 "$circuiteer" >>"$scratch/circuiteer.jsonl"
  run 1 "$empty" >>"$scratch/empty.jsonl"
done

python3 - "$runs" "$scratch/circuiteer.jsonl" "$scratch/empty.jsonl" <<'EOF'
import json, statistics, sys
runs = int(sys.argv[1])
def medians(path):
    rows = [json.loads(line) for line in open(path) if line.strip()]
    return {key: statistics.median(row[key] for row in rows) for key in rows[0]}
print(json.dumps({"runs": runs, "circuiteer": medians(sys.argv[2]), "empty_window": medians(sys.argv[3])}))
EOF
