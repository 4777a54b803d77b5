#!/usr/bin/env bash
# Starting the game from the command line: a stand-in dosbox first on PATH records how it was
# started and, while it "runs", tries changes of the game, which must be refused naming the
# running game; once it has ended they work again. --dry-run starts and writes nothing; without
# DOSBox the install message, exit 1; Emulator= in config.ini wins over PATH.
# Usage: cli-play.sh CLI
set -uo pipefail
CLI=$1
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
export CIRCUITEER_CONFIG_DIR=$work/config   # an empty one: no config.ini of the developer's is read
export CIRCUITEER_DATA_DIR=$work/data
mkdir -p "$CIRCUITEER_CONFIG_DIR"
. "$(dirname "$0")/check-lib.sh"

game="$work/my game"
"$CLI" sandbox "$game" >/dev/null
"$CLI" --game "$game" import "$work/season" >/dev/null 2>&1

# The stand-in: records its arguments and the configuration, tries a write and an export while
# it runs, then ends with the exit code it is told.
bin="$work/bin"; mkdir -p "$bin"
cat >"$bin/dosbox" <<'EOF'
#!/usr/bin/env bash
printf '%s\n' "$@" >"$PLAY_WORK/args"
[ "$1" = "-conf" ] && cp "$2" "$PLAY_WORK/conf"
"$PLAY_CLI" --game "$PLAY_GAME" year 1997 >"$PLAY_WORK/year.out" 2>&1; echo $? >"$PLAY_WORK/year.rc"
"$PLAY_CLI" --game "$PLAY_GAME" export "$PLAY_WORK/season" >"$PLAY_WORK/export.out" 2>&1; echo $? >"$PLAY_WORK/export.rc"
exit "${PLAY_EXIT:-0}"
EOF
chmod +x "$bin/dosbox"
export PLAY_WORK=$work PLAY_CLI=$CLI PLAY_GAME=$game

out=$(PATH="$bin:$PATH" "$CLI" --game "$game" play --dry-run 2>&1); rc=$?
check "--dry-run prints the command line" contains "$out" "Would start: $bin/dosbox -conf $CIRCUITEER_DATA_DIR/dosbox-gp2.conf"
check "... and the configuration, the folder quoted" contains "$out" "mount c \"$game\""
check "... exit 0" test $rc -eq 0
check "... starts nothing" test ! -e "$work/args"
check "... writes nothing" test ! -e "$CIRCUITEER_DATA_DIR/dosbox-gp2.conf"
json=$(PATH="$bin:$PATH" "$CLI" --game "$game" play --dry-run --json 2>/dev/null)
check "--dry-run --json is one JSON document" python3 -c '
import json,sys; d=json.load(sys.stdin)
assert d["DryRun"] is True and d["Program"] == "GP2.EXE" and d["Arguments"][0] == "-conf"' <<<"$json"

year_before=$("$CLI" --game "$game" year)
out=$(PATH="$bin:$PATH" "$CLI" --game "$game" play 2>&1); rc=$?
check "the emulator is started with -conf FILE" test "$(cat "$work/args")" = "$(printf -- '-conf\n%s' "$CIRCUITEER_DATA_DIR/dosbox-gp2.conf")"
check "... which mounts the game folder and starts GP2.EXE" \
  test "$(tail -4 "$work/conf")" = "$(printf 'mount c "%s"\nc:\nGP2.EXE\nexit' "$game")"
check "a write while the game runs is refused" test "$(cat "$work/year.rc")" -eq 1
check "... naming the running game" contains "$(cat "$work/year.out")" "The game is running in DOSBox (started by Circuiteer at "
check "... and nothing was written" test "$("$CLI" --game "$game" year)" = "$year_before"
check "an export while the game runs is refused too" test "$(cat "$work/export.rc")" -eq 1
check "... naming the running game" contains "$(cat "$work/export.out")" "The game is running in DOSBox"
check "play says how the emulator ended" contains "$out" "DOSBox has ended (exit code 0)"
check "... exit 0" test $rc -eq 0
check "no note of the running game is left in the folder" test -z "$(find "$game" -name '.circuiteer-*')"
out=$("$CLI" --game "$game" year 1997 2>&1); rc=$?
check "after the game the same write works" test $rc -eq 0 -a "$("$CLI" --game "$game" year)" = "1997"

touch "$game/Gp2Lap.Exe"
out=$(PATH="$bin:$PATH" PLAY_EXIT=3 "$CLI" --game "$game" play 2>&1); rc=$?
check "GP2Lap in the folder (any case) is started instead" test "$(tail -2 "$work/conf" | head -1)" = "GP2LAP.EXE"
check "an emulator ending with an error is said" contains "$out" "DOSBox has ended (exit code 3)"
check "... exit 1" test $rc -eq 1

rm -f "$work/args"
out=$(PATH="$work/nothing" "$CLI" --game "$game" play 2>&1); rc=$?
check "without DOSBox: how to install it" contains "$out" "DOSBox is not installed: install it with \`sudo apt install dosbox\`"
check "... exit 1, nothing started" test $rc -eq 1 -a ! -e "$work/args"

# Emulator= in config.ini wins over PATH.
cp "$bin/dosbox" "$work/other-emulator"
printf '// x\r\n%s\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\nEmulator=%s\r\n' "$game" "$work/other-emulator" \
  >"$CIRCUITEER_CONFIG_DIR/config.ini"
out=$(PATH="$bin:$PATH" "$CLI" play 2>&1); rc=$?
check "the emulator set in config.ini is started" contains "$out" "Starting the game: $work/other-emulator -conf"
check "... and named in the refusals" contains "$(cat "$work/year.out")" "The game is running in other-emulator"
check "... exit 0" test $rc -eq 0

"$CLI" play --help >/dev/null; check "--help, exit 0" test $? -eq 0
"$CLI" --game "$game" play --bogus >/dev/null 2>&1; check "an unknown option is a usage error, exit 2" test $? -eq 2

if [ $fails -eq 0 ]; then echo "all passed"; else echo "$fails failed"; fi
exit $((fails > 0))
