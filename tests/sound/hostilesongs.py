#!/usr/bin/env python3
"""Writes the songs a hostile server would send, and two ordinary ones, into a folder.

    hostilesongs.py FOLDER

Each file is made here, byte by byte, so that no test downloads one:

  chunkloop.mid        68 bytes: a chunk that is not a track, then a chunk
                       header whose id reads as the length -4. A synth reader
                       that keeps the old chunk id reads that as the length of
                       another chunk and seeks back to it for ever.
  programstorm.mid     64 KiB: 32,000 program changes at tick 0.
  programstorm4m.mid   4 MiB of the same.
  dense4m.mid          4 MiB of notes, one every tick.
  silence142y.mid      44 bytes: a note, then 2^28 - 1 ticks at the slowest
                       tempo and one tick a quarter note: about 142 years.
  manytracks.mid       200 tracks of one note each.
  gmband.mid           an ordinary General MIDI song: 16 channels, a band with
                       drums, controllers, pitch bends and a few program
                       changes, four minutes.
  gmpiano.mid          a busy piano piece with the sustain pedal, three
                       minutes: ten notes a second and pedal strokes.
"""

import os
import struct
import sys


def quantity(value):
    out = bytearray([value & 0x7F])
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def chunk(ident, body):
    return ident + struct.pack(">I", len(body)) + body


def header(fmt=0, tracks=1, division=480):
    return chunk(b"MThd", struct.pack(">HHH", fmt, tracks, division))


def track(events, end_delta=0):
    """events: (delta, bytes) pairs; the end-of-track mark is added."""
    body = b"".join(quantity(delta) + data for delta, data in events)
    return chunk(b"MTrk", body + quantity(end_delta) + b"\xff\x2f\x00")


TEMPO_120 = b"\xff\x51\x03\x07\xa1\x20"


def chunkloop():
    body = (quantity(0) + TEMPO_120
            + quantity(0) + b"\xff\x03\x03KOV"
            + quantity(0) + b"\xc0\x00"
            + quantity(0) + b"\x90\x3c\x64"
            + quantity(480) + b"\x80\x3c\x40"
            + quantity(0) + b"\xff\x2f\x00")
    junk = chunk(b"JUNK", b"")
    loop = b"\xff\xff\xff\xfc" + struct.pack(">I", 0)
    return header() + junk + loop + chunk(b"MTrk", body)


def program_storm(size):
    # One status byte, then running status: a delta of 0 and a program, two
    # bytes a change, alternating so that each change picks another preset.
    head = header()
    room = size - len(head) - 8 - 3 - 4 - 4  # chunk header, first change, note, end
    changes = room // 2
    body = bytearray(quantity(0) + b"\xc0\x00")
    for i in range(changes):
        body += b"\x00" + bytes([(i * 37 + 1) % 128])
    body += quantity(0) + b"\x90\x3c\x64"
    body += quantity(0) + b"\xff\x2f\x00"
    return head + chunk(b"MTrk", bytes(body)), changes + 1


