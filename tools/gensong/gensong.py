#!/usr/bin/env python3
"""Writes "KOV's Song", the dealer's own tune, as a Standard MIDI File.

The tune is written out below as notes and chords, the way a band would read
it, and this program only turns that score into MIDI events: the same run
always gives the same bytes.

Form, at 132 beats a minute in 4/4, about 75 seconds:
  intro    4 bars  C  Am F  G              rhythm section, a trumpet pickup
  A        8 bars  C  Am F  G  C  Am Dm-G C   the trumpet's tune
  A'       8 bars  the tune again, a flute a third below, its second half varied
  bridge   8 bars  F  G  Em Am Dm Em F  A7  a clarinet over strings, lighter drums;
                                           A7 lifts the song a tone
  A''      8 bars  in D, the tune on trumpet and glockenspiel, the band at full
  ending   4 bars  G  A7 D  D              a rising arpeggio, slowing to a held chord
"""

import struct
import sys

TICKS = 480  # ticks per quarter note
EIGHTH = TICKS // 2
BAR = 4 * TICKS
TEMPO = 132

# Durations in eighths.
LENGTHS = {"s": 0.5, "e": 1, "q": 2, "q.": 3, "h": 4, "h.": 6, "w": 8}
NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}

# Channels and their General MIDI instruments (program numbers from 0).
TRUMPET, PIANO, BASS, STRINGS, FLUTE, CLARINET, GLOCKENSPIEL, DRUMS = 0, 1, 2, 3, 4, 5, 6, 9
INSTRUMENTS = [
    # channel, program, volume, pan, reverb, name
    (TRUMPET, 56, 122, 70, 40, "Trumpet"),
    (PIANO, 0, 110, 44, 40, "Piano"),
    (BASS, 33, 94, 64, 10, "Bass"),
    (STRINGS, 48, 49, 36, 60, "Strings"),
    (FLUTE, 73, 82, 88, 50, "Flute"),
    (CLARINET, 71, 105, 76, 50, "Clarinet"),
    (GLOCKENSPIEL, 9, 127, 92, 60, "Glockenspiel"),
    (DRUMS, 0, 105, 64, 30, "Drums"),
]

# Drum keys (General MIDI percussion on channel 10).
KICK, SIDE_STICK, SNARE, CLOSED_HAT, PEDAL_HAT, OPEN_HAT = 36, 37, 38, 42, 44, 46
CRASH, RIDE, TAMBOURINE, HIGH_TOM, MID_TOM, LOW_TOM = 49, 51, 54, 50, 47, 45

# ------------------------------------------------------------------ the score

# A bar of melody: "pitch length" pairs, "r" for a rest; a bar is eight eighths.
INTRO_PICKUP = ["r h, r e, G4 e, C5 e, D5 e"]

TUNE = [
    "E5 q, G5 e, E5 e, C5 q, D5 e, E5 e",   # C
    "A4 q., C5 e, E5 q, D5 q",              # Am
    "C5 e, D5 e, F5 q, A5 q, G5 e, F5 e",   # F
    "E5 e, F5 e, G5 q, D5 h",               # G: the question
    "E5 q, G5 e, E5 e, C6 q, B5 e, A5 e",   # C
    "A5 q., G5 e, E5 q, C5 q",              # Am
    "D5 e, E5 e, F5 q, B4 q, D5 q",         # Dm G
    "C5 h., r q",                           # C: the answer
]

TUNE_AGAIN = TUNE[:3] + [
    "E5 e, F5 e, G5 e, A5 e, B5 q, G5 q",   # G, running up
    "G5 e, G5 e, E5 e, G5 e, C6 q, B5 e, A5 e",
    "A5 e, B5 e, A5 e, G5 e, E5 q, C5 q",
    "D5 e, E5 e, F5 e, A5 e, G5 q, B4 q",
    "C5 q, E5 e, G5 e, C6 q, r q",          # C, a bright arpeggio
]

