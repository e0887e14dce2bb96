#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <vector>

// One synth call a song may make, already allowed and bounded by the reader.
struct SongEvent
{
    qint64 atMicros; // from the song's start, at its own tempo map
    enum Kind : quint8 { NoteOn, NoteOff, KeyPressure, Control, Program, ChannelPressure, PitchBend, Reset };
    Kind kind;
    quint8 channel; // 0..15
    quint16 a;      // key / controller / program / pressure / bend 0..16383
    quint8 b;       // velocity / controller value / key pressure value

    friend bool operator==(const SongEvent &, const SongEvent &) = default;
};

// A Standard MIDI File from a web server, read by the game itself into the
// synth calls it may make: a stranger chooses the bytes, so the synth's own
// file reader never sees them, and every call passes a list of what a song
// needs, with its values bounded, before it is kept here.
//
// Read in full and then immutable: any thread may read it.
class SongSchedule
{
public:
    // What an accepted song may cost at most (the README's songs section
    // gives the reasons).
    static constexpr qsizetype maxBytes = 4 * 1024 * 1024; // the fetch's own bound
    static constexpr int maxEvents = 250000;              // events of every kind read from the tracks
    static constexpr double maxSeconds = 30 * 60;
    // In any one second of the schedule: calls of any kind, and of them the
    // program changes and resets, which cost the synth far more each.
    static constexpr int maxEventsPerSecond = 4000;
    static constexpr int maxHeavyEventsPerSecond = 128;

    // The bounds of the allow-list.
    static constexpr int maxBendRangeSemitones = 24; // registered parameter 0
    static constexpr int maxCoarseTuneSemitones = 4; // registered parameter 2, either way

    // Nothing when the bytes are not a complete, well-formed Standard MIDI
    // File of format 0 or 1 with metrical time, or the song passes a bound.
    static std::optional<SongSchedule> read(const QByteArray &bytes);
    // The same, counting the bytes it looked at: the work of a reading is
    // bounded by the file's size whatever the bytes.
    static std::optional<SongSchedule> read(const QByteArray &bytes, qint64 &bytesExamined);

    const std::vector<SongEvent> &events() const { return m_events; } // sorted by time, stable
    // The end of the longest track, its end-of-track mark included.
    qint64 lengthMicros() const { return m_lengthMicros; }

    // Where a start that many seconds into the song begins, within the song.
    qint64 microsAt(double seconds) const;
    // The first event at or after a time.
    std::size_t indexAt(qint64 micros) const;
    // To start part-way: the calls before a time that set the channels up
    // (programs, controllers, bends, pressures, resets), in order, without
    // their notes.
    std::vector<SongEvent> setupBefore(qint64 micros) const;

    // Figures of the reading, for the tests of its cost: the events read from
    // the tracks (of every kind, kept or not), and the file's format.
    int eventsRead() const { return m_eventsRead; }
    int format() const { return m_format; }
    int trackCount() const { return m_trackCount; }

private:
    std::vector<SongEvent> m_events;
    qint64 m_lengthMicros = 0;
    int m_eventsRead = 0;
    int m_format = 0;
    int m_trackCount = 0;
};
