#include "midifile.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int defaultMicrosPerQuarter = 500000; // 120 beats a minute
constexpr qint64 tickLimit = qint64(1) << 31;    // the synth counts ticks in an int

// Reads big-endian numbers and variable-length quantities without ever
// stepping past the end of the range it was given.
class Reader
{
public:
    Reader(const QByteArray &bytes, qsizetype begin, qsizetype end)
        : m_bytes(bytes), m_pos(begin), m_end(end)
    {
    }

    bool atEnd() const { return m_pos >= m_end; }
    qsizetype pos() const { return m_pos; }
    qsizetype left() const { return m_end - m_pos; }

    bool byte(int &out)
    {
        if (m_pos >= m_end)
            return false;
        out = static_cast<unsigned char>(m_bytes[m_pos++]);
        return true;
    }

    bool peek(int &out) const
    {
        if (m_pos >= m_end)
            return false;
        out = static_cast<unsigned char>(m_bytes[m_pos]);
        return true;
    }

    bool number(int size, quint32 &out)
    {
        out = 0;
        for (int i = 0; i < size; ++i) {
            int b;
            if (!byte(b))
                return false;
            out = (out << 8) | quint32(b);
        }
        return true;
    }

    // At most four bytes, as the file format allows.
    bool quantity(quint32 &out)
    {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            int b;
            if (!byte(b))
                return false;
            out = (out << 7) | quint32(b & 0x7f);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }

    bool skip(quint32 count)
    {
        if (qint64(count) > qint64(left()))
            return false;
        m_pos += qsizetype(count);
        return true;
    }

    bool dataBytes(int count)
    {
        for (int i = 0; i < count; ++i) {
            int b;
            if (!byte(b) || b >= 0x80)
                return false;
        }
        return true;
    }

private:
    const QByteArray &m_bytes;
    qsizetype m_pos;
    qsizetype m_end;
};

// What the tracks ask of the synth, gathered as they are read.
struct Costs
{
    int events = 0;
    QList<qint32> eventTicks; // every event, track after track
    QList<qint32> heavyTicks; // program changes and system exclusive messages
};

// The lengths FluidSynth 2.3 insists on: any other fails the whole file there.
bool metaLengthFits(int type, quint32 length)
{
    switch (type) {
    case 0x2f: return length == 0; // end of track
    case 0x51: return length == 3; // tempo
    case 0x54: return length == 5; // time code offset
    case 0x58: return length == 4; // time signature
    case 0x59: return length == 2; // key signature
    default: return true;
    }
}

// Reads one track's events, as FluidSynth reads them; `end` is left where
// the synth stops reading (after the end-of-track mark, or the chunk's end).
bool readTrack(Reader &in, int division, qint64 &lastTick, QList<std::pair<qint64, int>> &tempi, Costs &costs,
               qsizetype &end)
{
    qint64 tick = 0;
    int runningStatus = 0;
    while (!in.atEnd()) {
        quint32 delta;
        if (!in.quantity(delta))
            return false;
        tick += delta;
        if (tick >= tickLimit)
            return false;
        lastTick = std::max(lastTick, tick);
        // Stops early, so that what is kept here stays small too.
        if (++costs.events > MidiFile::maxEvents)
            return false;
        costs.eventTicks.append(qint32(tick));

        int status;
        if (!in.peek(status))
            return false;
        if (status >= 0x80)
            in.byte(status);
        else if (runningStatus)
            status = runningStatus;
        else
            return false;

        if (status < 0xf0) {
            const int kind = status & 0xf0;
            if (!in.dataBytes(kind == 0xc0 || kind == 0xd0 ? 1 : 2))
                return false;
            if (kind == 0xc0)
                costs.heavyTicks.append(qint32(tick));
            runningStatus = status;
        } else if (status == 0xf0) {
            quint32 length;
            if (!in.quantity(length) || !in.skip(length))
                return false;
            costs.heavyTicks.append(qint32(tick));
            runningStatus = 0;
        } else if (status == 0xff) {
            int type;
            quint32 length;
            if (!in.byte(type) || type >= 0x80 || !in.quantity(length) || qint64(length) > qint64(in.left())
                || !metaLengthFits(type, length))
                return false;
            if (type == 0x51) {
                quint32 micros;
                if (!in.number(3, micros) || micros == 0)
                    return false;
                if (qint64(division) * 1000000 / micros > MidiFile::maxTicksPerSecond)
                    return false;
                tempi.append({tick, int(micros)});
            } else if (!in.skip(length)) {
                return false;
            }
            runningStatus = 0;
            if (type == 0x2f) {
                end = in.pos();
                return true; // end of track: whatever follows in the chunk is ignored
            }
        } else {
            // The escape F7 fails the whole file in FluidSynth 2.3; system
            // common and real-time messages have no place in a file at all.
            return false;
        }
    }
    // A track may also end with its chunk, without the end-of-track mark.
    end = in.pos();
    return true;
}

// Seconds from the start at each of the ticks, which must be sorted.
QList<double> secondsAtSorted(const QList<qint32> &ticks, const QList<std::pair<qint64, int>> &tempi, int division)
{
    QList<double> out;
    out.reserve(ticks.size());
    qsizetype next = 0;
    qint64 from = 0;
    double seconds = 0;
    double secondsPerTick = 500000 / 1e6 / division;
    for (const qint32 tick : ticks) {
        while (next < tempi.size() && tempi[next].first <= tick) {
            seconds += double(tempi[next].first - from) * secondsPerTick;
            from = tempi[next].first;
            secondsPerTick = tempi[next].second / 1e6 / division;
            ++next;
        }
        out.append(seconds + double(tick - from) * secondsPerTick);
    }
    return out;
}