BRIDGE = [
    "A5 h, G5 q, F5 q",                     # F
    "B4 q, D5 q, G5 h",                     # G
    "G5 q., A5 e, G5 q, E5 q",              # Em
    "A4 h, C5 q, E5 q",                     # Am
    "F5 h, E5 q, D5 q",                     # Dm
    "E5 h, D5 q, B4 q",                     # Em
    "C5 q, D5 q, E5 q, F5 q",               # F
    "A5 q, G5 q, E5 q, C#5 q",              # A7, leading into D
]

ENDING = [
    "A5 q., G5 e, F5 q, D5 q",              # F (G in D)
    "G5 q., F5 e, D5 q, B4 q",              # G7 (A7 in D)
    "C5 q, E5 q, G5 q, C6 q",               # C (D in D), slowing down; then the held last chord
]

INTRO_CHORDS = ["C", "Am", "F", "G"]
TUNE_CHORDS = ["C", "Am", "F", "G", "C", "Am", "Dm G", "C"]
BRIDGE_CHORDS = ["F", "G", "Em", "Am", "Dm", "Em", "F", "A7"]
ENDING_CHORDS = ["F", "G7"]

# Chord qualities as intervals above the root.
QUALITIES = {"": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10)}

# ------------------------------------------------------------ reading a score


def pitch(name):
    """"C#5" -> 73: middle C is C4 = 60."""
    step = NOTE_NAMES[name[0]]
    rest = name[1:]
    while rest and rest[0] in "#b":
        step += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + step


def melody_bar(text):
    """A bar of melody as (start, length, key or None) in eighths."""
    notes, at = [], 0
    for item in text.split(","):
        name, length = item.split()
        size = LENGTHS[length]
        notes.append((at, size, None if name == "r" else pitch(name)))
        at += size
    assert at == 8, f"a bar of {at} eighths: {text}"
    return notes


def chord(symbol):
    """"Am" -> (root pitch class, intervals)."""
    root = NOTE_NAMES[symbol[0]]
    quality = symbol[1:]
    if quality.startswith("#"):
        root, quality = root + 1, quality[1:]
    return root % 12, QUALITIES[quality]


def bar_chords(text):
    """The chords of a bar with their start and length in eighths."""
    symbols = text.split()
    size = 8 // len(symbols)
    return [(i * size, size, chord(s)) for i, s in enumerate(symbols)]


# ------------------------------------------------------------------ the band


