#!/usr/bin/env bash
# The bad-input catalogue: every way a game folder or an input file can be broken, run against
# the command that meets it. Each row breaks a fresh sandbox game (or an input file), runs one
# command and checks its exit code, that its message names what is wrong (the file, slot or
# field), and that no file of the game folder or of the inputs changed, attributes included.
# Usage: cli-bad-input.sh CLI
set -uo pipefail
CLI=$(realpath "$1")
. "$(dirname "$0")/season-lib.sh"
. "$(dirname "$0")/check-lib.sh"
work=$(mktemp -d)
immutable=()       # folders a row made immutable, cleared after the row
thaw() { [ ${#immutable[@]} -eq 0 ] || chattr -i "${immutable[@]}"; immutable=(); }
trap 'thaw; chmod -R u+w "$work"; rm -rf "$work"' EXIT

G=$work/game       # the game folder of the row
IN=$work/in        # the row's input files: s.set/s.snf, r.REC, cfg/config.ini, outside/
export CIRCUITEER_CONFIG_DIR=$work/no-config   # no config.ini unless a row makes one
mkdir -p "$CIRCUITEER_CONFIG_DIR"

# --- What the rows break -------------------------------------------------------------------

size() { truncate -s "$2" "$1"; }                 # size FILE N
readonly_file() { chmod a-w "$1"; }
# readonly_folder DIR: a folder that takes no new file. Permission bits do not stop root, so
# as root the folder is made immutable instead (where the file system allows it).
readonly_folder() {
  if [ "$(id -u)" -ne 0 ]; then chmod a-w "$1"; return; fi
  if chattr +i "$1" 2>/dev/null; then immutable+=("$1"); return; fi
  skip_reason="running as root on a file system without immutable folders; permission bits do not stop root"
  return 1
}
fix_words() { "$CLI" checksum --fix "$1" >/dev/null 2>&1; }   # no game named: written in place
put_u32() { patch_bytes "$1" "$2" $(printf '%08x' "$3" | sed 's/\(..\)\(..\)\(..\)\(..\)/\4 \3 \2 \1/'); fix_words "$1"; }
put_u16() { patch_bytes "$1" "$2" $(printf '%04x' "$3" | sed 's/\(..\)\(..\)/\2 \1/'); fix_words "$1"; }

# track_list SLOT NAME: GP2.EXE's track file list with slot SLOT's name replaced.
track_list_at=5455040 # the sandbox build's list: five zero guard bytes, sixteen names
track_list() {
  local list="" n
  for n in $(seq 1 16); do
    if [ "$n" -eq "$1" ]; then list+="$2"; else list+=$(printf 'circuits\\f1ct%02d.dat' "$n"); fi
    list+=$'\x01' # stands for the zero byte until printf below
  done
  { head -c 5 /dev/zero; printf '%s' "$list" | tr '\001' '\000'; } |
    dd of="$G/GP2.EXE" bs=1 seek=$track_list_at conv=notrunc status=none
}

# jam_list TRACK NAME...: the track file's JAM names replaced, fresh check words.
jam_list() {
  local file=$1; shift
  local at; at=$(grep -obUaF 'gamejams\' "$file" | head -1 | cut -d: -f1)
  truncate -s "$at" "$file"
  for name in "$@"; do printf '%s\0' "$name" >>"$file"; done
  printf '\0\0\0\0' >>"$file"
  fix_words "$file"
}

# info_block TRACK DESC_LENGTH LAPS: an info block at the start of a track file, its Desc that
# many characters long, its Laps as given; the Created value is short, so a rewrite (which
# writes the editor's credit line there) grows the block by 88 bytes.
info_block() {
  local desc; desc=$(printf "%${2}s" "" | tr ' ' d)
  printf '#GP2INFO|Name|Monza|Country|Italy|Created|me|Author|me|Year|1994|Event|F1|Desc|%s|Laps|%s|Slot|11|Tyre|100|LengthMeters|5800|#' "$desc" "$3" |
    dd of="$1" bs=1 conv=notrunc status=none
  fix_words "$1"
}

# slot_name SET SLOT OFFSET TEXT: a name of a slot of a saved TrackSet (Circuit 256,
# Country 283, Adjective 337), its length byte and its length mirror; TEXT may hold \0.
slot_name() {
  local at=$(( 896 * ($2 - 1) + $3 )) len
  len=$(printf '%b' "$4" | wc -c)
  { printf "\\x$(printf %02x "$len")"; printf '%b' "$4"; } | dd of="$1" bs=1 seek=$at conv=notrunc status=none
  printf "\\x$(printf %02x "$len")" | dd of="$1" bs=1 seek=$((at + 26)) conv=notrunc status=none
}
long_names() { # every slot's three names 25 characters long
  local slot
  for slot in $(seq 1 16); do
    for at in 256 283 337; do slot_name "$IN/s.set" "$slot" $at "$(printf 'N%02d%022d' "$slot" "$at")"; done
  done
}

# backed_up: the game after two changes, so its backup folder CIRCBACK keeps GP2.EXE and
# circuits/f1ct03.dat as they were.
backed_up() {
  "$CLI" --game "$G" year 1997 >/dev/null &&
    "$CLI" --game "$G" setup "$G/circuits/f1ct03.dat" FrontWing=7 >/dev/null
}

# config LINE2...: a config.ini of the comment line and the given lines (GameDir first).
config() {
  mkdir -p "$IN/cfg"
  { printf '%s\r\n' "// Don't change this file !!"; for l in "$@"; do printf '%s\r\n' "$l"; done; } >"$IN/cfg/config.ini"
}
with_config() { CIRCUITEER_CONFIG_DIR=$IN/cfg "$CLI" "$@"; }

# download KIND FILE: the sandbox's track download ($work/dl.zip: phoenix.dat, three JAMs and
# gp2form.txt at its root) made into an archive broken one way.
download() {
  python3 - "$work/dl.zip" "$@" <<'PY'
import io, struct, sys, tarfile, zipfile, zlib
source, kind, out = sys.argv[1:4]
with zipfile.ZipFile(source) as z:
    files = [(i.filename, z.read(i)) for i in z.infolist()]

def write_zip(entries, method=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(out, "w", method) as z:
        for name, data in entries:
            z.writestr(zipfile.ZipInfo(name, (1996, 1, 1, 0, 0, 0)), data, compress_type=method)

def tar_of(mode="w", extra=None):
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode=mode) as t:
        for name, data in files:
            info = tarfile.TarInfo(name)
            info.size = len(data)
            t.addfile(info, io.BytesIO(data))
        if extra:
            t.addfile(extra)
    return buffer.getvalue()

def jam_list(content, names):
    # The names after the list's marker replaced; the four check bytes need not be right here.
    at = content.index(b"gamejams\\")
    return content[:at] + b"".join(n.encode() + b"\0" for n in names) + b"\1\2\3\4"

def headers(data, name):
    # Where the entry `name` has its local header and its central directory record.
    end = data.rindex(b"PK\5\6")
    at = struct.unpack_from("<I", data, end + 16)[0]
    while data[at:at + 4] == b"PK\1\2":
        n, m, k = struct.unpack_from("<HHH", data, at + 28)
        if data[at + 46:at + 46 + n] == name.encode():
            return struct.unpack_from("<I", data, at + 42)[0], at
        at += 46 + n + m + k
    sys.exit("download: no entry " + name)

def zeros(name, size):
    # An entry of `size` zero bytes added, deflated as it is written (it is never held whole).
    with zipfile.ZipFile(out, "a") as z:
        info = zipfile.ZipInfo(name, (1996, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        with z.open(info, "w") as f:
            for _ in range(size >> 24):
                f.write(bytes(1 << 24))

def bomb(gib, said):
    # The download's files stored, then zeros.jam: `gib` GiB of zeros in 1 MB of deflate a GiB
    # (one deflated 16 MiB block repeated: after a full flush each block's bytes are the same),
    # its headers saying it holds `said` bytes. Written by hand: zipfile would deflate every
    # byte, which takes half a minute.
    block = bytes(1 << 24)
    deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
    chunk = deflate.compress(block) + deflate.flush(zlib.Z_FULL_FLUSH)
    tail = deflate.flush()
    crc = 0
    for _ in range(gib << 6):
        crc = zlib.crc32(block, crc)
    entries = [(n, 0, zlib.crc32(d), len(d), len(d), [d]) for n, d in files]
    entries.append(("zeros.jam", 8, crc, (gib << 6) * len(chunk) + len(tail), said, [chunk] * (gib << 6) + [tail]))
    central = b""
    with open(out, "wb") as f:
        for name, method, crc, packed, size, parts in entries:
            fixed = struct.pack("<HHHHHIIIH", 20, 0, method, 0, 0x2021, crc, packed, size, len(name))
            central += b"PK\1\2" + struct.pack("<H", 20) + fixed + struct.pack("<HHHHII", 0, 0, 0, 0, 0, f.tell()) + name.encode()
            f.write(b"PK\3\4" + fixed + struct.pack("<H", 0) + name.encode())
            for part in parts:
                f.write(part)
        at = f.tell()
        f.write(central + b"PK\5\6" + struct.pack("<HHHHIIH", 0, 0, len(entries), len(entries), len(central), at, 0))

if kind == "no-track":
    write_zip([f for f in files if f[0] != "phoenix.dat"])
elif kind in ("dot-dot", "absolute", "drive"):
    write_zip(files + [({"dot-dot": "../x", "absolute": "/x", "drive": "C:\\x"}[kind], b"x")])
elif kind == "symlink":
    link = zipfile.ZipInfo("phxjams", (1996, 1, 1, 0, 0, 0))
    link.create_system = 3
    link.external_attr = 0o120777 << 16
    write_zip(files)
    with zipfile.ZipFile(out, "a") as z:
        z.writestr(link, "/etc")
elif kind in ("fifo", "device", "hardlink"):
    extra = tarfile.TarInfo({"fifo": "x.jam", "device": "null.jam", "hardlink": "copy.jam"}[kind])
    extra.type = {"fifo": tarfile.FIFOTYPE, "device": tarfile.CHRTYPE, "hardlink": tarfile.LNKTYPE}[kind]
    extra.devmajor, extra.devminor = (1, 3) if kind == "device" else (0, 0)
    extra.linkname = "phxtrk1.jam" if kind == "hardlink" else ""
    open(out, "wb").write(tar_of(extra=extra))
elif kind == "case-twin":
    write_zip(files + [("PHXTRK1.JAM", b"another jam")])
elif kind == "encrypted":
    # Stored entries, the first JAM's flagged as encrypted (bit 0) in both its headers.
    write_zip(files, zipfile.ZIP_STORED)
    data = bytearray(open(out, "rb").read())
    local, central = headers(data, "phxtrk1.jam")
    data[local + 6] |= 1
    data[central + 8] |= 1
    open(out, "wb").write(data)
elif kind == "bomb":
    bomb(3, 3 << 30)
elif kind == "bomb-lying":
    bomb(3, 1000)
elif kind == "bomb-ratio":
    # Twelve entries of 20 MiB each, every one within a file's bound, the whole 1,000 times the archive.
    write_zip(files)
    for n in range(12):
        zeros("zeros%02d.jam" % n, 20 << 20)
elif kind == "truncated":
    open(out, "wb").write(open(source, "rb").read()[:20000])
elif kind == "truncated-tgz":
    open(out, "wb").write(tar_of("w:gz")[:20000])
elif kind == "track-62268":
    write_zip([(n, d[:5000] + bytes(62268 - len(d)) + d[5000:] if n == "phoenix.dat" else d) for n, d in files])
elif kind in ("jam-dot-dot", "jam-circback"):
    bad = {"jam-dot-dot": "..\\x.jam", "jam-circback": "circback\\x.jam"}[kind]
    write_zip([(n, jam_list(d, ["gamejams\\phxjams\\phxtrk1.jam", bad]) if n == "phoenix.dat" else d) for n, d in files])
else:
    sys.exit("download: no kind " + kind)
PY
}
# in_library: the track library $IN/lib holds the sandbox's track, so a row shows it unchanged.
in_library() { CIRCUITEER_DATA_DIR=$IN/lib "$CLI" track add "$work/dl.zip" >/dev/null; }

# layout_break KIND FILE: the track file's layout broken one way (its track data at the u32 at
# 4112 + 4128: a header of 20 fixed bytes and kerb words, then the section list up to FF FF);
# the check words are left as they are, the map reads none.
layout_break() {
  python3 - "$@" <<'PY'
import random, struct, sys
kind, path = sys.argv[1:3]
data = bytearray(open(path, "rb").read())
# Argument counts by command byte from 0x80 (0: no command); 0xC5 takes 8 with pits bit 0x200.
counts = [2, 2, 2, 1, 1, 3, 1, 1, 2, 2, 6, 6, 2, 2, 3, 3, 2, 2, 2, 2, 2, 2, 1, 1, 2, 2, 3, 1, 1, 1, 1, 1,
          1, 1, 1, 1, 1, 1, 3, 3, 1, 2, 4, 3, 5, 0, 0, 3, 2, 0, 0, 0, 3, 3, 0, 0, 14, 2, 3, 5, 8, 3, 3, 3,
          2, 2, 3, 3, 4, 7, 2, 3, 8, 9, 5, 5, 3, 4, 2, 2, 3, 1, 2, 2, 1, 2, 1, 1, 1, 2, 2, 1, 2, 1, 4, 4, 2]
def command(b2): return 0x80 <= b2 < 0x80 + len(counts) and counts[b2 - 0x80] > 0
track = struct.unpack_from("<I", data, 4112)[0] + 4128
pits = struct.unpack_from("<H", data, track + 14)[0]
region_end = min(p + 4128 for p in struct.unpack_from("<5I", data, 4104) if p + 4128 > track)
first = track + 20
while not command(data[first + 1]):
    first += 2
records, at = [], first                     # (offset, is a command) of each record, then FF FF
while data[at:at + 2] != b"\xff\xff":
    b2 = data[at + 1]
    records.append((at, b2 >= 0x80))
    at += 2 * (counts[b2 - 0x80] + (b2 == 0xC5 and pits & 0x200 > 0)) if b2 >= 0x80 else 10
end = at
sections = [a for a, is_command in records if not is_command]
if kind == "random-sections":
    data[first:region_end] = random.Random(1996).randbytes(region_end - first)
elif kind == "truncated-sections":
    data = data[:first + 33]
elif kind == "command-0xad":
    after = next(a for a, is_command in records if is_command and a > sections[2])
    data[after + 1] = 0xAD
elif kind == "no-end":
    data[end:region_end] = b"\x01\x83" * ((region_end - end) // 2)
elif kind == "kerb-words-past":
    # The track data ends 6 bytes after the header's fixed part (the object data said to begin
    # there), in kerb words of zeros.
    data[track + 20:track + 26] = bytes(6)
    struct.pack_into("<I", data, 4108, track + 26 - 4128)
elif kind == "open-outline":
    longest = max(sections, key=lambda a: data[a])
    data[longest] = 255 if data[longest] < 200 else 10
else:
    sys.exit("layout_break: no kind " + kind)
open(path, "wb").write(data)
PY
}

# --- The catalogue -------------------------------------------------------------------------
# id | what breaks the game or the input | exit code | text the message holds | command
# Fields are shell text, expanded when the row runs ($G, $IN, $CLI).
rows=$(cat <<'EOF'
exe-truncated        | size $G/GP2.EXE 3000000              | 1 | GP2.EXE (3000000 bytes) is not a version | "$CLI" --game $G year 1996
exe-empty            | size $G/GP2.EXE 0                    | 1 | GP2.EXE (0 bytes) is not a version | "$CLI" --game $G export $IN/s
exe-oversized        | size $G/GP2.EXE 100G                 | 1 | GP2.EXE (107374182400 bytes) is not a version | "$CLI" --game $G settings set FuelQual=5
exe-missing          | rm $G/GP2.EXE                        | 1 | GP2.EXE not found! | "$CLI" --game $G year 1996
exe-read-only        | readonly_file $G/GP2.EXE             | 1 | $G/GP2.EXE (the file is read-only) | "$CLI" --game $G year 1996
game-read-only-folder | readonly_folder $G                  | 1 | $G | "$CLI" --game $G year 1996
exe-twice-in-case    | cp $G/GP2.EXE $G/gp2.exe; patch_bytes $G/gp2.exe 100 01 | 1 | gp2.exe | "$CLI" --game $G year 1996
exe-only-other-cases | mv $G/GP2.EXE $G/Gp2.exe; cp $G/Gp2.exe $G/gp2.EXE | 1 | gp2.EXE | "$CLI" --game $G settings set FuelQual=5
track-truncated      | size $G/circuits/f1ct03.dat 4110     | 1 | $G/circuits/f1ct03.dat | "$CLI" --game $G setup $G/circuits/f1ct03.dat FrontWing=5
track-empty          | size $G/circuits/f1ct03.dat 0        | 1 | $G/circuits/f1ct03.dat | "$CLI" --game $G pit $G/circuits/f1ct03.dat Laps=40
track-empty-fix      | size $G/circuits/f1ct03.dat 3        | 1 | $G/circuits/f1ct03.dat | "$CLI" --game $G checksum --fix $G/circuits/f1ct03.dat
track-oversized      | size $G/circuits/f1ct03.dat 62001    | 1 | $G/circuits/f1ct03.dat | "$CLI" --game $G setup $G/circuits/f1ct03.dat FrontWing=5
track-oversized-pit  | size $G/circuits/f1ct03.dat 100G     | 1 | $G/circuits/f1ct03.dat | "$CLI" --game $G pit $G/circuits/f1ct03.dat Laps=40
track-oversized-fix  | size $G/circuits/f1ct03.dat 65M; patch_bytes $G/circuits/f1ct03.dat 70000000 01 | 1 | $G/circuits/f1ct03.dat | "$CLI" --game $G checksum --fix $G/circuits/f1ct03.dat
track-source-truncated | cp $G/circuits/f1ct05.dat $IN/a5.dat; size $IN/a5.dat 2000; patch_short $IN/s.set $((896 * 4)) $IN/a5.dat | 1 | $IN/a5.dat | "$CLI" --game $G export $IN/s --tracks
track-read-only-fix  | readonly_file $G/circuits/f1ct03.dat; patch_bytes $G/circuits/f1ct03.dat 100 01 | 1 | $G/circuits/f1ct03.dat | "$CLI" --game $G checksum --fix $G/circuits/f1ct03.dat
track-twice-in-case  | cp $G/circuits/f1ct04.dat $G/circuits/F1CT04.DAT | 1 | f1ct04.dat | "$CLI" --game $G export $IN/s --tracks
track-read-only-folder | readonly_folder $G/circuits        | 1 | $G/circuits | "$CLI" --game $G export $IN/s --tracks
setup-pointer-far    | put_u32 $G/circuits/f1ct06.dat 4116 4294967000 | 1 | $G/circuits/f1ct06.dat | "$CLI" --game $G setup $G/circuits/f1ct06.dat FrontWing=5
setup-pointer-end    | put_u32 $G/circuits/f1ct06.dat 4116 $(( $(stat -c %s $G/circuits/f1ct06.dat) - 4128 - 20 )) | 1 | $G/circuits/f1ct06.dat | "$CLI" --game $G setup $G/circuits/f1ct06.dat
pit-pointer-far      | put_u16 $G/circuits/f1ct06.dat 4120 65535 | 1 | $G/circuits/f1ct06.dat | "$CLI" --game $G pit $G/circuits/f1ct06.dat Laps=40
pit-pointer-end      | put_u16 $G/circuits/f1ct06.dat 4120 $(( $(stat -c %s $G/circuits/f1ct06.dat) - 4128 - 3 )) | 1 | $G/circuits/f1ct06.dat | "$CLI" --game $G pit $G/circuits/f1ct06.dat
jam-dot-dot          | jam_list $G/circuits/f1ct08.dat 'gamejams\..\..\outside\x.jam' | 1 | ..\..\outside\x.jam | "$CLI" --game $G jam-check $G/circuits/f1ct08.dat
jam-absolute         | jam_list $G/circuits/f1ct08.dat "\\$IN/outside/x.jam" "$IN/outside/x.jam" | 1 | $IN/outside/x.jam | "$CLI" --game $G jam-check $G/circuits/f1ct08.dat
jam-colon            | jam_list $G/circuits/f1ct08.dat 'c:\gamejams\pitcrew.jam' | 1 | c:\gamejams\pitcrew.jam | "$CLI" --game $G jam-check $G/circuits/f1ct08.dat
jam-symlink-out      | ln -sf $IN/outside/x.jam $G/gamejams/pitcrew.jam | 1 | pitcrew.jam | "$CLI" --game $G jam-check $G/circuits/f1ct08.dat
list-dot-dot         | track_list 2 '..\..\outside\x.dat' | 1 | ..\..\outside\x.dat | "$CLI" --game $G export $IN/s --tracks
list-absolute        | track_list 2 "\\$IN\\outside\\x.dat" | 1 | Slot 2: | "$CLI" --game $G export $IN/s --tracks
list-colon           | track_list 2 'c:\circuits\f1ct02.dat' | 1 | Slot 2: 'c:\circuits | "$CLI" --game $G export $IN/s --tracks
list-symlink-out     | mv $G/circuits/f1ct02.dat $IN/outside/; ln -s $IN/outside/f1ct02.dat $G/circuits/f1ct02.dat | 1 | f1ct02.dat | "$CLI" --game $G export $IN/s --tracks
list-folder-symlink-out | mv $G/circuits $IN/outside/; ln -s $IN/outside/circuits $G/circuits | 1 | circuits | "$CLI" --game $G export $IN/s --tracks
sav-truncated        | size $G/f1gstate.sav 6468            | 1 | F1GSTATE.SAV is 6468 bytes long | "$CLI" --game $G settings set FuelQual=5
sav-truncated-records | size $G/f1gstate.sav 6468           | 1 | F1GSTATE.SAV is 6468 bytes long | "$CLI" --game $G records reset 3:00.000 01-01-99 --yes
sav-empty            | size $G/f1gstate.sav 0               | 1 | F1GSTATE.SAV is 0 bytes long | "$CLI" --game $G records load $IN/r.REC
sav-oversized        | size $G/f1gstate.sav 100G            | 1 | F1GSTATE.SAV is 107374182400 bytes long | "$CLI" --game $G settings set FuelQual=5
sav-missing          | rm $G/f1gstate.sav                   | 1 | $G/f1gstate.sav | "$CLI" --game $G settings set FuelQual=5
sav-read-only        | readonly_file $G/f1gstate.sav        | 1 | $G/f1gstate.sav (the file is read-only) | "$CLI" --game $G records reset 3:00.000 01-01-99 --yes
sav-twice-in-case    | cp $G/f1gstate.sav $G/F1GSTATE.SAV   | 1 | F1GSTATE.SAV | "$CLI" --game $G settings set FuelQual=5
set-truncated        | size $IN/s.set 14000                 | 1 | $IN/s.set | "$CLI" --game $G export $IN/s
set-empty            | size $IN/s.set 0                     | 1 | $IN/s.set | "$CLI" show $IN/s
set-oversized        | size $IN/s.set 2M                    | 1 | $IN/s.set | "$CLI" --game $G export $IN/s
snf-truncated        | size $IN/s.snf 209                   | 1 | $IN/s.snf | "$CLI" --game $G export $IN/s
snf-empty            | size $IN/s.snf 0                     | 1 | $IN/s.snf | "$CLI" show $IN/s
snf-oversized        | size $IN/s.snf 100G                  | 1 | $IN/s.snf | "$CLI" --game $G export $IN/s
snf-missing          | rm $IN/s.snf                         | 1 | $IN/s.snf | "$CLI" --game $G export $IN/s
set-as-snf           | true                                 | 1 | $IN/s.snf | "$CLI" --game $G export $IN/s.snf
set-read-only-target | readonly_file $IN/s.set              | 1 | $IN/s.set | "$CLI" --game $G import $IN/s
names-overflow       | long_names                           | 1 | names region | "$CLI" --game $G export $IN/s
names-zero-byte      | slot_name $IN/s.set 9 256 'Hocken\0heim' | 1 | Slot 9 | "$CLI" --game $G export $IN/s --data
names-zero-byte-country | slot_name $IN/s.set 14 283 '\0' | 1 | Slot 14 | "$CLI" --game $G export $IN/s
rec-short            | size $IN/r.REC 1439                  | 1 | $IN/r.REC is not a records file | "$CLI" --game $G records load $IN/r.REC
rec-empty            | size $IN/r.REC 0                     | 1 | $IN/r.REC | "$CLI" --game $G records load $IN/r.REC
rec-bad-header       | patch_bytes $IN/r.REC 0 00 00 00 00  | 1 | $IN/r.REC | "$CLI" --game $G records load $IN/r.REC
rec-oversized        | size $IN/r.REC 100G                  | 0 | Records loaded successfully | "$CLI" --game $G records load $IN/r.REC --dry-run
restore-exe-backup-truncated | backed_up && size $G/CIRCBACK/GP2.EXE 1000 | 1 | The backup $G/CIRCBACK/GP2.EXE (1000 bytes) is no GP2.EXE | "$CLI" --game $G restore --yes
restore-track-backup-bad-words | backed_up && patch_bytes $G/CIRCBACK/circuits/f1ct03.dat 100 01 | 1 | The backup $G/CIRCBACK/circuits/f1ct03.dat has wrong check words | "$CLI" --game $G restore --yes
restore-backup-subfolder-link | backed_up && mv $G/CIRCBACK/circuits $IN/outside/cb && ln -s $IN/outside/cb $G/CIRCBACK/circuits | 1 | $G/CIRCBACK/circuits is a link, not a folder of the backup folder | "$CLI" --game $G restore --yes
restore-backup-folder-link | backed_up && mv $G/CIRCBACK $IN/outside/cb && ln -s $IN/outside/cb $G/CIRCBACK | 1 | $G/CIRCBACK is a link, not the backup folder | "$CLI" --game $G restore --yes
restore-exe-backup-link | backed_up && mv $G/CIRCBACK/GP2.EXE $IN/outside/ && ln -s $IN/outside/GP2.EXE $G/CIRCBACK/GP2.EXE | 1 | $G/CIRCBACK/GP2.EXE is a link, not a backup | "$CLI" --game $G restore --yes
restore-backup-folder-file | backed_up && rm -r $G/CIRCBACK && printf x >$G/CIRCBACK | 1 | $G/CIRCBACK is a file where the backup folder | "$CLI" --game $G restore --yes
backup-folder-link   | mkdir $IN/outside/cb && ln -s $IN/outside/cb $G/CIRCBACK | 1 | $G/CIRCBACK is a link, not the backup folder | "$CLI" --game $G year 1997
backup-folder-file   | printf x >$G/CIRCBACK                | 1 | $G/CIRCBACK is a file where the backup folder | "$CLI" --game $G settings set FuelQual=5
backup-subfolder-link | mkdir -p $G/CIRCBACK $IN/outside/cb && ln -s $IN/outside/cb $G/CIRCBACK/circuits | 1 | $G/CIRCBACK/circuits is a link, not a folder of the backup folder | "$CLI" --game $G setup $G/circuits/f1ct03.dat FrontWing=7
config-truncated     | config $G 0                          | 1 | $IN/cfg/config.ini | with_config year 1996
config-empty         | config; : >$IN/cfg/config.ini        | 1 | $IN/cfg/config.ini | with_config year 1996
config-oversized     | config $G 0 0 0 5687337 1951932 1953921 5455040; size $IN/cfg/config.ini 100000 | 1 | $IN/cfg/config.ini | with_config year 1996
config-not-integer   | config $G 0 0 0 56873x7 1951932 1953921 5455040 | 1 | '56873x7' is not a valid integer value in $IN/cfg/config.ini | with_config settings set FuelQual=5
config-out-of-range  | config $G 0 0 0 5687337 99999999999 1953921 5455040 | 1 | '99999999999' is not a valid integer value in $IN/cfg/config.ini | with_config year 1996
config-stale-offsets | config $G 0 0 0 5687337 1951932 1953921 5455040; size $G/GP2.EXE 5707880 | 1 | GP2.EXE (5707880 bytes) is not a version | with_config export $IN/s
config-stale-year    | config $G 0 0 0 5687337 1951932 1953921 5455040; size $G/GP2.EXE 5707882 | 1 | GP2.EXE (5707882 bytes) is not a version | with_config year 1996
config-stale-settings | config $G 0 0 0 1 1 1 1; size $G/GP2.EXE 5707880 | 1 | GP2.EXE (5707880 bytes) is not a version | with_config settings set FuelQual=5
config-no-game-dir   | config '' 0 0 0 0 0 0 0              | 1 | GameDir of $IN/cfg/config.ini is empty | with_config year 1996
set-unknown-key      | true | 2 | Fuel | "$CLI" --game $G settings set Fuel=5
set-no-equals        | true | 2 | FuelQual | "$CLI" --game $G settings set FuelQual
set-fuel-text        | true | 2 | FuelQual | "$CLI" --game $G settings set FuelQual=lots
set-fuel-empty       | true | 2 | FuelQual | "$CLI" --game $G settings set FuelQual=
set-fuel-negative    | true | 2 | FuelQual | "$CLI" --game $G settings set FuelQual=-1
set-fuel-over        | true | 2 | FuelQual | "$CLI" --game $G settings set FuelQual=101
set-fuel-fraction    | true | 2 | FuelPrac | "$CLI" --game $G settings set FuelPrac=2.5
set-fuel-huge        | true | 2 | FuelPrac | "$CLI" --game $G settings set FuelPrac=99999999999999999999
set-fuel-hex-wrap    | true | 2 | FuelPrac | "$CLI" --game $G settings set FuelPrac=0x10000000A
set-qrl-zero         | true | 2 | QuickRaceLength | "$CLI" --game $G settings set QuickRaceLength=0
set-qrl-over         | true | 2 | QuickRaceLength | "$CLI" --game $G settings set QuickRaceLength=101
set-turns-zero       | true | 2 | MultiplayerTurns | "$CLI" --game $G settings set MultiplayerTurns=0
set-turns-over       | true | 2 | MultiplayerTurns | "$CLI" --game $G settings set MultiplayerTurns=21
set-aids-four        | true | 2 | AidMasks | "$CLI" --game $G settings set AidMasks=127,126,126,114
set-aids-over        | true | 2 | AidMasks | "$CLI" --game $G settings set AidMasks=127,126,128,114,66
set-aids-text        | true | 2 | AidMasks | "$CLI" --game $G settings set AidMasks=127,126,x,114,66
set-fuelload-word    | true | 2 | ShowFuelLoad | "$CLI" --game $G settings set ShowFuelLoad=yes
set-records-number   | true | 2 | AlwaysSaveRecords | "$CLI" --game $G settings set AlwaysSaveRecords=1
set-one-bad-of-two   | true | 2 | MultiplayerTurns | "$CLI" --game $G settings set FuelQual=5 MultiplayerTurns=99
setup-over           | true | 2 | FrontWing | "$CLI" --game $G setup $G/circuits/f1ct01.dat FrontWing=256
setup-negative       | true | 2 | Gear3 | "$CLI" --game $G setup $G/circuits/f1ct01.dat Gear3=-1
setup-text           | true | 2 | BrakeBalance | "$CLI" --game $G setup $G/circuits/f1ct01.dat BrakeBalance=half
setup-fraction       | true | 2 | TrackGrip | "$CLI" --game $G setup $G/circuits/f1ct01.dat TrackGrip=1.5
setup-compound       | true | 2 | Compound | "$CLI" --game $G setup $G/circuits/f1ct01.dat Compound=E
setup-unknown-key    | true | 2 | Gear7 | "$CLI" --game $G setup $G/circuits/f1ct01.dat Gear7=5
pit-over             | true | 2 | Laps | "$CLI" --game $G pit $G/circuits/f1ct01.dat Laps=256
pit-text             | true | 2 | OneStopStart | "$CLI" --game $G pit $G/circuits/f1ct01.dat OneStopStart=ten
pit-percent-sum      | true | 1 | 100 | "$CLI" --game $G pit $G/circuits/f1ct01.dat OneStopPercent=50 TwoStopPercent=30 ThreeStopPercent=30
pit-percent-wrap     | true | 1 | 100 | "$CLI" --game $G pit $G/circuits/f1ct01.dat OneStopPercent=200 TwoStopPercent=100 ThreeStopPercent=56
pit-stop-after-race  | true | 1 | the one-stop plan's stop starts at lap 200, after the race's | "$CLI" --game $G pit $G/circuits/f1ct01.dat OneStopStart=200
pit-laps-under-stops | true | 1 | after the race's 10 laps | "$CLI" pit $G/circuits/f1ct01.dat Laps=10
pit-in-backup        | "$CLI" --game $G year 1995 >/dev/null && mkdir -p $G/CIRCBACK/circuits && cp $G/circuits/f1ct03.dat $G/CIRCBACK/circuits/ | 1 | circuits/f1ct03.dat lies in CIRCBACK | "$CLI" pit $G/CIRCBACK/circuits/f1ct03.dat Laps=50
pit-folder           | mkdir $IN/d.dat | 1 | $IN/d.dat is a folder, not a file | "$CLI" pit $IN/d.dat Laps=50
setup-device         | true | 1 | /dev/zero is a special file | "$CLI" setup /dev/zero FrontWing=5
edit-track-not-a-track | true | 1 | /etc/passwd | "$CLI" edit $IN/s 3:TrackFile=/etc/passwd
year-text            | true | 2 | four digits from 1900 to 2100 | "$CLI" --game $G year 19x6
year-over            | true | 2 | four digits from 1900 to 2100 | "$CLI" --game $G year 2101
records-time-text    | true | 2 | M:SS.mmm | "$CLI" --game $G records reset 3:0x.000 01-01-99
records-date-text    | true | 2 | 0a-01-99 | "$CLI" --game $G records reset 3:00.000 0a-01-99
records-day-minus-one | true | 2 | 31 December 1977 | "$CLI" --game $G records reset 3:00.000 00-01-78
records-time-seconds-99 | true | 2 | TIME: '9:99.999' is no lap time | "$CLI" --game $G records reset 9:99.999 01-01-99 --yes
records-date-month-13 | true | 2 | DATE: '32-13-99' is no day | "$CLI" --game $G records reset 3:00.000 32-13-99 --yes
records-no-yes-no-terminal | true | 1 | pass --yes | "$CLI" --game $G records reset 3:00.000 01-01-99
sandbox-size-text    | true | 2 | --size | "$CLI" sandbox $IN/new --size big
sandbox-size-unknown | true | 2 | 5707882 | "$CLI" sandbox $IN/new --size 5707882
pit-link-out         | cp $G/circuits/f1ct01.dat $IN/outside/t.dat; ln -s $IN/outside/t.dat $G/circuits/out.dat | 1 | is a link that leads outside it | "$CLI" pit $G/circuits/out.dat Laps=40
setup-link-out       | cp $G/circuits/f1ct01.dat $IN/outside/t.dat; ln -s $IN/outside/t.dat $G/circuits/out.dat | 1 | is a link that leads outside it | "$CLI" --game $G setup $G/circuits/out.dat FrontWing=5
checksum-link-out    | cp $G/circuits/f1ct01.dat $IN/outside/t.dat; patch_bytes $IN/outside/t.dat 100 01; ln -s $IN/outside/t.dat $G/circuits/out.dat | 1 | is a link that leads outside it | "$CLI" checksum --fix $G/circuits/out.dat
records-save-link-out | cp $IN/r.REC $IN/outside/r.REC; ln -s $IN/outside/r.REC $G/league.REC | 1 | is a link that leads outside it | "$CLI" --game $G records save $G/league.REC
checksum-fix-text    | printf 'some text' >$IN/notes.txt       | 1 | carries no check words | "$CLI" checksum --fix $IN/notes.txt
checksum-fix-short-dat | printf 'some text' >$IN/notes.dat      | 1 | no track file | "$CLI" checksum --fix $IN/notes.dat
export-track-missing | rm $IN/a4.dat                          | 1 | Slot 4: $IN/a4.dat not found | "$CLI" --game $G export $IN/s
export-track-62001   | size $IN/a4.dat 62001                  | 1 | a4.dat is 62001 bytes long | "$CLI" --game $G export $IN/s
export-track-100000  | size $IN/a4.dat 100000                 | 1 | a4.dat is 100000 bytes long | "$CLI" --game $G export $IN/s
export-track-random  | head -c 30000 /dev/urandom >$IN/a4.dat | 1 | a4.dat does not read as a track file | "$CLI" --game $G export $IN/s
export-track-climbs  | patch_short $IN/s.set $((896 * 5)) '..\x.dat' | 1 | Slot 6: '..\x.dat' climbs out of the game directory | "$CLI" --game $G export $IN/s
export-track-folder  | rm $IN/a4.dat; mkdir $IN/a4.dat        | 1 | a4.dat is not a regular file | "$CLI" --game $G export $IN/s
pit-refused-shows-file | true | 1 | OneStopPercent: 41 | "$CLI" --game $G pit $G/circuits/f1ct03.dat OneStopPercent=50 TwoStopPercent=30 ThreeStopPercent=30
# edit
edit-set-truncated   | size $IN/s.set 14000                 | 1 | $IN/s.set | "$CLI" edit $IN/s 3:Laps=5
edit-snf-missing     | rm $IN/s.snf                         | 1 | $IN/s.snf | "$CLI" edit $IN/s 3:Laps=5
edit-set-read-only   | readonly_file $IN/s.set              | 1 | $IN/s.set | "$CLI" edit $IN/s 3:Laps=5
edit-read-only-folder | readonly_folder $IN                 | 1 | $IN | "$CLI" edit $IN/s 3:Laps=5
edit-new-over-set    | true                                 | 1 | $IN/s.set exists | "$CLI" edit $IN/s --new
edit-laps-over       | true                                 | 1 | Slot 3: Laps 999 is out of range 0 to 255 | "$CLI" edit $IN/s 3:Laps=999
edit-length-over     | true                                 | 1 | Slot 3: LengthMeters 19971 is out of range 0 to 19970 | "$CLI" edit $IN/s 3:LengthMeters=19971
edit-tyre-sign       | true                                 | 1 | Slot 3: TyreWear '+5' | "$CLI" edit $IN/s 3:TyreWear=+5
edit-name-no-letter  | true                                 | 1 | Slot 4: Circuit 'Euro€land' | "$CLI" edit $IN/s 3:Laps=5 4:Circuit=Euro€land
edit-name-long       | true                                 | 1 | Slot 4: Country | "$CLI" edit $IN/s 4:Country=$(printf '%026d' 0)
edit-slot-17         | true                                 | 1 | Slot 17 | "$CLI" edit $IN/s 17:Laps=5
edit-unknown-key     | true                                 | 1 | Slot 3: 'Fuel' is no field | "$CLI" edit $IN/s 3:Fuel=5
edit-header-long     | true                                 | 1 | Description | "$CLI" edit $IN/s --description $(printf '%065d' 0)
edit-track-folder    | mkdir $IN/d.dat                      | 1 | $IN/d.dat | "$CLI" edit $IN/s 3:TrackFile=$IN/d.dat
edit-track-missing   | true                                 | 1 | Slot 3: TrackFile | "$CLI" edit $IN/s 3:TrackFile=$IN/gone.dat
edit-malformed       | true                                 | 2 | 3Laps=5 | "$CLI" edit $IN/s 3Laps=5
# season packs
season-pack-jam-missing | jam_list $IN/a4.dat 'gamejams\pitcrew.jam' 'mine\gone.jam' | 1 | $IN/a4.dat names the JAM mine\gone.jam, which is missing | "$CLI" --game $G season pack $IN/s $IN/s.gp2season
season-pack-circback-jam | jam_list $IN/a4.dat 'gamejams\pitcrew.jam' 'CIRCBACK\gamejams\montrk1.jam' | 1 | CIRCBACK\gamejams\montrk1.jam lies in CIRCBACK | "$CLI" --game $G season pack $IN/s $IN/s.gp2season
check-circback-jam   | jam_list $IN/a4.dat 'gamejams\pitcrew.jam' 'circback\gamejams\montrk1.jam' | 1 | circback\gamejams\montrk1.jam lies in CIRCBACK | "$CLI" --game $G check $IN/s
export-circback-jam  | jam_list $IN/a4.dat 'gamejams\pitcrew.jam' 'CIRCBACK\gamejams\montrk1.jam' | 1 | CIRCBACK\gamejams\montrk1.jam lies in CIRCBACK | "$CLI" --game $G export $IN/s --force
season-pack-track-missing | rm $IN/a4.dat | 1 | Slot 4: $IN/a4.dat not found | "$CLI" --game $G season pack $IN/s $IN/s.gp2season
season-pack-no-game  | true | 1 | --game DIR | "$CLI" season pack $IN/s $IN/s.gp2season
season-install-not-zip | printf 'season of 1997' >$IN/p.gp2season | 1 | $IN/p.gp2season: the file is not a zip archive | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" season install $IN/p.gp2season
season-install-cut-short | "$CLI" --game $G season pack $IN/s $IN/p.gp2season >/dev/null && size $IN/p.gp2season 2000 | 1 | $IN/p.gp2season: the zip archive is damaged or cut short | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" season install $IN/p.gp2season
season-install-missing | true | 1 | $IN/none.gp2season | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" season install $IN/none.gp2season
season-install-no-game | "$CLI" --game $G season pack $IN/s $IN/p.gp2season >/dev/null | 1 | Slot 1 takes the game's own track | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" season install $IN/p.gp2season
season-install-original-gone | "$CLI" --game $G season pack $IN/s $IN/p.gp2season >/dev/null && patch_bytes $G/circuits/f1ct07.dat 100 01 && fix_words $G/circuits/f1ct07.dat | 1 | Slot 7 takes the game's own track of slot 7 | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G season install $IN/p.gp2season
check-track-missing  | rm $IN/a4.dat | 1 | Slot 4: $IN/a4.dat not found | "$CLI" --game $G check $IN/s
check-json-track-missing | rm $IN/a4.dat | 1 | not found | "$CLI" --game $G check $IN/s --json
export-warning-needs-force | rm $G/gamejams/brabgnd.jam | 1 | Run with --force | "$CLI" --game $G export $IN/s
season-switch-unknown | true | 1 | is installed in $IN/lib/seasons | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G season switch Nope
season-remove-unknown | true | 1 | No season named \"Nope\" is installed in $IN/lib/seasons | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" season remove Nope
season-no-command    | true | 2 | No season command given; the season commands are: pack, install, list, switch | "$CLI" season
season-unknown-command | true | 2 | 'unpack' is not a season command | "$CLI" season unpack $IN/s
# track library: every refused download leaves the library (and the game) as it was, and an
# empty one uncreated
track-add-no-track   | in_library && download no-track $IN/t.zip | 1 | Track archive $IN/t.zip holds no track file | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G track add $IN/t.zip
track-add-dot-dot    | download dot-dot $IN/t.zip | 1 | $IN/t.zip: the entry '../x' is a name that climbs out | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G track add $IN/t.zip
track-add-absolute   | download absolute $IN/t.zip | 1 | $IN/t.zip: the entry '/x' is an absolute name | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G track add $IN/t.zip
track-add-drive      | download drive $IN/t.zip | 1 | $IN/t.zip: the entry 'C: | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G track add $IN/t.zip
track-add-symlink    | download symlink $IN/t.zip | 1 | $IN/t.zip: the entry 'phxjams' is a link | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G track add $IN/t.zip
track-add-hard-link  | download hardlink $IN/t.tar | 1 | $IN/t.tar: the entry 'copy.jam' is a hard link | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G track add $IN/t.tar
track-add-fifo       | download fifo $IN/t.tar | 1 | $IN/t.tar: the entry 'x.jam' is a special file | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G track add $IN/t.tar
track-add-device     | in_library && download device $IN/t.tar | 1 | $IN/t.tar: the entry 'null.jam' is a special file | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G track add $IN/t.tar --replace
track-add-case-twin  | in_library && download case-twin $IN/t.zip | 1 | $IN/t.zip: the entries 'phxtrk1.jam' and 'PHXTRK1.JAM' have the same name regardless of case | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G track add $IN/t.zip
track-add-folder-link | python3 -m zipfile -e $work/dl.zip $IN/dl && ln -s /etc $IN/dl/etc | 1 | Track folder $IN/dl: the file 'etc' is a link | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G track add $IN/dl
track-add-3-gib      | download bomb $IN/t.zip | 1 | $IN/t.zip: the entry 'zeros.jam' is 3221225472 bytes long, more than 33554432 bytes | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G track add $IN/t.zip
track-add-3-gib-said-small | in_library && download bomb-lying $IN/t.zip | 1 | $IN/t.zip: the entry 'zeros.jam' is longer than 33554432 bytes | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G track add $IN/t.zip --replace
track-add-expansion  | download bomb-ratio $IN/t.zip | 1 | $IN/t.zip: the entry 'zeros02.jam' expands the archive more than 200 times its size | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G track add $IN/t.zip
track-add-truncated  | in_library && download truncated $IN/t.zip | 1 | Track archive $IN/t.zip: the zip archive is damaged or cut short | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G track add $IN/t.zip
track-add-truncated-tgz | download truncated-tgz $IN/t.tgz | 1 | Track archive $IN/t.tgz: the tar archive is damaged or cut short | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G track add $IN/t.tgz
track-add-encrypted  | download encrypted $IN/t.zip | 1 | $IN/t.zip: the entry 'phxtrk1.jam' is encrypted | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G track add $IN/t.zip
track-add-track-62268 | download track-62268 $IN/t.zip | 1 | $IN/t.zip: the track file 'phoenix.dat' is 62268 bytes long, more than the 62000 bytes | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G track add $IN/t.zip
track-add-jam-dot-dot | in_library && download jam-dot-dot $IN/t.zip | 1 | $IN/t.zip: the track file 'phoenix.dat' names the JAM ..\x.jam, which leads out of the game folder | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G track add $IN/t.zip --replace
track-add-jam-circback | download jam-circback $IN/t.zip | 1 | $IN/t.zip: the track file 'phoenix.dat' names the JAM circback\x.jam, which no track may name | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G track add $IN/t.zip --dry-run --json
track-add-one-bad-of-two | download jam-circback $IN/t.zip | 1 | $IN/t.zip: the track file 'phoenix.dat' names the JAM circback\x.jam | CIRCUITEER_DATA_DIR=$IN/lib "$CLI" --game $G track add $work/dl.zip $IN/t.zip
# map: a track file whose layout is broken gives no map, naming the file and why; no picture
# is written (it would be among the inputs) and nothing hangs
map-random-sections  | layout_break random-sections $G/circuits/f1ct09.dat | 1 | $G/circuits/f1ct09.dat: no map: | timeout 20 "$CLI" map $G/circuits/f1ct09.dat --svg $IN/m.svg
map-truncated-sections | layout_break truncated-sections $G/circuits/f1ct09.dat | 1 | $G/circuits/f1ct09.dat: no map: the section list runs past its region | timeout 20 "$CLI" map $G/circuits/f1ct09.dat --png $IN/m.png
map-command-0xad     | layout_break command-0xad $G/circuits/f1ct09.dat | 1 | $G/circuits/f1ct09.dat: no map: the section list has an unknown command byte 0xAD | timeout 20 "$CLI" map $G/circuits/f1ct09.dat --svg $IN/m.svg
map-list-without-end | layout_break no-end $G/circuits/f1ct09.dat | 1 | $G/circuits/f1ct09.dat: no map: the section list runs past its region without its end (FF FF) | timeout 20 "$CLI" map $G/circuits/f1ct09.dat --json
map-kerb-words-past  | layout_break kerb-words-past $G/circuits/f1ct09.dat | 1 | $G/circuits/f1ct09.dat: no map: the track data header's kerb words run past the track data | timeout 20 "$CLI" map $G/circuits/f1ct09.dat --svg $IN/m.svg
map-62001-bytes      | size $G/circuits/f1ct09.dat 62001 | 1 | $G/circuits/f1ct09.dat is too large for a track file | timeout 20 "$CLI" map $G/circuits/f1ct09.dat --png $IN/m.png
map-open-outline     | layout_break open-outline $G/circuits/f1ct09.dat | 1 | $G/circuits/f1ct09.dat: no map: the outline misses closing by | timeout 20 "$CLI" map $G/circuits/f1ct09.dat --svg $IN/m.svg
map-pointer-outside  | put_u32 $G/circuits/f1ct09.dat 4112 4294967000 | 1 | $G/circuits/f1ct09.dat: no map: the track data pointer (4294971128) lies outside the file | timeout 20 "$CLI" map $G/circuits/f1ct09.dat --svg $IN/m.svg --json
EOF
)
# Every known build's size, one byte short and one byte long: an executable of no known build.
while read -r build; do
  for n in $((build - 1)) $((build + 1)); do
    rows+=$'\n'"exe-size-$n | size \$G/GP2.EXE $n | 1 | GP2.EXE ($n bytes) is not a version | \"\$CLI\" --game \$G year 1996"
  done
done < <(printf '%s\n' 5707881 5707113 5705385 5707369 5706553 5702937)

# gp2lap.cfg
# GP2Lap's track list read as GP2Lap reads it, or refused clearly; never written through a link
# nor when it is no text file. gp2lap_cfg TEXT: the game's gp2lap.cfg holding TEXT (printf %b).
# Slot 4 of the set is exported, so a key f1ct04 elsewhere asks whether to point GP2Lap there.
gp2lap_cfg() { printf '%b' "$1" >"$G/gp2lap.cfg"; }
rows+=$'\n'"$(cat <<'EOF'
gp2lap-keys-twice    | gp2lap_cfg 'f1ct04 = "tracks\\nothere.dat"\r\nF1CT04="circuits\\f1ct04.dat"\r\n' | 1 | (f1ct04 in gp2lap.cfg): tracks | "$CLI" --game $G check
gp2lap-unquoted      | gp2lap_cfg 'f1ct04 = tracks\\nothere.dat\r\n' | 0 | Nothing found. | "$CLI" --game $G check
gp2lap-191-chars     | gp2lap_cfg "f1ct04 = \"$(printf 'x%.0s' $(seq 1 187)).dat\"\r\n" | 3 | f1ct04 is 191 characters long, and GP2Lap takes values of at most 190 | "$CLI" --game $G check
gp2lap-out-of-game   | gp2lap_cfg 'f1ct04 = "..\\outside\\f1ct04.dat"\r\n' | 3 | which is not a file inside the game folder | "$CLI" --game $G check
gp2lap-into-circback | gp2lap_cfg 'f1ct04 = "CIRCBACK\\circuits\\f1ct04.dat"\r\n' | 3 | lies in CIRCBACK | "$CLI" --game $G check
gp2lap-unanswered    | mkdir $G/tracks; cp $G/circuits/f1ct09.dat $G/tracks/phx.dat; gp2lap_cfg 'f1ct04 = "tracks\\phx.dat"\r\n' | 1 | Say whether GP2Lap is to be pointed at the season exported. | "$CLI" --game $G export $IN/s
gp2lap-link          | ln -s $IN/outside/x.jam $G/gp2lap.cfg | 1 | $G/gp2lap.cfg is a link | "$CLI" --game $G export $IN/s --gp2lap
gp2lap-binary        | mkdir $G/tracks; cp $G/circuits/f1ct09.dat $G/tracks/phx.dat; gp2lap_cfg 'f1ct04 = "tracks\\phx.dat"\r\n\0\1\2\377 bytes\r\n' | 1 | $G/gp2lap.cfg holds zero bytes | "$CLI" --game $G export $IN/s --gp2lap
gp2lap-100-mb        | size $G/gp2lap.cfg 100M              | 1 | $G/gp2lap.cfg is 104857600 bytes long | "$CLI" --game $G fingerprint
EOF
)"

# fingerprint
# A line the other player pasted after --compare that cannot be read is refused with exit 1 (it
# is the player's text, not wrong usage), naming the part. fp_with SED: the game's own full line
# changed by a sed expression.
fp_with() { "$CLI" --game "$G" fingerprint | grep '^GP2FP2 ' | sed "$1"; }
rows+=$'\n'"$(cat <<'EOF'
fp-no-exe            | rm $G/GP2.EXE                        | 1 | GP2.EXE not found | "$CLI" --game $G fingerprint
fp-unknown-exe       | size $G/GP2.EXE 5707880              | 1 | GP2.EXE (5707880 bytes) is not a version | "$CLI" --game $G fingerprint --json
fp-no-sav            | rm $G/f1gstate.sav                   | 1 | F1GSTATE.SAV not found | "$CLI" --game $G fingerprint
fp-not-a-line        | true | 1 | does not start with GP2FP2 | "$CLI" --game $G fingerprint --compare 'hello there'
fp-empty-line        | true | 1 | does not start with GP2FP2 | "$CLI" --game $G fingerprint --compare ''
fp-other-version     | true | 1 | another kind ('GP2FP3') | "$CLI" --game $G fingerprint --compare "$(fp_with 's/^GP2FP2/GP2FP3/')"
fp-earlier-version   | true | 1 | an earlier Circuiteer ('GP2FP1'), which leaves the season year out | "$CLI" --game $G fingerprint --compare "$(fp_with 's/^GP2FP2/GP2FP1/')"
fp-no-main-code      | true | 1 | the main code | "$CLI" --game $G fingerprint --compare GP2FP2
fp-main-code-short   | true | 1 | the main code 'ABCD-EFGH' is 8 code letters long | "$CLI" --game $G fingerprint --compare "$(fp_with 's/^GP2FP2 [^ ]*/GP2FP2 ABCD-EFGH/')"
fp-slot-bad-letter   | true | 1 | slot 7's code 'A!' holds a character that is no code letter | "$CLI" --game $G fingerprint --compare "$(fp_with 's/ s7=[^ ]*/ s7=A!/')"
fp-slot-letter-o     | true | 1 | slot 3's code 'ABOD' holds a character that is no code letter ('O' | "$CLI" --game $G fingerprint --compare "$(fp_with 's/ s3=[^ ]*/ s3=ABOD/')"
fp-slot-missing      | true | 1 | slot 12 is missing | "$CLI" --game $G fingerprint --compare "$(fp_with 's/ s12=[^ ]*//')"
fp-table-short       | true | 1 | the laps table's code 'AB' is 2 code letters long | "$CLI" --game $G fingerprint --compare "$(fp_with 's/ laps=[^ ]*/ laps=AB/')"
fp-table-missing     | true | 1 | the settings table is missing | "$CLI" --game $G fingerprint --compare "$(fp_with 's/ settings=[^ ]*//')"
fp-slot-twice        | true | 1 | slot 3 is given twice | "$CLI" --game $G fingerprint --compare "$(fp_with 's/$/ s3=ABCD/')"
fp-no-such-slot      | true | 1 | 's17=ABCD' names no slot | "$CLI" --game $G fingerprint --compare "$(fp_with 's/$/ s17=ABCD/')"
fp-stray-word        | true | 1 | 'hello' is no part of a fingerprint | "$CLI" --game $G fingerprint --compare "$(fp_with 's/ s9=/ hello s9=/')"
fp-json-garbled      | true | 1 | does not start with GP2FP2 | "$CLI" --game $G fingerprint --json --compare 'hello there'
EOF
)"

# --- Running the rows ----------------------------------------------------------------------

# state DIR...: every entry below the folders: type, permissions, link target, size, and the
# content's digest. A file of the rows' giant sizes is mostly a hole: its first and last MiB,
# its inode and its modification time stand for it.
state() {
  local d f
  for d in "$@"; do
    (cd "$d" && find . -printf '%p %y %m %l %s\n' | LC_ALL=C sort)
    (cd "$d" && find . -type f -size -64M -print0 | LC_ALL=C sort -z | xargs -0r md5sum)
    (cd "$d" && find . -type f -size +64M -print0 | LC_ALL=C sort -z |
      while IFS= read -r -d '' f; do
        echo "$f $(stat -c '%i %y' "$f") $(head -c 1M "$f" | md5sum) $(tail -c 1M "$f" | md5sum)"
      done)
  done
}

"$CLI" sandbox "$work/template" >/dev/null
mkdir -p "$work/input/outside"
"$CLI" --game "$work/template" import "$work/input/s" >/dev/null
"$CLI" --game "$work/template" records save "$work/input/r.REC" >/dev/null
printf 'not a jam' >"$work/input/outside/x.jam"
# Slot 4 of the set takes another track from outside the game, so exporting it changes the game.
cp "$work/template/circuits/f1ct05.dat" "$work/input/a4.dat"
patch_short "$work/input/s.set" $((896 * 3)) "$IN/a4.dat"
# The track library's rows break the sandbox's made-up track download.
"$CLI" sandbox "$work/download-game" --download "$work/dl.zip" >/dev/null

total=0; asExpected=0; changed=0; skipped=0; failed=0
table="| row | breaks | command | exit (expected) | message | files unchanged | outcome |"$'\n'"|---|---|---|---|---|---|---|"
while IFS='|' read -r id break code needle command; do
  id=$(echo $id); [ -n "$id" ] || continue
  case $id in '#'*) continue ;; esac # a heading of the table's blocks
  break=$(echo "$break" | sed 's/^ *//; s/ *$//'); code=$(echo $code)
  needle=$(echo "$needle" | sed 's/^ *//; s/ *$//'); command=$(echo "$command" | sed 's/^ *//')
  total=$((total + 1))
  thaw; chmod -R u+w "$G" "$IN" 2>/dev/null; rm -rf "$G" "$IN"
  cp -a --sparse=always "$work/template" "$G"; cp -a "$work/input" "$IN"
  skip_reason=""
  if ! eval "$break" || [ -n "$skip_reason" ]; then
    echo "skip $id: ${skip_reason:-the break did not apply}"
    skipped=$((skipped + 1)); table+=$'\n'"| $id | \`$break\` | \`$command\` | skipped | ${skip_reason:-the break did not apply} | | skipped |"
    continue
  fi
  eval "needle=\"$needle\""
  before=$(state "$G" "$IN")
  out=$(cd "$work" && eval "$command" 2>&1 </dev/null); got=$?
  after=$(state "$G" "$IN")
  thaw
  problems=""
  [ "$got" -eq "$code" ] || problems+=" exit $got, not $code;"
  contains "$out" "$needle" || problems+=" message lacks '$needle';"
  same=yes
  if [ "$before" != "$after" ]; then same=no; changed=$((changed + 1)); problems+=" files changed;"; fi
  if [ -z "$problems" ]; then
    asExpected=$((asExpected + 1)); echo "ok   $id"
  else
    failed=$((failed + 1))
    echo "FAIL $id:$problems"; echo "     command: $command"; sed 's/^/     | /' <<<"$out" | head -8
    if [ "$same" = no ]; then diff <(echo "$before") <(echo "$after") | head -6 | sed 's/^/     ~ /'; fi
  fi
  shown=$(head -1 <<<"$(grep -F -- "$needle" <<<"$out" || echo "$out")" | sed "s#$work#…#g; s/|/\\\\|/g")
  table+=$'\n'"| $id | \`${break//$'|'/\\|}\` | \`${command//$'|'/\\|}\` | $got ($code) | ${shown:0:140} | $same | ${problems:-as expected} |"; table=${table//$work/…}
done <<<"$rows"

[ -n "${CATALOGUE_MD:-}" ] && printf '%s\n' "$table" >"$CATALOGUE_MD"
echo "bad-input catalogue: $total rows, $asExpected refused as expected, $changed files changed (must be 0)$([ "$skipped" -eq 0 ] || echo ", $skipped skipped")"
[ "$failed" -eq 0 ] && [ "$changed" -eq 0 ]
