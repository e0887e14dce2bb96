#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

// What the song players need to know of a Standard MIDI File before they hand
// it to the synth. The bytes come from a web server, so every length and every
// event is checked against the data actually received: a file that does not
// read cleanly from its header to the end of its last track is refused.
class MidiFile
{
public:
    // Reads the file; nothing when it is not a complete, well-formed Standard
    // MIDI File with metrical time (ticks per quarter note).
    static std::optional<MidiFile> read(const QByteArray &bytes);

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

    int m_format = 0;
    int m_trackCount = 0;
    int m_ticksPerQuarter = 0;
    qint64 m_lastTick = 0;
    QList<TempoChange> m_tempi; // sorted by tick, first at tick 0
};