class Band:
    """Collects the notes of every channel as absolute ticks."""

    def __init__(self):
        self.notes = {channel: [] for channel, *_ in INSTRUMENTS}
        self.tempi = [(0, TEMPO)]
        self.voicing = {PIANO: [60, 64, 67], STRINGS: [55, 60, 64]}
        self.fill_bars = set()  # bars whose second half is a drum fill

    def note(self, channel, tick, length, key, velocity):
        velocity = max(1, min(127, int(round(velocity))))
        self.notes[channel].append((int(tick), max(1, int(length)), key, velocity))

    # -- melody

    def melody(self, channel, bar, bars, transpose, loudness, articulation=0.9, octave=0, harmony=None):
        for i, text in enumerate(bars):
            start = (bar + i) * BAR
            for at, size, key in melody_bar(text):
                if key is None:
                    continue
                key += transpose + 12 * octave
                if harmony is not None:
                    key = harmony(key - transpose) + transpose
                # Downbeats lean, offbeats lighten.
                accent = 8 if at == 0 else 4 if at == 4 else 0 if at == int(at) and at % 2 == 0 else -6
                self.note(channel, start + at * EIGHTH, size * EIGHTH * articulation, key, loudness + accent)

    # -- chords

    def voice(self, channel, root, intervals, low, high):
        """The chord's notes within [low, high] that move least from the last voicing."""
        classes = sorted({(root + i) % 12 for i in intervals})
        candidates = []
        for bottom in range(low, high + 1):
            if bottom % 12 not in classes:
                continue
            keys = [bottom]
            for _ in range(len(classes) - 1):
                nxt = keys[-1] + 1
                while nxt % 12 not in classes or nxt % 12 in [k % 12 for k in keys]:
                    nxt += 1
                keys.append(nxt)
            if keys[-1] <= high:
                candidates.append(keys)
        last = self.voicing[channel]
        best = min(candidates, key=lambda keys: (sum(abs(a - b) for a, b in zip(keys, last)), keys))
        self.voicing[channel] = best
        return best

    def piano_comp(self, bar, chords, transpose, loudness):
        """Chords on one, the and of two, three and the and of four."""
        for i, text in enumerate(chords):
            start = (bar + i) * BAR
            for at, size, (root, intervals) in bar_chords(text):
                keys = self.voice(PIANO, root + transpose, intervals, 52, 74)
                hits = [(0, 2), (3, 1), (4, 2), (7, 1)] if size == 8 else [(0, 2), (3, 1)]
                for offset, length in hits:
                    accent = 10 if offset == 0 else 0
                    for key in keys:
                        self.note(PIANO, start + (at + offset) * EIGHTH, length * EIGHTH * 0.8, key, loudness + accent)

    def piano_arpeggio(self, bar, chords, transpose, loudness):
        """Broken chords in eighths, up and back down."""
        for i, text in enumerate(chords):
            start = (bar + i) * BAR
            for at, size, (root, intervals) in bar_chords(text):
                keys = self.voice(PIANO, root + transpose, intervals, 52, 72)
                ladder = keys + [keys[0] + 12]
                steps = [0, 1, 2, 3, 2, 1, 2, 1]
                for offset in range(size):
                    key = ladder[steps[offset] % len(ladder)]
                    self.note(PIANO, start + (at + offset) * EIGHTH, EIGHTH * 1.6, key,
                              loudness + (8 if offset == 0 else 0))

    def strings(self, bar, chords, transpose, loudness):
        """Chords held for as long as they last."""
        for i, text in enumerate(chords):
            start = (bar + i) * BAR
            for at, size, (root, intervals) in bar_chords(text):
                keys = self.voice(STRINGS, root + transpose, intervals, 50, 69)
                for key in keys:
                    self.note(STRINGS, start + at * EIGHTH, size * EIGHTH * 0.98, key, loudness)

    # -- bass

    @staticmethod
    def bass_key(pitch_class):
        """The root in the bass's octave, A1 to G#2."""
        return 33 + (pitch_class - 9) % 12

    def bass(self, bar, chords, following, transpose, scale, loudness, style="bounce"):
        """Root and fifth with a step into the next bar's root; "walk" is the
        bridge's plainer line."""
        for i, text in enumerate(chords):
            start = (bar + i) * BAR
            parts = bar_chords(text)
            nxt = following[i] if i < len(following) else None
            for at, size, (root, intervals) in parts:
                key = self.bass_key(root + transpose)
                fifth = key + 7
                t = start + at * EIGHTH
                if size == 4:
                    self.note(BASS, t, TICKS * 0.85, key, loudness + 8)
                    self.note(BASS, t + TICKS, TICKS * 0.85, fifth, loudness)
                    continue
                if style == "walk":
                    self.note(BASS, t, 1.8 * TICKS, key, loudness + 8)
                    self.note(BASS, t + 2 * TICKS, 0.9 * TICKS, fifth, loudness)
                else:
                    self.note(BASS, t, 1.4 * TICKS, key, loudness + 8)
                    self.note(BASS, t + 3 * EIGHTH, 0.4 * TICKS, key, loudness - 4)
                    self.note(BASS, t + 2 * TICKS, 0.9 * TICKS, fifth, loudness)
                # Beat four steps into the next root from the scale tone above it.
                if nxt is None:
                    self.note(BASS, t + 3 * TICKS, 0.9 * TICKS, key + 12, loudness - 2)
                else:
                    target = self.bass_key(bar_chords(nxt)[0][2][0] + transpose)
                    above = next(k for k in range(target + 1, target + 13) if k % 12 in scale)
                    self.note(BASS, t + 3 * TICKS, 0.9 * TICKS, above, loudness - 2)

    # -- drums

    def hit(self, tick, key, velocity):
        self.note(DRUMS, tick, EIGHTH * 0.9, key, velocity)

    def groove(self, bar, bars, loudness, snare=True, kick_push=True, tambourine=False, open_every=4):
        """Kick on one and three (and the and of three), snare on two and four, eighth-note hats."""
        for i in range(bars):
            start = (bar + i) * BAR
            for eighth in range(8):
                if eighth >= 4 and bar + i in self.fill_bars:
                    break
                t = start + eighth * EIGHTH
                last = eighth == 7 and (i + 1) % open_every == 0
                if last:
                    self.hit(t, OPEN_HAT, loudness - 8)
                else:
                    self.hit(t, CLOSED_HAT, loudness - (6 if eighth % 2 == 0 else 20))
                if eighth in (0, 4) or (kick_push and eighth == 5):
                    self.hit(t, KICK, loudness + (6 if eighth != 5 else -8))
                if snare and eighth in (2, 6):
                    self.hit(t, SNARE, loudness + 2)
                if tambourine and eighth in (2, 6):
                    self.hit(t, TAMBOURINE, loudness - 18)

    def light_groove(self, bar, bars, loudness):
        """The bridge: ride on the beats, a side stick on two and four."""
        for i in range(bars):
            start = (bar + i) * BAR
            if bar + i in self.fill_bars:
                self.hit(start, RIDE, loudness)
                self.hit(start, KICK, loudness)
                self.hit(start + TICKS, SIDE_STICK, loudness - 6)
                continue
            for beat in range(4):
                t = start + beat * TICKS
                self.hit(t, RIDE, loudness - (0 if beat % 2 == 0 else 8))
                if beat in (0, 2):
                    self.hit(t, KICK, loudness)
                else:
                    self.hit(t, SIDE_STICK, loudness - 6)
                    self.hit(t, PEDAL_HAT, loudness - 20)
            self.hit(start + 5 * EIGHTH, KICK, loudness - 14)

    def fill(self, bar, loudness):
        """Beats three and four of a bar: the snare in sixteenths, then down the
        toms. Before the groove of that bar, which then leaves them free."""
        self.fill_bars.add(bar)
        start = bar * BAR + 2 * TICKS
        sixteenth = TICKS // 4
        rolls = [SNARE, SNARE, SNARE, SNARE, HIGH_TOM, HIGH_TOM, MID_TOM, LOW_TOM]
        for n, key in enumerate(rolls):
            self.hit(start + n * sixteenth, key, loudness - 10 + 3 * n)
        self.hit(start, KICK, loudness)

    def crash(self, bar, loudness):
        self.note(DRUMS, bar * BAR, TICKS * 2, CRASH, loudness)

    # -- the song

    def tempo(self, tick, bpm):
        self.tempi.append((int(tick), bpm))


