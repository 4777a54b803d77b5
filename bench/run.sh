#!/usr/bin/env bash
# The performance table: builds an optimised Circuiteer and measures what players wait for,
# each against a plain reference doing the same bytes' work, and writes docs/performance.md
# (with the cost curve as docs/performance-curve.png).
#
#   bench/run.sh            every row, the cost curve at 1x, 10x and 100x, the micro-benchmarks
#   bench/run.sh --quick    fewer rounds and no 100x step (a few minutes; for trying the script)
#   bench/run.sh --row ID   one row of the table (P8, ...) and its system calls, printed; the page
#                           is left as it is (for a row that is new or was worked on)
#
# Measures are whole processes timed by hyperfine. A and B run in rounds, one after the other in
# each round; a round's ratio is A's median over B's (wall) and A's user+system over B's (cpu),
# and the table shows the median of the rounds' ratios, so a busy moment of the machine falls on
# both sides of the same pair. Run it on a quiet machine: the load average is noted.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

rounds=5 runs=5 curve_rounds=3 curve_runs=3 scales=(1 10 100) gui_runs=10 only=""
case "${1:-}" in
  "") ;;
  --quick) rounds=2 runs=3 curve_rounds=1 curve_runs=3 scales=(1 10) gui_runs=3 ;;
  --row) [[ -n "${2:-}" ]] || { echo "bench/run.sh: --row needs a row's id (P8, ...)" >&2; exit 2; }; only=$2 ;;
  -h | --help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "bench/run.sh: unknown option '$1'; usage: bench/run.sh [--quick | --row ID]" >&2; exit 2 ;;
esac
# wanted ID: whether the row ID is measured in this run.
wanted() { [[ -z "$only" || "$1" == "$only" ]]; }

scripts/install-deps.sh --bench

stage() { echo "== $1 ($(date +%T))" >&2; }

stage "release build"
cmake --preset release -DCIRCUITEER_BUILD_BENCH=ON >/dev/null
if [[ -z "$only" ]]; then
  cmake --build --preset release >/dev/null
else
  cmake --build --preset release --target circuiteer-cli circuiteer-hello >/dev/null
fi
bin=$root/build/release
cli=$bin/src/cli/circuiteer-cli
gui=$bin/src/ui/circuiteer

