#!/usr/bin/env python3
"""Writes the fuzz seeds (fuzz/seeds/<target>/) from a sandbox game folder.

    circuiteer-cli sandbox /tmp/sb
    circuiteer-cli --game /tmp/sb --yes setup /tmp/sb/circuits/f1ct02.dat FrontWing=12 Compound=C
    circuiteer-cli --game /tmp/sb --yes pit /tmp/sb/circuits/f1ct03.dat Laps=50
    circuiteer-cli --game /tmp/sb import /tmp/sb-out/SEASON
    circuiteer-cli --game /tmp/sb records save /tmp/sb-out/LEAGUE.REC
    circuiteer-cli --game /tmp/sb season pack /tmp/sb-out/SEASON /tmp/sb-out/SEASON.gp2season
    circuiteer-cli sandbox /tmp/sb-dl --download /tmp/sb-out/TRACK.zip
    fuzz/make_seeds.py /tmp/sb /tmp/sb-out fuzz/seeds

A second pack, /tmp/sb-out/OWN.gp2season, when present, is taken too: a set whose slot names
a small track of the player's own (the 4096-byte head of a game track, then a JAM list naming
gamejams\pitcrew.jam and a JAM of its own, myjams\special.jam, in the game folder), packed the
same way.

The made-up track download, /tmp/sb-out/TRACK.zip, gives the download seeds: the archive as
it is (everything at its root), the same files in the game's tree under one top folder, and
that as a 7z archive (made with bsdtar, of the Debian package libarchive-tools); then the three
again, small, with the bytes of the track that no reader of a download looks at zeroed, so that
they fit in the fuzzer's longest input whole (the large ones are replayed whole and reach the
fuzzer cut short), and a small tar.gz.

Track files are cut to what the readers look at (the head with the info block, the setup
region and the pit strategy block, the JAM list at the tail), with fresh check words, so the
seeds stay small. The layout seeds are each of the sixteen tracks made compact: the offsets
table, the track data and the pit lane list up to its end, and the check bytes, the pointers
set to match (the reader sees the same layout); and a few small layouts made here.
"""
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile


def check_words(covered):
    s = r = 0
    for b in covered:
        s = (s + b) & 0xFFFF
        r = (((r << 3) | (r >> 13)) + b) & 0xFFFF
    return struct.pack("<HH", s, r)


def with_words(covered):
    return bytes(covered) + check_words(covered)


def jam_names(track):
    # The JAM list at the track's tail: the names two bytes after the last pair of zero bytes
    # before the last name's end and the check bytes.
    marker = track.rindex(b"\0\0", 0, len(track) - 5)
    return [n.decode("latin-1") for n in track[marker + 4 : -4].split(b"\0") if n]


def small_track(track):
    # The track with only what a download's reader looks at kept: the info block, the pointers
    # of the setup and the pit lane data (and the 22 bytes of the setup), the JAM list; fresh
    # check words.
    kept = bytearray(len(track) - 4)
    end = track.index(b"|#") + 2 if track.startswith(b"#GP2INFO") else 0
    kept[:end] = track[:end]
    kept[4096:4128] = track[4096:4128]
    setup = struct.unpack_from("<I", track, 4116)[0] + 4128
    kept[setup : setup + 22] = track[setup : setup + 22]
    marker = track.rindex(b"\0\0", 0, len(track) - 5) - 8
    kept[marker:] = track[marker:-4]
    return with_words(kept)


