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

bool readTrack(Reader &in, qint64 &lastTick, QList<std::pair<qint64, int>> &tempi)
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
            runningStatus = status;
        } else if (status == 0xf0 || status == 0xf7) {
            quint32 length;
            if (!in.quantity(length) || !in.skip(length))
                return false;
            runningStatus = 0;
        } else if (status == 0xff) {
            int type;
            quint32 length;
            if (!in.byte(type) || type >= 0x80 || !in.quantity(length) || qint64(length) > qint64(in.left()))
                return false;
            if (type == 0x51) {
                quint32 micros;
                if (length != 3 || !in.number(3, micros) || micros == 0)
                    return false;
                tempi.append({tick, int(micros)});
            } else if (!in.skip(length)) {
                return false;
            }
            runningStatus = 0;
            if (type == 0x2f)
                return true; // end of track: whatever follows in the chunk is ignored
        } else {
            return false; // system common and real-time messages have no place in a file
        }
    }
    // A track may also end with its chunk, without the end-of-track mark.
    return true;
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
    if (format > 2 || tracks == 0 || (format == 0 && tracks != 1))
        return std::nullopt;
    // Time in frames per second is not something the synth plays.
    if (division == 0 || (division & 0x8000))
        return std::nullopt;

    MidiFile file;
    file.m_format = int(format);
    file.m_trackCount = int(tracks);
    file.m_ticksPerQuarter = int(division);

    QList<std::pair<qint64, int>> tempi;
    quint32 found = 0;
    while (found < tracks) {
        quint32 chunk, size;
        if (!in.number(4, chunk) || !in.number(4, size) || qint64(size) > qint64(in.left()))
            return std::nullopt;
        const qsizetype begin = in.pos();
        in.skip(size);
        if (chunk != 0x4d54726b) // "MTrk"; other chunks are passed over
            continue;
        Reader track(bytes, begin, begin + qsizetype(size));
        if (!readTrack(track, file.m_lastTick, tempi))
            return std::nullopt;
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
