#!/usr/bin/env python3
"""Writes the fuzz seeds (fuzz/seeds/<target>/) from a sandbox game folder.

    circuiteer-cli sandbox /tmp/sb
    circuiteer-cli --game /tmp/sb --yes setup /tmp/sb/circuits/f1ct02.dat FrontWing=12 Compound=C
    circuiteer-cli --game /tmp/sb --yes pit /tmp/sb/circuits/f1ct03.dat Laps=50
    circuiteer-cli --game /tmp/sb import /tmp/sb-out/SEASON
    circuiteer-cli --game /tmp/sb records save /tmp/sb-out/LEAGUE.REC
    circuiteer-cli --game /tmp/sb season pack /tmp/sb-out/SEASON /tmp/sb-out/SEASON.gp2season
    fuzz/make_seeds.py /tmp/sb /tmp/sb-out fuzz/seeds

A second pack, /tmp/sb-out/OWN.gp2season, when present, is taken too: a set whose slot names
a small track of the player's own (the 4096-byte head of a game track, then a JAM list naming
gamejams\pitcrew.jam and a JAM of its own, myjams\special.jam, in the game folder), packed the
same way.

Track files are cut to what the readers look at (the head with the info block, the setup
region and the pit strategy block, the JAM list at the tail), with fresh check words, so the
seeds stay small.
"""
import os
import struct
import sys
import zipfile


def check_words(covered):
    s = r = 0
    for b in covered:
        s = (s + b) & 0xFFFF
        r = (((r << 3) | (r >> 13)) + b) & 0xFFFF
    return struct.pack("<HH", s, r)


def with_words(covered):
    return bytes(covered) + check_words(covered)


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

    for i, text in enumerate([b"123", b"-2147483648", b"$7FFFFFFF", b"  0x1f", b"+5", b"99999999999"]):
        put("FuzzStrToInt", "text-%d" % i, text)


if __name__ == "__main__":
    main(*sys.argv[1:4])