def major_scale(tonic):
    return {(tonic + step) % 12 for step in (0, 2, 4, 5, 7, 9, 11)}


def third_below(key):
    """The melody's note a third lower in C major, for a second voice."""
    scale = sorted(major_scale(0))
    octave, pc = divmod(key, 12)
    if pc not in scale:
        return key - 3
    index = scale.index(pc) - 2
    if index < 0:
        index += 7
        octave -= 1
    return 12 * octave + scale[index]


def compose():
    band = Band()
    c_major, d_major = major_scale(0), major_scale(2)

    # Intro: bars 0-3.
    bar = 0
    band.piano_comp(bar, INTRO_CHORDS, 0, 62)
    band.bass(bar, INTRO_CHORDS, INTRO_CHORDS[1:] + ["C"], 0, c_major, 86)
    band.groove(bar, 2, 74, snare=False)
    band.fill(bar + 3, 84)
    band.groove(bar + 2, 2, 78)
    band.melody(TRUMPET, bar + 3, INTRO_PICKUP, 0, 82)

    # A: bars 4-11.
    bar = 4
    band.crash(bar, 96)
    band.melody(TRUMPET, bar, TUNE, 0, 92)
    band.piano_comp(bar, TUNE_CHORDS, 0, 64)
    band.bass(bar, TUNE_CHORDS, TUNE_CHORDS[1:] + ["C"], 0, c_major, 90)
    band.fill(bar + 7, 88)
    band.groove(bar, 8, 82)

    # A': bars 12-19, the flute a third below.
    bar = 12
    band.crash(bar, 100)
    band.melody(TRUMPET, bar, TUNE_AGAIN, 0, 96)
    band.melody(FLUTE, bar, TUNE_AGAIN, 0, 80, articulation=0.85, harmony=third_below)
    band.piano_comp(bar, TUNE_CHORDS, 0, 66)
    band.bass(bar, TUNE_CHORDS, TUNE_CHORDS[1:] + ["F"], 0, c_major, 92)
    band.fill(bar + 7, 90)
    band.groove(bar, 8, 86, tambourine=True)

    # Bridge: bars 20-27, lighter, the clarinet over strings.
    bar = 20
    band.crash(bar, 84)
    band.melody(CLARINET, bar, BRIDGE, 0, 92, articulation=0.96)
    band.strings(bar, BRIDGE_CHORDS, 0, 68)
    band.piano_arpeggio(bar, BRIDGE_CHORDS, 0, 56)
    band.bass(bar, BRIDGE_CHORDS, BRIDGE_CHORDS[1:] + ["D"], 0, c_major, 86, style="walk")
    band.fill(bar + 7, 86)
    band.light_groove(bar, 8, 76)

    # A'': bars 28-35, a tone higher, everyone in.
    bar = 28
    band.crash(bar, 104)
    band.melody(TRUMPET, bar, TUNE_AGAIN, 2, 100)
    band.melody(GLOCKENSPIEL, bar, TUNE_AGAIN, 2, 96, articulation=0.6, octave=1)
    band.melody(FLUTE, bar, TUNE_AGAIN, 2, 78, articulation=0.85, harmony=third_below)
    band.piano_comp(bar, TUNE_CHORDS, 2, 68)
    band.strings(bar, TUNE_CHORDS, 2, 54)
    band.bass(bar, TUNE_CHORDS, TUNE_CHORDS[1:] + ["F"], 2, d_major, 94)
    band.fill(bar + 7, 94)
    band.groove(bar, 8, 90, tambourine=True)

    # Ending: bars 36-39. The band plays the arpeggio's beats together, slowing
    # down, and holds the last chord.
    bar = 36
    band.crash(bar, 100)
    band.melody(TRUMPET, bar, ENDING[:2], 2, 100)
    band.melody(FLUTE, bar, ENDING[:2], 2, 76, articulation=0.85, harmony=third_below)
    band.piano_comp(bar, ENDING_CHORDS, 2, 68)
    band.strings(bar, ENDING_CHORDS, 2, 62)
    band.bass(bar, ENDING_CHORDS, ["C"], 2, d_major, 94)
    band.groove(bar, 2, 90, tambourine=True, open_every=2)

    arpeggio = bar + 2
    for beat, bpm in enumerate((120, 112, 104, 94)):
        band.tempo(arpeggio * BAR + beat * TICKS, bpm)
    band.melody(TRUMPET, arpeggio, ENDING[2:3], 2, 104, articulation=0.95)
    band.melody(GLOCKENSPIEL, arpeggio, ENDING[2:3], 2, 84, articulation=0.6, octave=1)
    d = 2  # D's pitch class
    for beat in range(4):
        t = arpeggio * BAR + beat * TICKS
        for key in band.voice(PIANO, d, QUALITIES[""], 54, 74):
            band.note(PIANO, t, TICKS * 0.7, key, 72 + 4 * beat)
        band.note(BASS, t, TICKS * 0.8, band.bass_key(d), 96)
        band.hit(t, KICK, 90 + 3 * beat)
        band.hit(t, SNARE, 80 + 5 * beat)
    band.strings(arpeggio, ["D"], 0, 64)

    # The last chord, held for a bar at 84 beats a minute, with a crash.
    last = arpeggio + 1
    band.tempo(last * BAR, 84)
    held = BAR * 0.96
    band.note(TRUMPET, last * BAR, held, pitch("D6"), 108)
    band.note(FLUTE, last * BAR, held, pitch("A5"), 82)
    band.note(CLARINET, last * BAR, held, pitch("F#5"), 84)
    band.note(GLOCKENSPIEL, last * BAR, TICKS, pitch("D7"), 80)
    for key in (pitch("D3"), pitch("A3"), pitch("D4"), pitch("F#4")):
        band.note(STRINGS, last * BAR, held, key, 72)
    for key in (pitch("D3"), pitch("F#4"), pitch("A4"), pitch("D5")):
        band.note(PIANO, last * BAR, held, key, 84)
    band.note(BASS, last * BAR, held, pitch("D2"), 100)
    band.crash(last, 108)
    band.hit(last * BAR, KICK, 104)

    end = (last + 1) * BAR
    return band, end


