#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

// The former way of a song into the synth, kept only while the sound engine
// still hands files to FluidSynth's own player: SongSchedule (songschedule.h)
// reads the song itself into the synth calls it may make, and replaces this.
//
// What the song players need to know of a Standard MIDI File before they hand
// it to the synth. The bytes come from a web server, so every length and every
// event is checked against the data actually received: a file that does not
// read cleanly from its header to the end of its last track is refused, and
// so is a song that would cost the synth more than a song ever needs.
class MidiFile
{
public:
    // What an accepted song may cost at most (the README gives the reasons).
    // FluidSynth 2.3 reads 128 tracks and more as none at all.
    static constexpr int maxTracks = 127;
    // Each event is 48 bytes in the synth's player; the bytes handed over are
    // copied there, with a further copy of every text and system exclusive
    // message in them: at most 16 MiB in all.
    static constexpr int maxEvents = 250000;
    static constexpr qsizetype maxPlayableBytes = 2 * 1024 * 1024;
    // In any one second of the song: events of any kind, and of them the
    // program changes and system exclusive messages, which cost the synth
    // far more each (a program change may read samples from the soundfont).
    static constexpr int maxEventsPerSecond = 4000;
    static constexpr int maxHeavyEventsPerSecond = 128;
    static constexpr double maxSeconds = 30 * 60;
    // The synth counts the ticks played in an int: at most this many ticks a
    // second keep the longest song's count in range (a tempo of at least as
    // many microseconds a beat as the header has ticks).
    static constexpr int maxTicksPerSecond = 1000000;

    // Reads the file; nothing when it is not a complete, well-formed Standard
    // MIDI File with metrical time (ticks per quarter note), or when playing
    // it would cost more than the limits above.
    static std::optional<MidiFile> read(const QByteArray &bytes);

    // What the synth is given: the header and the tracks alone, each cut
    // after its end-of-track mark. Chunks of other kinds, and whatever
    // follows the last track, stay here: FluidSynth 2.3 misreads them, and
    // a chunk header after an unknown chunk can send its reader back to the
    // same place for ever.
    const QByteArray &playable() const { return m_playable; }
    int eventCount() const { return m_eventCount; }

    int format() const { return m_format; }
    int trackCount() const { return m_trackCount; }
    int ticksPerQuarter() const { return m_ticksPerQuarter; }
    // The tick of the last event in any track (its end-of-track mark included).
    qint64 lastTick() const { return m_lastTick; }

    // The song's length at its own tempo.
    double seconds() const { return secondsAt(m_lastTick); }
    double secondsAt(qint64 tick) const;
    // The first tick at or after the given time from the start.
    qint64 tickAt(double seconds) const;

private:
    struct TempoChange
    {
        qint64 tick;
        int microsPerQuarter;
    };

    QByteArray m_playable;
    int m_eventCount = 0;
    int m_format = 0;
    int m_trackCount = 0;
    int m_ticksPerQuarter = 0;
    qint64 m_lastTick = 0;
    QList<TempoChange> m_tempi; // sorted by tick, first at tick 0
};