work=$(mktemp -d "${TMPDIR:-/tmp}/circuiteer-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export CIRCUITEER_DATA_DIR=$work/library
mkdir -p "$HOME"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# ---------------------------------------------------------------------------------------------
# Fixtures: a sandbox game, two seasons whose sixteen track files all differ, track folders.

# make_game DIR N: a sandbox game whose circuits folder holds N track files (its sixteen and
# copies), with two TrackSets beside it: A (the sandbox's tracks) and B (sixteen other tracks).
make_game() {
  local dir=$1 n=$2 i name
  "$cli" sandbox "$dir/game" >/dev/null
  mkdir -p "$dir/seasonA" "$dir/seasonB"
  i=0
  for f in "$dir"/game/circuits/*.dat; do
    i=$((i + 1)); name=$(printf %02d "$i")
    cp "$f" "$dir/seasonA/a$name.dat"
    cp "$f" "$dir/seasonB/b$name.dat"
    "$cli" setup "$dir/seasonB/b$name.dat" FrontWing=$((i + 20)) >/dev/null
  done
  for ((i = 17; i <= n; i++)); do
    cp "$dir/seasonA/a$(printf %02d $(((i - 1) % 16 + 1))).dat" "$dir/game/circuits/x$(printf %04d "$i").dat"
  done
  "$cli" --game "$dir/game" import "$dir/installed" >/dev/null
  local a=() b=()
  for i in $(seq 1 16); do
    name=$(printf %02d "$i")
    a+=("$i:TrackFile=$dir/seasonA/a$name.dat")
    b+=("$i:TrackFile=$dir/seasonB/b$name.dat")
  done
  for s in A B; do cp "$dir/installed.set" "$dir/$s.set"; cp "$dir/installed.snf" "$dir/$s.snf"; done
  "$cli" edit "$dir/A" "${a[@]}" >/dev/null
  "$cli" edit "$dir/B" "${b[@]}" >/dev/null
  # Exporting one season and then the other alternates every track file (backups already made).
  "$cli" --game "$dir/game" --yes export "$dir/B" >/dev/null
  "$cli" --game "$dir/game" --yes export "$dir/A" >/dev/null
  "$cli" --game "$dir/game" import "$dir/installed" >/dev/null
  # The alternating commands: ours and the copy of the same files.
  cat >"$dir/export-other.sh" <<EOF
if [ -e "$dir/switched-b" ]; then rm "$dir/switched-b"; s=A; else : >"$dir/switched-b"; s=B; fi
exec "$cli" --game "$dir/game" --yes export "$dir/\$s" >/dev/null
EOF
  cat >"$dir/copy-other.sh" <<EOF
if [ -e "$dir/cp-b" ]; then rm "$dir/cp-b"; s=a; S=A; else : >"$dir/cp-b"; s=b; S=B; fi
mkdir -p "$dir/copies"
i=0
for f in "$dir"/season\$S/*.dat; do i=\$((i+1)); cp "\$f" "$dir/copies/f1ct\$(printf %02d \$i).dat"; done
exec sync -f "$dir/copies"
EOF
  # The sixteen files the season check reads, for its reference.
  (cd "$dir/game/circuits" && ls f1ct*.dat | sed "s|^|$dir/game/circuits/|") >"$dir/season-tracks.txt"
}

# make_folder DIR N: N track files (copies of the sandbox's sixteen).
make_folder() {
  local dir=$1 n=$2 i
  mkdir -p "$dir"
  for ((i = 1; i <= n; i++)); do
    cp "$fixtures/seasonA/a$(printf %02d $(((i - 1) % 16 + 1))).dat" "$dir/t$(printf %05d "$i").dat"
  done
}

# make_download FILE: a track download as players find them, about 2 MB packed, 30 entries under
# one top folder in the game's tree: a track file (the sandbox's, its JAM list naming the 28
# JAMs, fresh check words), 28 JAM files of 100 KB of bytes that deflate to about 70 %, and a
# readme.
make_download() {
  "$cli" sandbox "$work/download-game" --download "$work/sandbox-download.zip" >/dev/null
  python3 - "$work/sandbox-download.zip" "$1" <<'PY'
import random, struct, sys, zipfile
source, out = sys.argv[1:3]
with zipfile.ZipFile(source) as z:
    track = z.read("phoenix.dat")
names = ["gamejams\\bench\\bench%02d.jam" % n for n in range(1, 29)]
# The two bytes before the names count them.
at = track.index(b"gamejams\\")
covered = track[: at - 2] + struct.pack("<H", len(names)) + b"".join(n.encode() + b"\0" for n in names)
s = r = 0
for b in covered:
    s = (s + b) & 0xFFFF
    r = (((r << 3) | (r >> 13)) + b) & 0xFFFF
random.seed(1996)
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("Bench 1997/circuits/bench.dat", covered + struct.pack("<HH", s, r))
    for name in names:
        z.writestr("Bench 1997/" + name.replace("\\", "/"), bytes(random.choice(b"JAM0123456789abcdefghijklmnopqrstuvwxyz") for _ in range(100_000)))
    z.writestr("Bench 1997/readme.txt", "Bench 1997: a made-up track of 28 JAM files.\r\n" * 40)
PY
  rm -rf "$work/download-game" "$work/sandbox-download.zip"
}

# pack_scripts DIR GAME PACK [LIBRARY]: DIR/install.sh (season install of PACK; into an empty
# library when LIBRARY is given), DIR/unzip.sh (its reference) and DIR/switch.sh (season switch
# to A and to B in turn).
pack_scripts() {
  local dir=$1 game=$2 pack=$3 library=${4:-}
  {
    if [[ -n "$library" ]]; then echo "rm -rf \"$library\""; fi
    echo "exec \"$cli\" --game \"$game\" --yes season install \"$pack\" >/dev/null"
  } >"$dir/install.sh"
  printf 'rm -rf "%s"\nexec unzip -q "%s" -d "%s"\n' "$dir/unzipped" "$pack" "$dir/unzipped" >"$dir/unzip.sh"
  cat >"$dir/switch.sh" <<EOF
if [ -e "$dir/switched-b" ]; then rm "$dir/switched-b"; s=A; else : >"$dir/switched-b"; s=B; fi
exec "$cli" --game "$game" --yes season switch --force "\$s" >/dev/null
EOF
}

stage "fixtures"
fixtures=$work/x1
make_game "$fixtures" 16
make_folder "$work/folder1000" 1000
head -c $((256 << 20)) /dev/urandom >"$work/big.bin"
"$cli" --game "$fixtures/game" season pack "$fixtures/B" "$work/B.gp2season" >/dev/null
"$cli" --game "$fixtures/game" season pack "$fixtures/A" "$work/A.gp2season" >/dev/null
pack_scripts "$work" "$fixtures/game" "$work/B.gp2season" "$work/library"
# (A season is named after its set file when the set has no name: "A" and "B".)
make_download "$work/download.zip"
# Adding the download into an empty track library, and unpacking it into an empty folder.
printf 'rm -rf "%s"\nCIRCUITEER_DATA_DIR="%s" exec "%s" track add "%s" >/dev/null\n' \
  "$work/track-library" "$work/track-library" "$cli" "$work/download.zip" >"$work/track-add.sh"
printf 'rm -rf "%s"\nmkdir "%s"\nexec bsdtar -xf "%s" -C "%s"\n' \
  "$work/unpacked" "$work/unpacked" "$work/download.zip" "$work/unpacked" >"$work/bsdtar.sh"

# ---------------------------------------------------------------------------------------------
# Measuring.

results=$work/results.tsv # id, A ms, B ms, wall ratio, cpu ratio
: >"$results"

median() { sort -g | awk '{v[NR]=$1} END{ if (NR==0) {print "nan"; exit} if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2 }'; }

# pair ID ROUNDS RUNS A B [PREPARE]: A and B timed in rounds; one line into $results.
# PAIR_OPTIONS: more hyperfine options for this pair.
pair() {
  local id=$1 nrounds=$2 nruns=$3 a=$4 b=$5 prep=${6:-}
  wanted "$id" || return 0
  local csv=$work/round.csv r
  local wall=() cpu=() ams=() bms=()
  for ((r = 1; r <= nrounds; r++)); do
    local args=(-N --style none -w 1 -r "$nruns" --export-csv "$csv" ${PAIR_OPTIONS:-})
    [[ -n "$prep" ]] && args+=(--prepare "$prep")
    # hyperfine's warnings about outliers are noise here (the rounds take care of them); its
    # errors are shown.
    if ! hyperfine "${args[@]}" "$a" "$b" >/dev/null 2>"$work/hyperfine.err"; then
      cat "$work/hyperfine.err" >&2
      return 1
    fi
    # command,mean,stddev,median,user,system,min,max — read from the end (commands hold commas).
    local line_a line_b
    line_a=$(sed -n 2p "$csv"); line_b=$(sed -n 3p "$csv")
    local ma ua sa mb ub sb
    read -r ma ua sa <<<"$(awk -F, '{print $(NF-4), $(NF-3), $(NF-2)}' <<<"$line_a")"
    read -r mb ub sb <<<"$(awk -F, '{print $(NF-4), $(NF-3), $(NF-2)}' <<<"$line_b")"
    ams+=("$ma"); bms+=("$mb")
    wall+=("$(awk -v a="$ma" -v b="$mb" 'BEGIN{print a/b}')")
    cpu+=("$(awk -v a="$ua" -v b="$ub" -v c="$sa" -v d="$sb" 'BEGIN{print (a+c)/(b+d)}')")
  done
  printf '%s\t%.1f\t%.1f\t%.2f\t%.2f\n' "$id" \
    "$(printf '%s\n' "${ams[@]}" | median | awk '{print $1*1000}')" \
    "$(printf '%s\n' "${bms[@]}" | median | awk '{print $1*1000}')" \
    "$(printf '%s\n' "${wall[@]}" | median)" "$(printf '%s\n' "${cpu[@]}" | median)" >>"$results"
  echo "   $(tail -1 "$results")" >&2
}

g=$fixtures/game
tracks16=$(tr '\n' ' ' <"$fixtures/season-tracks.txt")
files1000=$(ls "$work"/folder1000/*.dat | tr '\n' ' ')

stage "P0 the start of the command line"
pair P0 "$rounds" "$runs" "$cli --version" "$bin/bench/circuiteer-hello"
stage "P1 import"
pair P1 "$rounds" "$runs" "$cli --game $g import $work/imported" "$cli --version"
stage "P2 export of the installed season"
pair P2 "$rounds" "$runs" "$cli --game $g --yes export $fixtures/installed" \
  "sh -c 'cp $g/GP2.EXE $g/f1gstate.sav $tracks16 $work/copy18/ && sync -f $work/copy18'" "mkdir -p $work/copy18"
mkdir -p "$work/copy18"
stage "P2w export alternating two seasons"
pair P2w "$rounds" "$runs" "sh $fixtures/export-other.sh" "sh $fixtures/copy-other.sh"
"$cli" --game "$g" --yes export "$fixtures/installed" >/dev/null
stage "P3 info of 1,000 track files"
pair P3 "$rounds" "$runs" "$cli info $work/folder1000 --json" "tail -q -c 4 $files1000"
stage "P3v info --verify of 1,000 track files"
pair P3v "$rounds" "$runs" "$cli info --verify $work/folder1000" "cat $files1000"
stage "P4 checksum of 256 MB"
# The words of all 256 MB are computed and shown; the command then says the file is larger than
# any file of the game it checks and exits 1 (hence -i).
PAIR_OPTIONS=-i pair P4 "$rounds" 3 "$cli checksum $work/big.bin" "cat $work/big.bin"
stage "P6 season check"
pair P6 "$rounds" "$runs" "$cli --game $g check" "cat $tracks16"
stage "P7 season install and switch"
pair P7i "$rounds" "$runs" "sh $work/install.sh" "sh $work/unzip.sh"
"$cli" --game "$g" --yes season install "$work/B.gp2season" >/dev/null
"$cli" --game "$g" --yes season install "$work/A.gp2season" >/dev/null
pair P7s "$rounds" "$runs" "sh $work/switch.sh" "sh $fixtures/copy-other.sh"
stage "P8 track add of a download"
pair P8 "$rounds" "$runs" "sh $work/track-add.sh" "sh $work/bsdtar.sh"

# Peak memory of the checksum (the file is read in blocks, never whole).
peak_kb() { { /usr/bin/time -f %M "$@" 2>&1 >/dev/null || true; } | tail -1; }
peak_checksum=$(peak_kb "$cli" checksum "$work/big.bin")
peak_cat=$(peak_kb cat "$work/big.bin")
peak_version=$(peak_kb "$cli" --version)

# ---------------------------------------------------------------------------------------------
# System calls of each measured command: how many, and how many moved a single byte.

syscalls=$work/syscalls.tsv
: >"$syscalls"
trace() {
  local id=$1; shift
  wanted "$id" || return 0
  local summary=$work/strace-c.txt calls=$work/strace-io.txt
  strace -f -c -o "$summary" "$@" >/dev/null 2>&1 || true
  strace -f -e trace=read,pread64,write,pwrite64 -o "$calls" "$@" >/dev/null 2>&1 || true
  local count
  count() { awk -v n="$1" '$NF==n {print $4; f=1} END{if(!f) print 0}' "$summary"; }
  local single
  single=$(grep -cE '^[0-9]+ +(read|pread64|write|pwrite64)\(.*\) = 1$|^(read|pread64|write|pwrite64)\(.*\) = 1$' "$calls" || true)
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$id" "$(awk '$NF=="total"{print $4}' "$summary")" \
    "$(count openat)" "$(count getdents64)" "$(count readlink)" "$(count newfstatat)" \
    "$(( $(count read) + $(count pread64) ))" "$single" >>"$syscalls"
}
stage "system calls"
trace P1 "$cli" --game "$g" import "$work/imported"
trace P2 "$cli" --game "$g" --yes export "$fixtures/installed"
trace P2w sh "$fixtures/export-other.sh"
trace P3 "$cli" info "$work/folder1000" --json
trace P3v "$cli" info --verify "$work/folder1000"
trace P4 "$cli" checksum "$work/big.bin"
trace P6 "$cli" --game "$g" check
trace P7i sh "$work/install.sh"
trace P7s sh "$work/switch.sh"
trace P8 sh "$work/track-add.sh"
"$cli" --game "$g" --yes export "$fixtures/installed" >/dev/null

if [[ -n "$only" ]]; then
  echo "$only (id, A ms, B ms, wall A/B, cpu A/B): $(tr '\t' ' ' <"$results")"
  echo "$only system calls (all, openat, getdents64, readlink, newfstatat, read + pread64, 1-byte): $(cut -f2- "$syscalls" | tr '\t' ' ')"
  echo "Load average before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)"
  exit 0
fi

# ---------------------------------------------------------------------------------------------
# The cost curve: 16, 160 and 1,600 track files in the game folder, in the folder previewed,
# and installed seasons in the library (one per 16 files).

curve=$work/curve.tsv # scale, files, P2w ms, P3 ms, P6 ms, P7i ms, P7s ms and the references
: >"$curve"
for scale in "${scales[@]}"; do
  n=$((16 * scale))
  stage "cost curve: $n files"
  dir=$work/curve$n
  make_game "$dir" "$n"
  make_folder "$dir/folder" "$n"
  export CIRCUITEER_DATA_DIR=$dir/library
  for s in A B; do
    "$cli" --game "$dir/game" season pack "$dir/$s" "$dir/$s.gp2season" >/dev/null
    "$cli" --game "$dir/game" --yes season install "$dir/$s.gp2season" >/dev/null
  done
  for ((k = 3; k <= scale; k++)); do # more seasons in the library: copies of A under other names
    cp "$dir/A.set" "$dir/S$k.set"; cp "$dir/A.snf" "$dir/S$k.snf"
    "$cli" --game "$dir/game" season pack "$dir/S$k" "$dir/S$k.gp2season" >/dev/null
    "$cli" --game "$dir/game" --yes season install "$dir/S$k.gp2season" >/dev/null
  done
  pack_scripts "$dir" "$dir/game" "$dir/B.gp2season"
  tracks=$(cd "$dir/game/circuits" && ls f1ct*.dat | sed "s|^|$dir/game/circuits/|" | tr '\n' ' ')
  folder_files=$(ls "$dir"/folder/*.dat | tr '\n' ' ')
  : >"$results.curve"
  results_saved=$results results=$results.curve
  pair P2w "$curve_rounds" "$curve_runs" "sh $dir/export-other.sh" "sh $dir/copy-other.sh"
  "$cli" --game "$dir/game" --yes export "$dir/installed" >/dev/null
  pair P3 "$curve_rounds" "$curve_runs" "$cli info $dir/folder --json" "tail -q -c 4 $folder_files"
  pair P6 "$curve_rounds" "$curve_runs" "$cli --game $dir/game check" "cat $tracks"
  pair P7i "$curve_rounds" "$curve_runs" "sh $dir/install.sh" "sh $dir/unzip.sh"
  pair P7s "$curve_rounds" "$curve_runs" "sh $dir/switch.sh" "sh $dir/copy-other.sh"
  results=$results_saved
  awk -v s="$scale" -v n="$n" '{a[NR]=$2; b[NR]=$3} END{printf "%s\t%s", s, n; for (i=1;i<=NR;i++) printf "\t%s\t%s", a[i], b[i]; printf "\n"}' \
    "$results.curve" >>"$curve"
  export CIRCUITEER_DATA_DIR=$work/library
  rm -rf "$dir"
done

# ---------------------------------------------------------------------------------------------
# The desktop program (P5) and the track folder in the selection dialog, under Xvfb.

start_json="" folder_json=""
if [[ -x "$bin/bench/gui/circuiteer-firstmap" ]]; then
  stage "P5 the desktop program's start"
  start_json=$(bench/gui/measure-start.sh "$bin" "$gui_runs")
  stage "the track selection dialog on 1,000 and 10,000 files"
  folder_json=$(bench/gui/measure-trackfolder.sh "$bin" "$gui_runs")
fi

# ---------------------------------------------------------------------------------------------
# Micro-benchmarks of the core steps.

stage "micro-benchmarks"
micro=$work/micro.json
"$bin/bench/circuiteer_bench" --benchmark_min_time=0.2 --benchmark_format=console \
  --benchmark_out_format=json --benchmark_out="$micro" >/dev/null 2>&1 || true

load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# ---------------------------------------------------------------------------------------------
# The page.

stage "docs/performance.md"
goal() {
  case $1 in
    P0) echo "≤ 1.2×" ;;
    P1) echo "≤ 1.3×" ;;
    P2) echo "≤ 1×" ;;
    P2w) echo "≤ 1.3× wall" ;;
    P3) echo "≤ 1.5×" ;;
    P3v) echo "≤ 1×" ;;
    P4) echo "≤ 2.8×" ;;
    P6 | P7i | P7s) echo "≤ 1.5×" ;;
    P8) echo "≤ 2×" ;;
  esac
}
measure() {
  case $1 in
    P0) echo "\`circuiteer-cli --version\`: the start of the program|a C++ program printing one line (\`bench/Hello.cpp\`)" ;;
    P1) echo "\`import\` on the sandbox (5.7 MB GP2.EXE)|\`circuiteer-cli --version\`" ;;
    P2) echo "\`export\` of the season already installed (nothing to write)|\`cp\` of the same 18 files + \`sync -f\`" ;;
    P2w) echo "\`export\` alternating two seasons that differ in every track file|\`cp\` of the same 16 files + \`sync -f\`" ;;
    P3) echo "\`info DIR --json\` on 1,000 track files|\`tail -q -c 4\` of the same files" ;;
    P3v) echo "\`info --verify DIR\` on 1,000 track files|\`cat\` of them" ;;
    P4) echo "\`checksum\` of 256 MB|\`cat\` of it" ;;
    P6) echo "season check (\`check\`) of the installed season|\`cat\` of its sixteen tracks" ;;
    P7i) echo "\`season install\` of a 16-track pack|\`unzip\` of it" ;;
    P7s) echo "\`season switch\` alternating two seasons|\`cp\` of their files + \`sync -f\`" ;;
    P8) echo "\`track add\` of a 2 MB download of 30 entries (a track, 28 JAMs, a readme) into an empty library|\`bsdtar -xf\` of it" ;;
  esac
}
commit=$(git rev-parse --short HEAD)$(git diff --quiet HEAD -- src bench || echo "+changes")
{
  echo "# Performance"
  echo
  echo "Produced by \`bench/run.sh\` on $(date -u +%Y-%m-%d) from commit $commit. Do not edit the measured"
  echo "parts by hand: run the script again. The notes at the end come from \`bench/performance-notes.md\`."
  echo
  echo "Machine: $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')),"
  echo "$(awk '/MemTotal/{printf "%.0f GiB", $2/1048576}' /proc/meminfo), Linux $(uname -r), $(. /etc/os-release && echo "$PRETTY_NAME"),"
  echo "$(hyperfine --version). Load average before: $load_before; after: $load_after."
  echo "Each row: $rounds rounds of $runs runs of A and of B (after a warm-up run); the ratio is the median of the rounds' ratios."
  echo
  echo "| id | measure (A) | reference (B) | A ms | B ms | wall A/B | cpu A/B | goal |"
  echo "|---|---|---|---|---|---|---|---|"
  while IFS=$'\t' read -r id ams bms w c; do
    IFS='|' read -r m ref <<<"$(measure "$id")"
    echo "| $id | $m | $ref | $ams | $bms | ${w}× | ${c}× | $(goal "$id") |"
  done <"$results"
  if [[ -n "$start_json" ]]; then
    jq -r '"| P5 | desktop program: first window mapped (ms) | an empty Qt 6 window | \(.circuiteer.first_map_ms) | \(.empty_window.first_map_ms) | \((.circuiteer.first_map_ms / .empty_window.first_map_ms * 100 | round) / 100)× | | ≤ 1.1× |",
           "| P5m | desktop program: peak RSS (MB) | an empty Qt 6 window | \(.circuiteer.peak_rss_kb / 1024 * 10 | round / 10) | \(.empty_window.peak_rss_kb / 1024 * 10 | round / 10) | \((.circuiteer.peak_rss_kb / .empty_window.peak_rss_kb * 100 | round) / 100)× | | ≤ 1.3× |"' <<<"$start_json"
    echo
    echo "P5: medians of $gui_runs starts of each under Xvfb without a window manager (\`bench/gui/measure-start.sh\`):"
    echo "the time from starting the program to its first window on the screen (Circuiteer's splash), and its peak"
    echo "resident memory half a second after its main window is mapped. Circuiteer starts on a sandbox game, so"
    echo "it has read the game and shows its season."
  fi
  echo
  echo "Peak memory of \`checksum\` on 256 MB: $((peak_checksum / 1024)) MB (\`cat\`: $((peak_cat / 1024)) MB; \`circuiteer-cli --version\`: $((peak_version / 1024)) MB)."
  echo
  echo "## System calls of each measured command"
  echo
  echo "Counted by \`strace -f -c\` (one run, on the same fixtures); \"1-byte\" counts reads and writes that moved one byte."
  echo
  echo "| id | all | openat | getdents64 | readlink | newfstatat | read + pread64 | 1-byte |"
  echo "|---|---|---|---|---|---|---|---|"
  while IFS=$'\t' read -r id all o g2 rl st rd one; do
    echo "| $id | $all | $o | $g2 | $rl | $st | $rd | $one |"
  done <"$syscalls"
  echo
  echo "## The cost curve"
  echo
  echo "The same measures as the game folder, the previewed folder and the season library grow: 16, 160 and"
  echo "1,600 track files in the game's circuits folder and in the folder previewed; 2, 10 and 100 seasons"
  echo "installed. A season has sixteen slots whatever the folders hold, so a flat line is the goal for"
  echo "export, check, install and switch, and a line that grows with the files for the preview."
  echo "Times in ms (A / B), $curve_rounds rounds of $curve_runs runs."
  echo
  echo "| files | P2w export | P3 info | P6 check | P7i install | P7s switch |"
  echo "|---|---|---|---|---|---|"
  while IFS=$'\t' read -r s n a1 b1 a2 b2 a3 b3 a4 b4 a5 b5; do
    echo "| $n | $a1 / $b1 | $a2 / $b2 | $a3 / $b3 | $a4 / $b4 | $a5 / $b5 |"
  done <"$curve"
  echo
  echo "![The cost curve](performance-curve.png)"
  if [[ -n "$folder_json" ]]; then
    echo
    echo "## The track selection dialog on a large folder"
    echo
    echo "\`bench/gui/measure-trackfolder.sh\` (offscreen, details view; medians of $gui_runs runs): the longest time the"
    echo "event loop was kept from running while the folder listed and the previews in view filled in, and"
    echo "then while it scrolled to the end."
    echo
    echo "| files | longest block (ms) | listed (ms) | rows in view filled (ms) | after scrolling to the end, filled (ms) |"
    echo "|---|---|---|---|---|"
    jq -r 'def ms: if . == null then "not reached" else (. * 10 | round / 10) end;
      to_entries[] | select(.key != "runs") | .value |
      "| \(.files) | \(.max_block_ms | ms) | \(.listed_ms | ms) | \(.visible_filled_ms | ms) | \(.end_filled_ms | ms) |"' <<<"$folder_json"
  fi
  echo
  echo "## Micro-benchmarks"
  echo
  echo "Google Benchmark (\`build/release/bench/circuiteer_bench\`), release build."
  echo
  echo "| benchmark | time per iteration | throughput |"
  echo "|---|---|---|"
  if [[ -s "$micro" ]]; then
    jq -r '.benchmarks[] | "| \(.name) | \(.real_time * 1000 | round / 1000) \(.time_unit) | " +
      (if .bytes_per_second then "\(.bytes_per_second / 1e6 | round) MB/s" else "" end) +
      (if .items_per_second then " \(.items_per_second | round) items/s" else "" end) + " |"' "$micro"
  fi
  echo
  if [[ -f bench/performance-notes.md ]]; then
    cat bench/performance-notes.md
  fi
} >docs/performance.md

# The plot: A's time against the files, one line per measure, log scales.
gnuplot <<EOF
set terminal pngcairo size 900,560 font "DejaVu Sans,11"
set output "docs/performance-curve.png"
set title "Cost as the folders grow (A: Circuiteer, dashed B: the reference)"
set xlabel "track files in the game / folder"
set ylabel "ms (median)"
set logscale xy
set xrange [10:2500]
set key left top
set grid
plot "$curve" using 2:3 with linespoints lw 2 lc 1 title "P2w export", \
     "" using 2:4 with lines dt 2 lc 1 notitle, \
     "" using 2:5 with linespoints lw 2 lc 2 title "P3 info", \
     "" using 2:6 with lines dt 2 lc 2 notitle, \
     "" using 2:7 with linespoints lw 2 lc 3 title "P6 check", \
     "" using 2:8 with lines dt 2 lc 3 notitle, \
     "" using 2:9 with linespoints lw 2 lc 4 title "P7i install", \
     "" using 2:10 with lines dt 2 lc 4 notitle, \
     "" using 2:11 with linespoints lw 2 lc 7 title "P7s switch", \
     "" using 2:12 with lines dt 2 lc 7 notitle
EOF
stage "done: docs/performance.md, docs/performance-curve.png"