# --------------------------------------------------------------- the file


def quantity(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def meta(kind, data):
    return bytes([0xFF, kind]) + quantity(len(data)) + data


def track(events, end):
    """events: (tick, order, bytes); ties keep note-offs before note-ons."""
    body = bytearray()
    now = 0
    for tick, _, data in sorted(events, key=lambda e: (e[0], e[1])):
        body += quantity(tick - now) + data
        now = tick
    body += quantity(max(0, end - now)) + meta(0x2F, b"")
    return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def conductor(band, end):
    events = [
        (0, 0, meta(0x03, b"KOV's Song")),
        (0, 1, meta(0x58, bytes([4, 2, 24, 8]))),  # 4/4
        (0, 2, meta(0x59, bytes([0, 0]))),          # C major
    ]
    for n, (tick, bpm) in enumerate(band.tempi):
        micros = round(60_000_000 / bpm)
        events.append((tick, 3 + n, meta(0x51, micros.to_bytes(3, "big"))))
    return track(events, end)


def instrument_track(band, channel, program, volume, pan, reverb, name, end):
    events = [(0, 0, meta(0x03, name.encode("ascii")))]
    setup = [
        bytes([0xB0 | channel, 121, 0]),     # reset controllers left by another song
        bytes([0xB0 | channel, 0, 0]),       # bank 0
        bytes([0xC0 | channel, program]),
        bytes([0xB0 | channel, 7, volume]),
        bytes([0xB0 | channel, 10, pan]),
        bytes([0xB0 | channel, 91, reverb]),
        bytes([0xB0 | channel, 93, 0]),      # no chorus
    ]
    events += [(0, 1 + n, data) for n, data in enumerate(setup)]
    for tick, length, key, velocity in band.notes[channel]:
        events.append((tick, 100, bytes([0x90 | channel, key, velocity])))
        events.append((tick + length, 50, bytes([0x80 | channel, key, 64])))
    return track(events, end)


def song():
    band, end = compose()
    tracks = [conductor(band, end)]
    for channel, program, volume, pan, reverb, name in INSTRUMENTS:
        tracks.append(instrument_track(band, channel, program, volume, pan, reverb, name, end))
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TICKS)
    return header + b"".join(tracks)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: gensong.py <song1.mid>\n")
        return 2
    with open(argv[1], "wb") as out:
        out.write(song())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
