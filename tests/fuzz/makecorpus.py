#!/usr/bin/env python3
"""Writes the fuzz targets' seeds into corpus/ and the dictionary's inputs.

    makecorpus.py [FOLDER]   (default: corpus/ beside this script)

Hand-made edge files of the Standard MIDI File format, each small, plus the
game's own song. Run it again after changing a seed below; libFuzzer's finds
are not kept here (see the README: `make fuzz`).
"""

import os
import shutil
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "sound"))
from hostilesongs import chunk, chunkloop, header, quantity, track, TEMPO_120  # noqa: E402

NOTE = [(0, b"\xc0\x00"), (0, b"\x90\x3c\x64"), (240, b"\x80\x3c\x40")]


def raw_track(body):
    return chunk(b"MTrk", body)


def worst_allowed(program, keys=17):
    """A song that asks the most the allow-list lets through, on every
    melodic channel with one program: the widest bend range bent fully up,
    coarse and fine tune at their tops, full modulation and pressure (both
    add vibrato), the sustain pedal down, and high keys held (the highest
    with a sample in most presets: the soundfont's key ranges end below 127)."""
    events = []
    for index, ch in enumerate(range(16)):
        if ch == 9:
            continue
        cc = 0xB0 | ch
        events += [(0, bytes([0xC0 | ch, program])),
                   (0, bytes([cc, 101, 0])), (0, bytes([cc, 100, 0])), (0, bytes([cc, 6, 24])),
                   (0, bytes([cc, 100, 2])), (0, bytes([cc, 6, 127])),
                   (0, bytes([cc, 100, 1])), (0, bytes([cc, 38, 127])), (0, bytes([cc, 6, 127])),
                   (0, bytes([0xE0 | ch, 0x7F, 0x7F])), (0, bytes([cc, 1, 127])), (0, bytes([0xD0 | ch, 127])),
                   (0, bytes([cc, 64, 127]))]
        events += [(0, bytes([0x90 | ch, 127 - index % 4 - 4 * k, 127])) for k in range(keys)]
    return header() + track(events, 1920)