def zip_of(files):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in files:
            z.writestr(zipfile.ZipInfo(name, (1997, 1, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED)
    return buffer.getvalue()


def archive_of(files, options):
    # An archive bsdtar writes of the files, named to it in an mtree list that gives each file
    # no attributes but a fixed time and mode, so that the same files give the same bytes.
    folder = tempfile.mkdtemp()
    try:
        listing = ["#mtree"]
        for n, (name, data) in enumerate(files):
            path = os.path.join(folder, str(n))
            with open(path, "wb") as f:
                f.write(data)
            escaped = "".join(c if c.isalnum() or c in "./_-" else "\\%03o" % ord(c) for c in name)
            listing.append("%s type=file mode=0644 uid=0 gid=0 time=852076800.0 contents=%s" % (escaped, path))
        with open(os.path.join(folder, "listing"), "w") as f:
            f.write("\n".join(listing) + "\n")
        target = os.path.join(folder, "archive")
        subprocess.run(["bsdtar", "-cf", target] + options + ["@" + os.path.join(folder, "listing")], check=True)
        with open(target, "rb") as f:
            return f.read()
    finally:
        shutil.rmtree(folder)


def download_seeds(path, put):
    with zipfile.ZipFile(path) as z:
        flat = [(i.filename, z.read(i)) for i in z.infolist()]
    track = next(data for name, data in flat if name.endswith(".dat"))
    # Each JAM at the game-relative path the track names it by, the rest beside them.
    where = {n.replace("\\", "/").rsplit("/", 1)[-1].lower(): n.replace("\\", "/") for n in jam_names(track)}

    def tree(files):
        top = "Phoenix 1997/"
        return [(top + ("circuits/" + name if name.endswith(".dat") else where.get(name.lower(), name)), data)
                for name, data in files]

    small = [(name, small_track(data) if name.endswith(".dat") else data) for name, data in flat]
    with open(path, "rb") as f:
        put("FuzzTrackDownload", "download-flat", f.read())
    put("FuzzTrackDownload", "download-tree", zip_of(tree(flat)))
    put("FuzzTrackDownload", "download-tree-7z", archive_of(tree(flat), ["--format", "7zip"]))
    put("FuzzTrackDownload", "small-flat", zip_of(small))
    put("FuzzTrackDownload", "small-tree", zip_of(tree(small)))
    put("FuzzTrackDownload", "small-tree-7z", archive_of(tree(small), ["--format", "7zip"]))
    put("FuzzTrackDownload", "small-flat-tgz", archive_of(small, ["--format", "ustar", "-z", "--options", "gzip:!timestamp"]))


# Argument counts of the track data's commands, by command byte from 0x80 (0: no command);
# 0xC5 takes one more when the header's pits word has bit 0x200.
ARGUMENT_COUNTS = [
    2, 2, 2, 1, 1, 3, 1, 1, 2, 2, 6, 6, 2, 2, 3, 3, 2, 2, 2, 2, 2, 2, 1, 1, 2, 2, 3, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 3, 3, 1, 2, 4, 3, 5, 0, 0, 3, 2, 0, 0, 0, 3, 3, 0, 0, 14, 2, 3, 5, 8, 3, 3, 3,
    2, 2, 3, 3, 4, 7, 2, 3, 8, 9, 5, 5, 3, 4, 2, 2, 3, 1, 2, 2, 1, 2, 1, 1, 1, 2, 2, 1, 2, 1, 4, 4, 2,
]


def list_end(data, at, pits):
    # The offset after the FF FF that ends the list of records starting at `at`.
    while data[at : at + 2] != b"\xff\xff":
        code = data[at + 1]
        if code >= 0x80:
            n = ARGUMENT_COUNTS[code - 0x80] + (1 if code == 0xC5 and pits & 0x200 else 0)
            at += 2 * n
        else:
            at += 10
    return at + 2


def compact_layout(track):
    # The offsets table, the track data region, the pit lane list and the check bytes: the
    # layout reader finds in it what it finds in the whole track.
    table = list(struct.unpack_from("<7I", track, 4096))
    data, setup, pit = table[4] + 4128, table[5] + 4128, table[6] + 4128
    ends = [p + 4128 for p in table[2:]] + [len(track) - 4]
    region = track[data : min(e for e in ends if e > data)]
    pits = struct.unpack_from("<H", region, 14)[0]
    pit_list = track[pit : list_end(track, pit, pits)]
    table[2:] = [len(region) + len(pit_list), 0, 0, 0, len(region)]
    covered = bytes(4096) + struct.pack("<7I", *table) + track[4124:4128] + region + pit_list
    return with_words(covered)


def section(length, curvature=0, commands=()):
    records = b"".join(bytes([args[0], code]) + struct.pack("<%dh" % (len(args) - 1), *args[1:])
                       for code, args in commands)
    return records + bytes([length, 0]) + struct.pack("<hhHBB", curvature, 0, 0, 10, 10)


def made_layout(sections, pit_sections=None, heading=0, kerb_words=(), pits=0):
    # A small track file of the layout: the header, the lists, the check bytes.
    header = struct.pack("<HhhhhhhHBBBB", heading, 0, 0, 0, 0, 1200, -768, pits, 10, 10, 0, 0)
    header += struct.pack("<%dH" % len(kerb_words), *kerb_words)
    track_data = header + b"".join(sections) + b"\xff\xff"
    pit_data = b"".join(pit_sections) + b"\xff\xff" if pit_sections is not None else b""
    pit_at = len(track_data) if pit_sections is not None else len(track_data) + len(pit_data) + 10**6
    check_at = len(track_data) + len(pit_data)
    table = struct.pack("<7I", 0, 0, check_at, 0, 0, 0, pit_at)
    return with_words(bytes(4096) + table + bytes(4) + track_data + pit_data)


def layout_seeds(game, put):
    for n in range(1, 17):
        with open(os.path.join(game, "circuits", "f1ct%02d.dat" % n), "rb") as f:
            put("FuzzTrackLayout", "track-%02d" % n, compact_layout(f.read()))
    leaves, rejoins = (0x86, [0]), (0x87, [0])
    quarter = section(16, 1024)  # 16 units turning 1024/65536 of a turn each: a right angle
    put("FuzzTrackLayout", "square-with-pits",
        made_layout([section(40, 0, [leaves]), quarter, section(40), quarter, section(40, 0, [rejoins]),
                     quarter, section(40), quarter],
                    [section(20, 0, [(0x96, [1])]), section(10, 200), section(10, -200), section(20)]))
    put("FuzzTrackLayout", "eight-no-pit-lane",
        made_layout([section(64, 1024, [(0xC5, [0, 1, 2, 3, 4, 5, 6, 7])]), section(64, -1024)], [],
                    heading=16384, kerb_words=(3, 5, 7, 9), pits=0x200))
    put("FuzzTrackLayout", "circle-one-section", made_layout([section(255, 257, [(0x8A, [1, 2, 3, 4, 5, 6])])]))
    put("FuzzTrackLayout", "open-outline", made_layout([section(40, 0, [leaves]), quarter, section(40)], []))
    # The section list's FF FF made a command of one argument: the list runs into the pit lane's.
    square = made_layout([section(40, 0, [leaves]), quarter, section(40), quarter, section(40), quarter,
                          section(40), quarter], [section(20)])
    end = square.index(b"\xff\xff", 4128 + 20)
    put("FuzzTrackLayout", "no-end", square[:end] + b"\x01\x83" + square[end + 2 :])


def main(game, out, seeds):
    def put(target, name, data):
        os.makedirs(os.path.join(seeds, target), exist_ok=True)
        with open(os.path.join(seeds, target, name), "wb") as f:
            f.write(data)

    def track(n):
        with open(os.path.join(game, "circuits", "f1ct%02d.dat" % n), "rb") as f:
            return f.read()

    plain, with_info, pit_changed = track(1), track(2), track(3)
    # Info block: the head and the original check words (a known track without a block), the
    # head of a file with a block, and one whose block runs on into fields of other tools.
    put("FuzzInfoBlock", "known-track", plain[:4096] + plain[-4:])
    put("FuzzInfoBlock", "with-block", with_info[:4096] + with_info[-4:])
    end = with_info.index(b"|#")
    extra = with_info[:end] + b"|LapRecord|1:23.456|Split1|12|#" + with_info[end + 2 : 4096]
    put("FuzzInfoBlock", "block-with-tail", with_words(extra[:4096]))

    # Setup and pit strategy: everything up to a little after the strategy block.
    for name, data in (("plain", plain), ("with-block", with_info), ("pit-changed", pit_changed)):
        cut = with_words(data[:11400])
        put("FuzzCcSetup", name, cut)
        put("FuzzPitStrategy", name, cut)
    # JAM list: the tail.
    for name, data in (("plain", plain), ("with-block", with_info)):
        put("FuzzJamCheck", name, data[-4096:])

    with open(os.path.join(game, "GP2.EXE"), "rb") as f:
        f.seek(5455040)
        put("FuzzGp2TrackFiles", "track-file-list", f.read(512))
        f.seek(5687337)
        names = f.read(4096)
        put("FuzzGp2TrackFiles", "names-region", b"\0" * 5 + names[: 4096 - 5])
        put("FuzzNamesRegion", "names-region", names)

    with open(os.path.join(out, "SEASON.set"), "rb") as f:
        slots = f.read()
    with open(os.path.join(out, "SEASON.snf"), "rb") as f:
        header = f.read()
    put("FuzzTrackSetFiles", "slot-file", slots)
    put("FuzzTrackSetFiles", "header-file", header)
    put("FuzzTrackSetFiles", "header-then-slots", header + slots[len(header) :])

    # Season packs: the archive whole, and its manifest alone.
    for name in ("SEASON", "OWN"):
        path = os.path.join(out, name + ".gp2season")
        if os.path.exists(path):
            with open(path, "rb") as f:
                put("FuzzSeasonPack", "pack-" + name.lower(), f.read())
            with zipfile.ZipFile(path) as z:
                put("FuzzSeasonManifest", "manifest-" + name.lower(), z.read("season.json"))

    # Track downloads.
    if os.path.exists(os.path.join(out, "TRACK.zip")):
        download_seeds(os.path.join(out, "TRACK.zip"), put)

    with open(os.path.join(out, "LEAGUE.REC"), "rb") as f:
        put("FuzzRecords", "records-file", f.read())
    with open(os.path.join(game, "f1gstate.sav"), "rb") as f:
        put("FuzzRecords", "state-file-head", f.read(4096))

    put("FuzzConfig", "config-ini",
        b"// Don't change this file !!\r\n/games/gp2/\r\n0\r\n0\r\n0\r\n5687337\r\n1951932\r\n1953921\r\n5455040\r\n")
    put("FuzzConfig", "hex-and-lf", b"// Don't change this file !!\n\n$FF\n 0x10\n-1\n$56C829\n0\n0\n0")

    for i, name in enumerate([b"GP2.EXE", b"circuits\\F1CT01.DAT", b"gamejams/brazil.jam", b"Sub\\DEEPER\\x.JAM",
                              b"Link\\secret.txt", b"FileLink", b".\\f1gstate.sav", b"CIRCBACK\\gp2.exe"]):
        put("FuzzGamePath", "name-%d" % i, name)

    layout_seeds(game, put)

    for i, text in enumerate([b"123", b"-2147483648", b"$7FFFFFFF", b"  0x1f", b"+5", b"99999999999"]):
        put("FuzzStrToInt", "text-%d" % i, text)


if __name__ == "__main__":
    main(*sys.argv[1:4])
