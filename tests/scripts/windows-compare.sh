#!/usr/bin/env bash
# The Windows build against the Linux build: the same steps, one run by the Linux
# circuiteer-cli, one by circuiteer-cli.exe under wine, each in a folder of its own whose name
# holds a non-ASCII letter. After every step the exit codes must agree, and after every
# writing step the two folders (the game with its CIRCBACK, and the TrackSets beside it) must
# hold the same names and the same bytes, file for file. Then a writer holds the game's lock
# while a second one tries: the second must be refused, on both, alike.
#
# Nothing is left out of the comparison: the files Circuiteer writes hold no time stamps, and
# the file times and permissions themselves are no content (Windows has no permission bits).
# The one expected difference is checked on its own: once edited, the TrackSet names slot 4's
# track file by its path, a /tmp/... path on Linux and a Z:\tmp\... path on Windows.
# What the commands print is shown where it differs but is no failure: it names the folders,
# which are Linux paths in one run and Z:\ paths in the other.
#
# Usage: windows-compare.sh LINUX_CLI WINDOWS_EXE
# Needs wine (scripts/install-deps.sh --windows). A new wine prefix is made under a temporary
# folder and removed afterwards.
set -uo pipefail
if [ $# -ne 2 ]; then
  echo "Usage: $0 LINUX_CLI WINDOWS_EXE" >&2
  exit 2
fi
LIN=$(realpath "$1")
EXE=$(realpath "$2")
command -v wine >/dev/null || { echo "wine is missing: scripts/install-deps.sh --windows" >&2; exit 2; }

work=$(mktemp -d)
wine_started=0
cleanup() {
  # The prefix's wineserver goes with it.
  if [ "$wine_started" -eq 1 ]; then WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Neither program reads a config.ini of the developer's; both share one season library.
mkdir -p "$work/config" "$work/library"
export CIRCUITEER_CONFIG_DIR=$work/config CIRCUITEER_DATA_DIR=$work/library

# How wine names a Linux path: the drive Z: is the Linux root.
winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

lroot="$work/linux/Spiele Ü"
wroot="$work/windows/Spiele Ü"
wroot_win=$(winpath "$wroot")
mkdir -p "$lroot/sets" "$wroot/sets"

fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# The arguments for each side: "@" followed by a path relative to the run's own folder
# becomes that path, for wine with "\" between its folders; "%" followed by a path relative to
# the temporary folder the same for a file both runs share.
linux_args=()
windows_args=()
split_args() {
  linux_args=()
  windows_args=()
  local a pre rest
  for a in "$@"; do
    if [[ $a == *%* ]]; then
      pre=${a%%%*}
      rest=${a#*%}
      linux_args+=("$pre$work/$rest")
      windows_args+=("$pre$(winpath "$work")\\${rest//\//\\}")
    elif [[ $a == *@* ]]; then
      pre=${a%%@*}
      rest=${a#*@}
      linux_args+=("$pre$lroot/$rest")
      windows_args+=("$pre$wroot_win\\${rest//\//\\}")
    else
      linux_args+=("$a")
      windows_args+=("$a")
    fi
  done
}

# What a command printed with the run's folder as ROOT and "/" between folders.
normal_output() { sed -e "s|$(printf '%s' "$2" | sed 's/[\\|.*^$[]/\\&/g')|ROOT|g" -e 's|\\|/|g' "$1"; }

# run LABEL ARGS...: runs both, compares the exit codes (which must be 0 unless the label
# ends in "*"), shows a difference in the output.
run() {
  local label=$1
  shift
  split_args "$@"
  "$LIN" "${linux_args[@]}" >"$work/linux.out" 2>&1
  local lrc=$?
  CIRCUITEER_CONFIG_DIR=$(winpath "$work/config") CIRCUITEER_DATA_DIR=$(winpath "$work/library") wine "$EXE" "${windows_args[@]}" >"$work/windows.out" 2>&1
  local wrc=$?
  wine_started=1
  if [ "$lrc" -ne "$wrc" ] || { [ "$lrc" -ne 0 ] && [[ $label != *'*' ]]; }; then
    fail "${label%\*}: exit code $lrc on Linux, $wrc on Windows"
    sed 's/^/  linux:   /' "$work/linux.out"
    sed 's/^/  windows: /' "$work/windows.out"
  else
    echo "ok: ${label%\*} (exit code $lrc on both)"
  fi
  if ! diff <(normal_output "$work/linux.out" "$lroot") <(normal_output "$work/windows.out" "$wroot_win" | tr -d '\r') \
      >"$work/out.diff"; then
    echo "  (the output differs, as printed; no failure)"
    sed 's/^/    /' "$work/out.diff"
  fi
}

# The names, kinds and sizes of everything under a folder.
listing() {
  (cd "$1" && find . -mindepth 1 \( -type d -printf 'folder %P\n' \) -o \( -type f -printf 'file %P %s\n' \) \
    -o -printf 'other %P\n' | LC_ALL=C sort)
}

# compare LABEL [APART]: both folders whole, byte for byte; the file APART (relative to the
# run's folder) is checked on its own instead (see edited_set_check).
compare() {
  local label=$1 apart=${2:-} differ=0
  if ! diff <(listing "$lroot") <(listing "$wroot") >"$work/list.diff"; then
    fail "$label: the folders hold different names (< Linux, > Windows):"
    sed 's/^/    /' "$work/list.diff"
    differ=1
  fi
  local name count=0
  while IFS= read -r -d '' name; do
    [ -f "$wroot/$name" ] || continue
    [ "$name" = "$apart" ] && continue
    count=$((count + 1))
    if ! cmp -s "$lroot/$name" "$wroot/$name"; then
      fail "$label: $name differs: $(cmp "$lroot/$name" "$wroot/$name" 2>&1 | head -n 1 | sed "s|$work/||g"), $(cmp -l "$lroot/$name" "$wroot/$name" 2>/dev/null | wc -l) bytes in all"
      differ=1
    fi
  done < <(cd "$lroot" && find . -type f -printf '%P\0')
  [ "$differ" -eq 0 ] && echo "   same: $count files byte for byte, CIRCBACK included${apart:+ ($apart apart)}"
  [ -z "$apart" ] || edited_set_check "$label"
}

# The edited TrackSet names slot 4's file by its path on each system (/tmp/... and
# Z:\tmp\...), so the two .set files differ there and nowhere else.
edited_set_check() {
  local slots
  slots=$(cmp -l "$lroot/sets/season.set" "$wroot/sets/season.set" | awk '{print int(($1 - 1) / 896) + 1}' | sort -u |
    tr '\n' ' ')
  if [ "$slots" = "4 " ]; then
    echo "   sets/season.set: differs in slot 4 alone, where it names the track file by each system's path"
  else
    fail "$1: sets/season.set differs in the slots ${slots:-(none)}, not in slot 4 alone"
  fi
}

echo "Making the wine prefix ($WINEPREFIX)..."
wine "$EXE" --version >/dev/null 2>&1 || { echo "circuiteer-cli.exe does not start under wine" >&2; exit 1; }
wine_started=1

run "sandbox" sandbox @gp2
compare "after sandbox"
run "detect" --game @gp2 detect
run "import" --game @gp2 import @sets/season
compare "after import"

# A season of the player's own: other laps and names, and slot 4 from a track file of the
# player's (a copy of the game's slot 5 with fresh check words), the one file for both runs.
# It lies in a folder with an ASCII name: the track button's path (app/TrackSelection.cpp)
# is read in the C library's code page on Windows, so a non-ASCII letter there is not found.
cp "$lroot/gp2/circuits/f1ct05.dat" "$work/own.dat"
chmod u+w "$work/own.dat"
printf 'own track' | dd of="$work/own.dat" bs=1 seek=700 conv=notrunc status=none
"$LIN" checksum --fix "$work/own.dat" >/dev/null
run "edit" edit @sets/season 1:Laps=50 6:Laps=44 "1:Circuit=Rio" "13:Circuit=Spa Francorchamps" \
  "13:Country=Belgien" 4:TrackFile=%own.dat --name "Saison 96"
compare "after edit" sets/season.set
run "show" show @sets/season
run "check*" --game @gp2 check @sets/season
run "export" --game @gp2 export @sets/season
compare "after export" sets/season.set
run "check of the game*" --game @gp2 check
run "restore --yes" --game @gp2 restore --yes
compare "after restore" sets/season.set

# The lock: a slowed export (each step of its commit waits a second) holds the game while a
# second writer tries; the second must be refused, with the same words and exit code on both.
# test_lock SIDE: runs it on one side, writing SIDE.second (the second writer's output) and
# SIDE.rc (its exit code) and SIDE.first (the export's exit code).
test_lock() {
  local side=$1 root=$2
  shift 2
  local -a program=("$@")
  split_args --game @gp2 export @sets/season
  local -a first_args second_args
  if [ "$side" = linux ]; then first_args=("${linux_args[@]}"); else first_args=("${windows_args[@]}"); fi
  split_args --game @gp2 settings set MultiplayerTurns=7
  if [ "$side" = linux ]; then second_args=("${linux_args[@]}"); else second_args=("${windows_args[@]}"); fi
  CIRCUITEER_TEST_STEP_DELAY_MS=1000 "${program[@]}" "${first_args[@]}" >"$work/$side.first.out" 2>&1 &
  local first=$!
  # The export holds the lock once its first temporary file is there.
  local waited=0
  until [ -n "$(find "$root/gp2" -name '.*.circuiteer-??????' -print -quit)" ]; do
    sleep 0.1
    waited=$((waited + 1))
    if [ "$waited" -gt 300 ]; then
      fail "lock ($side): the slowed export never began its commit"
      break
    fi
  done
  "${program[@]}" "${second_args[@]}" >"$work/$side.second" 2>&1
  echo $? >"$work/$side.rc"
  wait "$first"
  echo $? >"$work/$side.first"
}
test_lock linux "$lroot" "$LIN"
test_lock windows "$wroot" env CIRCUITEER_CONFIG_DIR="$(winpath "$work/config")" CIRCUITEER_DATA_DIR="$(winpath "$work/library")" wine "$EXE"
for side in linux windows; do
  if [ "$(cat "$work/$side.rc")" -eq 0 ] || ! grep -qF "is being changed by another Circuiteer" "$work/$side.second"; then
    fail "lock ($side): the second writer was not refused (exit code $(cat "$work/$side.rc")):"
    sed 's/^/    /' "$work/$side.second"
  fi
  [ "$(cat "$work/$side.first")" -eq 0 ] || fail "lock ($side): the export holding the lock failed"
done
lmsg=$(normal_output "$work/linux.second" "$lroot")
wmsg=$(normal_output "$work/windows.second" "$wroot_win" | tr -d '\r')
if [ "$(cat "$work/linux.rc")" = "$(cat "$work/windows.rc")" ] && [ "$lmsg" = "$wmsg" ]; then
  echo "ok: a second writer is refused alike (exit code $(cat "$work/linux.rc")): $lmsg"
else
  fail "lock: the refusals differ: Linux (exit code $(cat "$work/linux.rc")): $lmsg / Windows (exit code $(cat "$work/windows.rc")): $wmsg"
fi
compare "after the export that held the lock" sets/season.set
[ -z "$(find "$wroot" -name '.circuiteer-lock')" ] || fail "the Windows lock file is left in the game"

# The season library: a season the Linux program packed and installed, switched to by both.
"$LIN" --game "$lroot/gp2" season pack "$lroot/sets/season" "$work/library-season.gp2season" >/dev/null &&
  "$LIN" --game "$lroot/gp2" season install "$work/library-season.gp2season" >/dev/null || fail "the Linux program could not pack and install the season"
run "season list" season list
run "restore --yes, before the switch" --game @gp2 restore --yes
run "season switch" --game @gp2 season switch "Saison 96" --yes
compare "after season switch" sets/season.set
# A track file of the game named alone (the game is found above it), in the non-ASCII folder.
run "pit" pit @gp2/circuits/f1ct02.dat Laps=41
compare "after pit" sets/season.set

# Season packs are not in the Windows build: said, with a failing exit code.
CIRCUITEER_CONFIG_DIR=$(winpath "$work/config") CIRCUITEER_DATA_DIR=$(winpath "$work/library") wine "$EXE" --game "$wroot_win\\gp2" season pack "$wroot_win\\sets\\season" \
  "$wroot_win\\sets\\x.gp2season" >"$work/pack.out" 2>&1
rc=$?
if [ "$rc" -ne 0 ] && grep -qF "Season packs are not in the Windows build of circuiteer-cli" "$work/pack.out"; then
  echo "ok: season pack says it is not in the Windows build (exit code $rc)"
else
  fail "season pack on Windows (exit code $rc): $(cat "$work/pack.out")"
fi

: >"$work/none.gp2season"
CIRCUITEER_CONFIG_DIR=$(winpath "$work/config") CIRCUITEER_DATA_DIR=$(winpath "$work/library") wine "$EXE" --game "$wroot_win\\gp2" season install "$(winpath "$work/none.gp2season")" \
  >"$work/install.out" 2>&1
rc=$?
if [ "$rc" -ne 0 ] && grep -qF "Season packs are not in the Windows build of circuiteer-cli" "$work/install.out"; then
  echo "ok: season install says it is not in the Windows build (exit code $rc)"
else
  fail "season install on Windows (exit code $rc): $(cat "$work/install.out")"
fi

if [ "$fails" -eq 0 ]; then
  echo "windows-compare: all steps agree"
else
  echo "windows-compare: $fails differences"
fi
[ "$fails" -eq 0 ]