SEEDS = {
    "format0": header(0, 1) + track([(0, TEMPO_120)] + NOTE),
    "format1": header(1, 3, 96) + track([(0, TEMPO_120), (0, b"\xff\x58\x04\x04\x02\x18\x08")])
    + track([(0, b"\xc1\x18")] + [(10, b"\x91\x40\x50"), (10, b"\x81\x40\x00")])
    + track([(0, b"\x99\x24\x64"), (48, b"\x89\x24\x00")]),
    "format2": header(2, 2) + track(NOTE) + track([(0, b"\xff\x51\x03\x0f\x42\x40")] + NOTE),
    "running_status": header() + raw_track(b"\x00\x90\x3c\x64\x10\x3e\x64\x10\x40\x64\x60\x3c\x00\x00\x3e\x00"
                                           b"\x00\x40\x00\x00\xff\x2f\x00"),
    "sysex": header() + track([(0, b"\xf0\x05\x7e\x7f\x09\x01\xf7"), (0, b"\xf0\x03\x43\x10\x4c")] + NOTE),
    "escape_f7": header() + track([(0, b"\xf7\x02\xf3\x01")] + NOTE),
    "huge_meta_length": header() + raw_track(b"\x00\xff\x01\xff\xff\xff\x7f" + b"text"),
    "five_byte_delta": header() + raw_track(b"\x80\x80\x80\x80\x00\x90\x3c\x40\x00\xff\x2f\x00"),
    "no_end_of_track": header() + raw_track(b"\x00\x90\x3c\x40\x60\x80\x3c\x40"),
    "trailing_bytes": header() + track(NOTE) + b"\x00" * 16 + b"MTrk\x00\x00\x00\x04\x00\xff\x2f\x00",
    "bytes_after_end_mark": header() + raw_track(b"\x00\x90\x3c\x40\x00\xff\x2f\x00\x00\x90\x40\x40"),
    "many_tracks_127": header(1, 127) + track(NOTE) * 127,
    "many_tracks_128": header(1, 128) + track(NOTE) * 128,
    "unknown_chunk": header() + chunk(b"XFIH", b"anything") + track(NOTE),
    "tempo_changes": header() + track([(0, TEMPO_120), (0, b"\x90\x3c\x40"), (480, b"\xff\x51\x03\x0f\x42\x40"),
                                       (480, b"\x80\x3c\x40"), (0, b"\xff\x51\x03\x00\x00\x01")]),
    "controllers": header() + track([(0, b"\xb0\x07\x64"), (0, b"\xb0\x40\x7f"), (0, b"\xe0\x00\x40"),
                                     (5, b"\xd0\x30"), (5, b"\xa0\x3c\x20"), (0, b"\xb0\x79\x00")] + NOTE),
    "text_metas": header() + track([(0, b"\xff\x03\x04name"), (0, b"\xff\x05\x03la-"), (0, b"\xff\x01\x03txt"),
                                    (0, b"\xff\x59\x02\x00\x00"), (0, b"\xff\x54\x05\x60\x00\x00\x00\x00")] + NOTE),
    "smpte_division": header(0, 1, 0xE728) + track(NOTE),
    "long_header": b"MThd\x00\x00\x00\x07\x00\x00\x00\x01\x01\xe0\x00" + track(NOTE),
    "program_burst": header() + track([(0, bytes([0xC0, p])) for p in range(0, 128, 3)] + NOTE),
    # The dearest of the 128 programs measured with `--worst` (README, songs).
    "worst_allowed_066": worst_allowed(66),
    "worst_allowed_011": worst_allowed(11),
    # What the allow-list drops or bounds: generator offsets, tunings, wide
    # bends and tunes, and the resets it keeps.
    "parameters": header() + track([(0, b"\xb0\x63\x78"), (0, b"\xb0\x62\x33"), (0, b"\xb0\x06\x7f"),
                                    (0, b"\xb0\x65\x00"), (0, b"\xb0\x64\x03"), (0, b"\xb0\x06\x05"),
                                    (0, b"\xb0\x64\x00"), (0, b"\xb0\x06\x7f"), (0, b"\xb0\x60\x00"),
                                    (0, b"\xb0\x64\x02"), (0, b"\xb0\x06\x00"), (0, b"\xb0\x61\x00"),
                                    (0, b"\xf0\x0a\x41\x10\x42\x12\x40\x00\x7f\x00\x41\xf7"),
                                    (0, b"\xf0\x08\x43\x10\x4c\x00\x00\x7e\x00\xf7"),
                                    (0, b"\xf0\x0a\x7f\x7f\x08\x02\x00\x01\x00\x3c\x00\xf7"),
                                    (0, b"\xb0\x00\x08"), (0, b"\xb0\x20\x01")] + NOTE),
    "drums_and_bank": header() + track([(0, b"\xb9\x00\x01"), (0, b"\xc9\x10"), (0, b"\x99\x26\x7f"),
                                        (100, b"\x89\x26\x00")]),
}


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--worst":
        # The worst allowed song for each program, to measure (not seeds).
        os.makedirs(sys.argv[2], exist_ok=True)
        for program in range(128):
            with open(os.path.join(sys.argv[2], "worst_%03d.mid" % program), "wb") as out:
                out.write(worst_allowed(program))
        return
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "corpus")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name + ".mid"), "wb") as out:
            out.write(data)
    shutil.copyfile(os.path.join(here, "..", "..", "songs", "dadeded", "song1.mid"),
                    os.path.join(folder, "kovs_song.mid"))
    crashes = os.path.join(here, "crashes")
    os.makedirs(crashes, exist_ok=True)
    # Hung the whole path in FluidSynth 2.3's reader before the game handed
    # it only the tracks: found by the fuzzer in 9 minutes.
    with open(os.path.join(crashes, "hang-chunkloop-68-bytes.mid"), "wb") as out:
        out.write(chunkloop())


if __name__ == "__main__":
    main()
