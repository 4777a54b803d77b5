# Helpers shared by the command-line safety scripts: made-up seasons and game digests.
# Needs CLI (the path of circuiteer-cli).

# patch_bytes FILE OFFSET BYTES...: overwrites bytes (given in hex) of an existing file.
patch_bytes() {
  local file=$1 offset=$2; shift 2
  local data=""
  for b in "$@"; do data+="\\x$b"; done
  printf "$data" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}

# patch_short FILE OFFSET TEXT: a length byte and the text, as the TrackSet stores names.
patch_short() {
  local file=$1 offset=$2 text=$3
  printf "\\x$(printf %02x ${#text})%s" "$text" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}

# own_track FROM TO: a track file of a player's own, made from FROM with other bytes where the
# game reads nothing (600-899) and fresh check words.
own_track() {
  cp "$1" "$2"; chmod u+w "$2"
  head -c 300 /dev/urandom | dd of="$2" bs=1 seek=600 conv=notrunc status=none
  "$CLI" checksum --fix "$2" >/dev/null
}

# make_seasons GAME DIR: DIR/a.set + .snf (the game's own season, slot 4 from DIR/a4.dat) and
# DIR/b.set + .snf (other names and laps, slot 4 from DIR/b4.dat). Both take their slot 4
# track from outside the game, so each ends the game the same way whatever ran before it.
make_seasons() {
  local game=$1 dir=$2
  "$CLI" --game "$game" import "$dir/a" >/dev/null
  cp "$dir/a.set" "$dir/b.set"; cp "$dir/a.snf" "$dir/b.snf"
  own_track "$game/circuits/f1ct04.dat" "$dir/a4.dat"
  own_track "$game/circuits/f1ct05.dat" "$dir/b4.dat"
  patch_short "$dir/a.set" $((896 * 3)) "$dir/a4.dat"
  patch_short "$dir/b.set" $((896 * 3)) "$dir/b4.dat"
  patch_short "$dir/b.set" 256 "Rio"                     # slot 1 circuit
  patch_bytes "$dir/b.set" $((896 * 5 + 366)) 2c         # slot 6: 44 laps
  patch_short "$dir/b.set" $((896 * 12 + 256)) "Spa"     # slot 13 circuit
}

# digest GAME: one line per game file (not the backups), so two games compare.
digest() {
  (cd "$1" && find . -path ./CIRCBACK -prune -o -type f -print | LC_ALL=C sort | xargs md5sum)
}

# digest_all GAME: one line per file of the game, the backups included, so a game compares
# with itself before and after a change.
digest_all() {
  (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0r md5sum)
}

# temporaries GAME: how many transaction files of ours lie in the game.
temporaries() {
  find "$1" \( -name '.*.circuiteer-??????' -o -name '.circuiteer-journal' \) | wc -l
}
