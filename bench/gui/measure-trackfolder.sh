#!/usr/bin/env bash
# The track selection dialog on folders of 1,000 and 10,000 track files, in the details view:
# the medians of RUNS runs of circuiteer-trackfolder-bench on each.
#
#   bench/gui/measure-trackfolder.sh BUILD_DIR [RUNS]
#
# BUILD_DIR is a build folder with the benchmarks (cmake -DCIRCUITEER_BUILD_BENCH=ON), RUNS
# defaults to 10. The folders are made in a temporary folder (about 500 MB for both) and
# removed afterwards. Prints one line of JSON:
#   {"runs":N,"1000":{"files":..,"max_block_ms":..,...},"10000":{...}}
set -euo pipefail

build=${1:?usage: measure-trackfolder.sh BUILD_DIR [RUNS]}
runs=${2:-10}
bench=$build/bench/gui/circuiteer-trackfolder-bench
[[ -x $bench ]] || { echo "measure-trackfolder.sh: no program $bench (build it first)" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export CIRCUITEER_CONFIG_DIR=$scratch/config XDG_RUNTIME_DIR=$scratch/runtime QT_QPA_PLATFORM=offscreen
mkdir -p "$CIRCUITEER_CONFIG_DIR" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

for count in 1000 10000; do
  "$bench" --details --make "$count" "$scratch/tracks$count" >/dev/null 2>&1 # made, and read once into the page cache
  : >"$scratch/$count.jsonl"
  for _ in $(seq "$runs"); do
    "$bench" --details "$scratch/tracks$count" 2>/dev/null >>"$scratch/$count.jsonl" || true # a timeout: nulls
  done
done

python3 - "$runs" "$scratch/1000.jsonl" "$scratch/10000.jsonl" <<'EOF'
import json, statistics, sys
def medians(path):
    rows = [json.loads(line) for line in open(path) if line.strip()]
    def median(key):
        values = [row[key] for row in rows if row[key] is not None]  # null: not reached in time
        return statistics.median(values) if values else None
    return {key: median(key) for key in rows[0]}
print(json.dumps({"runs": int(sys.argv[1]), "1000": medians(sys.argv[2]), "10000": medians(sys.argv[3])}))
EOF