// The most events in any one second of the song.
int busiestSecond(QList<qint32> ticks, const QList<std::pair<qint64, int>> &tempi, int division)
{
    std::sort(ticks.begin(), ticks.end());
    const QList<double> times = secondsAtSorted(ticks, tempi, division);
    int most = 0;
    qsizetype first = 0;
    for (qsizetype i = 0; i < times.size(); ++i) {
        while (times[i] - times[first] >= 1.0)
            ++first;
        most = std::max(most, int(i - first + 1));
    }
    return most;
}

} // namespace

std::optional<MidiFile> MidiFile::read(const QByteArray &bytes)
{
    Reader in(bytes, 0, bytes.size());
    quint32 id, length, format, tracks, division;
    if (!in.number(4, id) || id != 0x4d546864) // "MThd"
        return std::nullopt;
    // The synth reads a header of exactly six bytes; a longer one would be
    // read differently there than here.
    if (!in.number(4, length) || length != 6)
        return std::nullopt;
    if (!in.number(2, format) || !in.number(2, tracks) || !in.number(2, division))
        return std::nullopt;
    if (format > 2 || tracks == 0 || tracks > quint32(maxTracks) || (format == 0 && tracks != 1))
        return std::nullopt;
    // Time in frames per second is not something the synth plays.
    if (division == 0 || (division & 0x8000))
        return std::nullopt;

    MidiFile file;
    file.m_format = int(format);
    file.m_trackCount = int(tracks);
    file.m_ticksPerQuarter = int(division);
    file.m_playable = bytes.left(in.pos());

    QList<std::pair<qint64, int>> tempi;
    Costs costs;
    quint32 found = 0;
    while (found < tracks) {
        quint32 chunk, size;
        if (!in.number(4, chunk) || !in.number(4, size) || qint64(size) > qint64(in.left()))
            return std::nullopt;
        const qsizetype begin = in.pos();
        in.skip(size);
        if (chunk != 0x4d54726b) // "MTrk"; other chunks are passed over, and left out
            continue;
        Reader track(bytes, begin, begin + qsizetype(size));
        qsizetype end = begin;
        if (!readTrack(track, file.m_ticksPerQuarter, file.m_lastTick, tempi, costs, end))
            return std::nullopt;
        const qsizetype kept = end - begin;
        if (file.m_playable.size() + 8 + kept > maxPlayableBytes)
            return std::nullopt;
        file.m_playable.append("MTrk", 4);
        for (int shift = 24; shift >= 0; shift -= 8)
            file.m_playable.append(char((quint32(kept) >> shift) & 0xff));
        file.m_playable.append(bytes.constData() + begin, kept);
        ++found;
    }

    std::stable_sort(tempi.begin(), tempi.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    file.m_tempi.append({0, defaultMicrosPerQuarter});
    for (const auto &[tick, micros] : tempi) {
        if (file.m_tempi.last().tick == tick)
            file.m_tempi.last().microsPerQuarter = micros;
        else
            file.m_tempi.append({tick, micros});
    }
    file.m_eventCount = costs.events;

    if (file.seconds() > maxSeconds)
        return std::nullopt;
    // The tempo that counts at a tick is the last one set at or before it,
    // as in the synth: of several at the same tick, the one read last.
    QList<std::pair<qint64, int>> effective;
    for (const TempoChange &change : file.m_tempi)
        effective.append({change.tick, change.microsPerQuarter});
    if (busiestSecond(costs.heavyTicks, effective, file.m_ticksPerQuarter) > maxHeavyEventsPerSecond
        || busiestSecond(costs.eventTicks, effective, file.m_ticksPerQuarter) > maxEventsPerSecond)
        return std::nullopt;
    return file;
}

double MidiFile::secondsAt(qint64 tick) const
{
    double seconds = 0;
    for (qsizetype i = 0; i < m_tempi.size(); ++i) {
        const qint64 from = m_tempi[i].tick;
        if (from >= tick)
            break;
        const qint64 to = i + 1 < m_tempi.size() ? std::min(m_tempi[i + 1].tick, tick) : tick;
        seconds += double(to - from) * m_tempi[i].microsPerQuarter / 1e6 / m_ticksPerQuarter;
    }
    return seconds;
}

qint64 MidiFile::tickAt(double seconds) const
{
    if (seconds <= 0)
        return 0;
    double elapsed = 0;
    for (qsizetype i = 0; i < m_tempi.size(); ++i) {
        const double secondsPerTick = m_tempi[i].microsPerQuarter / 1e6 / m_ticksPerQuarter;
        const bool last = i + 1 == m_tempi.size();
        const double span = last ? 0 : double(m_tempi[i + 1].tick - m_tempi[i].tick) * secondsPerTick;
        if (last || elapsed + span >= seconds)
            return m_tempi[i].tick + qint64(std::ceil((seconds - elapsed) / secondsPerTick - 1e-9));
        elapsed += span;
    }
    return 0;
}