def dense(size):
    head = header()
    room = size - len(head) - 8 - 4 - 4
    body = bytearray(quantity(0) + b"\x90\x3c\x40")
    for i in range((room - 4) // 3):
        key = 36 + (i * 7) % 60
        body += b"\x01" + bytes([key, 0x40 if i % 2 == 0 else 0])
    body += quantity(0) + b"\xff\x2f\x00"
    return head + chunk(b"MTrk", bytes(body))


def silence142y():
    body = (quantity(0) + b"\xff\x51\x03\xff\xff\xff"  # 16.8 s a quarter note
            + quantity(0) + b"\x90\x3c\x40"
            + quantity(0x0FFFFFFF) + b"\x80\x3c\x40"
            + quantity(0) + b"\xff\x2f\x00")
    return header(0, 1, 1) + chunk(b"MTrk", body)


def many_tracks(count):
    out = header(1, count)
    for i in range(count):
        out += track([(0, bytes([0xC0 | (i % 16), i % 128])), (i, bytes([0x90 | (i % 16), 60, 64])),
                      (240, bytes([0x80 | (i % 16), 60, 64]))])
    return out


def merged(events):
    """(tick, bytes) in any order -> (delta, bytes) in time order."""
    events = sorted(events, key=lambda e: e[0])
    out, last = [], 0
    for tick, data in events:
        out.append((tick - last, data))
        last = tick
    return out


def gm_band(minutes=4):
    """A rock band arrangement of the kind the band songs are: 16 channels."""
    ticks = 480
    bpm = 112
    bars = int(minutes * bpm / 4)
    tracks = [merged([(0, TEMPO_120[:3] + struct.pack(">I", 60000000 // bpm)[1:]),
                      (0, b"\xff\x58\x04\x04\x02\x18\x08")])]
    programs = [29, 30, 33, 0, 48, 61, 65, 73, 19, 81, 25, 27, 89, 52, 56]
    for channel in range(16):
        events = []
        program = 0 if channel == 9 else programs[channel if channel < 9 else channel - 1]
        events += [(0, bytes([0xC0 | channel, program])), (0, bytes([0xB0 | channel, 7, 100])),
                   (0, bytes([0xB0 | channel, 10, (channel * 23) % 128])),
                   (0, bytes([0xB0 | channel, 91, 40]))]
        for bar in range(bars):
            start = bar * 4 * ticks
            if channel == 9:
                for eighth in range(8):
                    at = start + eighth * ticks // 2
                    for key in ([36] if eighth % 4 == 0 else [38] if eighth % 4 == 2 else []) + [42]:
                        events += [(at, bytes([0x99, key, 100])), (at + 100, bytes([0x89, key, 0]))]
            else:
                step = ticks // (1 + channel % 4)
                for n in range(4 * ticks // step):
                    at = start + n * step
                    key = 40 + (channel * 5 + n * 3 + bar) % 36
                    events += [(at, bytes([0x90 | channel, key, 90])),
                               (at + step - 10, bytes([0x80 | channel, key, 0]))]
                if channel in (0, 1) and bar % 2 == 0:
                    for b in range(0, 240, 10):  # a bend up and back
                        value = 8192 + (b if b < 120 else 240 - b) * 20
                        events.append((start + b * 4, bytes([0xE0 | channel, value & 0x7F, value >> 7])))
                if channel == 5 and bar % 16 == 15:
                    events.append((start, bytes([0xC5, 62 + (bar // 16) % 2])))
        tracks.append(merged(events))
    out = header(1, len(tracks), ticks)
    for events in tracks:
        out += track(events)
    return out


def gm_piano(minutes=3):
    ticks = 480
    events = [(0, TEMPO_120), (0, b"\xc0\x00")]
    sixteenths = int(minutes * 60 * 8)  # 120 beats a minute, four a beat
    for n in range(sixteenths):
        at = n * ticks // 4
        key = 48 + (n * 5) % 30
        events += [(at, bytes([0x90, key, 70 + n % 30])), (at + ticks // 4, bytes([0x80, key, 0]))]
        if n % 8 == 0:
            chord = [36 + (n // 8) % 12, 43 + (n // 8) % 12]
            for k in chord:
                events += [(at, bytes([0x90, k, 60])), (at + 2 * ticks, bytes([0x80, k, 0]))]
            events += [(at, b"\xb0\x40\x00"), (at + 10, b"\xb0\x40\x7f")]
    return header() + track(merged(events))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    storm, _ = program_storm(64 * 1024)
    storm4m, _ = program_storm(4 * 1024 * 1024)
    files = {
        "chunkloop.mid": chunkloop(),
        "programstorm.mid": storm,
        "programstorm4m.mid": storm4m,
        "dense4m.mid": dense(4 * 1024 * 1024),
        "silence142y.mid": silence142y(),
        "manytracks.mid": many_tracks(200),
        "gmband.mid": gm_band(),
        "gmpiano.mid": gm_piano(),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
