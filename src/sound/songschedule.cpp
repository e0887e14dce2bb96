#include "songschedule.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr quint32 defaultMicrosPerQuarter = 500000; // 120 beats a minute
constexpr qint64 maxMicros = qint64(SongSchedule::maxSeconds) * 1000000;

// Reads big-endian numbers and variable-length quantities without ever
// stepping past the end of the range it was given.
class Reader
{
public:
    Reader(const QByteArray &bytes, qsizetype begin, qsizetype end, qint64 &examined)
        : m_bytes(bytes), m_pos(begin), m_end(end), m_examined(examined)
    {
    }

    bool atEnd() const { return m_pos >= m_end; }
    qsizetype pos() const { return m_pos; }
    qsizetype left() const { return m_end - m_pos; }

    bool byte(int &out)
    {
        if (m_pos >= m_end)
            return false;
        ++m_examined;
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

    bool dataByte(int &out) { return byte(out) && out < 0x80; }

    QByteArrayView view(quint32 count) const { return QByteArrayView(m_bytes).sliced(m_pos, count); }

private:
    const QByteArray &m_bytes;
    qsizetype m_pos;
    qsizetype m_end;
    qint64 &m_examined;
};

// A channel message or a reset as read, before the allow-list.
struct RawEvent
{
    qint64 tick;
    quint8 status; // 0x80..0xef, or 0xf0 for a reset
    quint8 data1;
    quint8 data2;
};

struct TempoChange
{
    qint64 tick;
    quint32 microsPerQuarter;
};

// The system exclusive messages that reset a whole synth to its General MIDI
// state, as they stand in a file (after the F0 and its length): General MIDI
// 1 and 2 on (any device), the Roland GS reset, the Yamaha XG reset.
bool isReset(QByteArrayView body)
{
    auto is = [&](std::initializer_list<int> pattern) {
        if (body.size() != qsizetype(pattern.size()))
            return false;
        qsizetype i = 0;
        for (const int want : pattern) {
            const int have = static_cast<unsigned char>(body[i++]);
            if (want >= 0 && have != want)
                return false;
            if (want < 0 && have >= 0x80)
                return false;
        }
        return true;
    };
    // -1: a device number, any data byte.
    return is({0x7e, -1, 0x09, 0x01, 0xf7}) || is({0x7e, -1, 0x09, 0x03, 0xf7})
        || is({0x41, -1, 0x42, 0x12, 0x40, 0x00, 0x7f, 0x00, 0x41, 0xf7})
        || is({0x43, -1, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0xf7});
}

// Reads one track; `end` is the tick of its last event, its end-of-track mark
// included. Tempo changes and channel messages are kept; every other meta
// event and system exclusive message is passed over.
bool readTrack(Reader &in, int &eventsRead, std::vector<RawEvent> &events, std::vector<TempoChange> &tempi,
               qint64 &end)
{
    qint64 tick = 0;
    int runningStatus = 0;
    while (!in.atEnd()) {
        quint32 delta;
        if (!in.quantity(delta))
            return false;
        tick += delta;
        end = tick;
        // Stops early, so that what is kept here stays small too.
        if (++eventsRead > SongSchedule::maxEvents)
            return false;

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
            int data1 = 0;
            int data2 = 0;
            if (!in.dataByte(data1) || (kind != 0xc0 && kind != 0xd0 && !in.dataByte(data2)))
                return false;
            events.push_back({tick, quint8(status), quint8(data1), quint8(data2)});
            runningStatus = status;
        } else if (status == 0xf0 || status == 0xf7) {
            // A whole message (F0) or an escape of any bytes (F7): only the
            // resets are kept, and only whole.
            quint32 length;
            if (!in.quantity(length) || qint64(length) > qint64(in.left()))
                return false;
            if (status == 0xf0 && isReset(in.view(length)))
                events.push_back({tick, 0xf0, 0, 0});
            in.skip(length);
            runningStatus = 0;
        } else if (status == 0xff) {
            int type;
            quint32 length;
            if (!in.dataByte(type) || !in.quantity(length) || qint64(length) > qint64(in.left()))
                return false;
            if (type == 0x2f) {
                // Whatever follows the end-of-track mark in its chunk is
                // not part of the track.
                return length == 0;
            }
            if (type == 0x51) {
                quint32 micros;
                if (length != 3 || !in.number(3, micros) || micros == 0)
                    return false;
                tempi.push_back({tick, micros});
            } else {
                in.skip(length);
            }
            runningStatus = 0;
        } else {
            // System common and real-time messages have no place in a file.
            return false;
        }
    }
    // A track may also end with its chunk, without the end-of-track mark.
    return true;
}

// Turns ticks into microseconds from the start along the tempo map.
class TempoMap
{
public:
    TempoMap(std::vector<TempoChange> tempi, int division) : m_division(division)
    {
        // Of several changes at one tick, the one read last counts.
        std::stable_sort(tempi.begin(), tempi.end(), [](const auto &a, const auto &b) { return a.tick < b.tick; });
        m_segments.push_back({0, defaultMicrosPerQuarter, 0});
        for (const TempoChange &change : tempi) {
            Segment &last = m_segments.back();
            if (last.tick == change.tick) {
                last.microsPerQuarter = change.microsPerQuarter;
                continue;
            }
            const qint64 startMicros = microsIn(last, change.tick);
            m_segments.push_back({change.tick, change.microsPerQuarter, startMicros});
        }
    }

    qint64 micros(qint64 tick) const
    {
        auto after = std::upper_bound(m_segments.begin(), m_segments.end(), tick,
                                      [](qint64 t, const Segment &s) { return t < s.tick; });
        return microsIn(*(after - 1), tick);
    }

private:
    struct Segment
    {
        qint64 tick;
        quint32 microsPerQuarter;
        qint64 startMicros; // saturated just past the longest song
    };

    qint64 microsIn(const Segment &segment, qint64 tick) const
    {
        // Ticks reach 2^46 at most and a tempo 2^24: in 128 bits no product
        // overflows; the result is held just past the longest song.
        const __int128 span = __int128(tick - segment.tick) * segment.microsPerQuarter / m_division;
        const __int128 total = __int128(segment.startMicros) + span;
        return total > maxMicros ? maxMicros + 1 : qint64(total);
    }

    int m_division;
    std::vector<Segment> m_segments;
};

// What a channel has selected and set, as the allow-list follows it.
struct ChannelState
{
    int rpnMsb = 127;
    int rpnLsb = 127;
    bool nrpnSelected = false;
    int bendRange = 2;
    int fineTune = 64;
    int coarseTune = 64;
};

// The controllers a song may send as they are: the ordinary performance
// controllers and their fine parts, pedals, sound and effect controllers, and
// the channel's own resets. Not here: bank select (0, 32), the parameter
// data (6, 38, 96, 97) and selectors (98 to 101), which are followed
// separately; the undefined numbers; local control and the mode messages.
constexpr std::array<bool, 128> plainControllers = [] {
    std::array<bool, 128> allowed{};
    for (int c : {1, 2, 4, 5, 7, 8, 10, 11, 12, 13, 16, 17, 18, 19})
        allowed[c] = allowed[c + 32] = true;
    for (int c = 64; c <= 84; ++c)
        allowed[c] = true;
    for (int c = 91; c <= 95; ++c)
        allowed[c] = true;
    for (int c : {120, 121, 123})
        allowed[c] = true;
    return allowed;
}();

enum RegisteredParameter { BendRange = 0, FineTune = 1, CoarseTune = 2 };

class AllowList
{
public:
    // Appends what the message may do, bounded, or nothing.
    void pass(const RawEvent &raw, qint64 micros, std::vector<SongEvent> &out)
    {
        if (raw.status == 0xf0) {
            m_channels.fill({});
            out.push_back({micros, SongEvent::Reset, 0, 0, 0});
            return;
        }
        const quint8 channel = raw.status & 0x0f;
        const auto add = [&](SongEvent::Kind kind, int a, int b) {
            out.push_back({micros, kind, channel, quint16(a), quint8(b)});
        };
        switch (raw.status & 0xf0) {
        case 0x80: add(SongEvent::NoteOff, raw.data1, raw.data2); return;
        case 0x90: add(raw.data2 ? SongEvent::NoteOn : SongEvent::NoteOff, raw.data1, raw.data2); return;
        case 0xa0: add(SongEvent::KeyPressure, raw.data1, raw.data2); return;
        case 0xb0: control(m_channels[channel], raw.data1, raw.data2, add); return;
        case 0xc0: add(SongEvent::Program, raw.data1, 0); return;
        case 0xd0: add(SongEvent::ChannelPressure, raw.data1, 0); return;
        case 0xe0: add(SongEvent::PitchBend, raw.data1 | (raw.data2 << 7), 0); return;
        }
    }

private:
    template<typename Add>
    static void control(ChannelState &state, int number, int value, const Add &add)
    {
        switch (number) {
        case 101:
        case 100:
            (number == 101 ? state.rpnMsb : state.rpnLsb) = value;
            state.nrpnSelected = false;
            add(SongEvent::Control, number, value);
            return;
        case 99:
        case 98:
            // Non-registered parameters reach the synth's sound generators
            // without bound: the song keeps its selection, the synth never
            // hears of it, and its data is dropped.
            state.nrpnSelected = true;
            return;
        case 121:
            state.rpnMsb = state.rpnLsb = 127;
            state.nrpnSelected = false;
            add(SongEvent::Control, number, value);
            return;
        case 6:
        case 38:
        case 96:
        case 97:
            data(state, number, value, add);
            return;
        }
        if (plainControllers[number])
            add(SongEvent::Control, number, value);
    }

    // Data entry for the selected parameter: the bend range, fine and coarse
    // tune pass, bounded; tuning programs and banks and every other parameter
    // are dropped. A step up or down is sent as the value it leads to.
    template<typename Add>
    static void data(ChannelState &state, int number, int value, const Add &add)
    {
        if (state.nrpnSelected || state.rpnMsb != 0)
            return;
        int *setting = nullptr;
        int low = 0;
        int high = 127;
        switch (state.rpnLsb) {
        case BendRange:
            setting = &state.bendRange;
            high = SongSchedule::maxBendRangeSemitones;
            break;
        case FineTune:
            // The fine part of a tune of at most one semitone either way.
            setting = &state.fineTune;
            if (number == 38) {
                add(SongEvent::Control, number, value);
                return;
            }
            break;
        case CoarseTune:
            setting = &state.coarseTune;
            low = 64 - SongSchedule::maxCoarseTuneSemitones;
            high = 64 + SongSchedule::maxCoarseTuneSemitones;
            break;
        default:
            return;
        }
        int wanted = *setting;
        switch (number) {
        case 6: wanted = value; break;
        case 96: wanted = *setting + 1; break;
        case 97: wanted = *setting - 1; break;
        default: return; // the cents of a range or a coarse tune: nothing a song needs
        }
        *setting = std::clamp(wanted, low, high);
        add(SongEvent::Control, 6, *setting);
    }

    std::array<ChannelState, 16> m_channels{};
};

// The most events in any one second of the sorted schedule, of those chosen.
template<typename Chosen>
int busiestSecond(const std::vector<SongEvent> &events, const Chosen &chosen)
{
    std::vector<qint64> times;
    for (const SongEvent &event : events)
        if (chosen(event))
            times.push_back(event.atMicros);
    int most = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        while (times[i] - times[first] >= 1000000)
            ++first;
        most = std::max(most, int(i - first + 1));
    }
    return most;
}

} // namespace

std::optional<SongSchedule> SongSchedule::read(const QByteArray &bytes)
{
    qint64 examined = 0;
    return read(bytes, examined);
}

std::optional<SongSchedule> SongSchedule::read(const QByteArray &bytes, qint64 &examined)
{
    examined = 0;
    if (bytes.size() > maxBytes)
        return std::nullopt;
    Reader in(bytes, 0, bytes.size(), examined);
    quint32 id, length, format, tracks, division;
    if (!in.number(4, id) || id != 0x4d546864) // "MThd"
        return std::nullopt;
    // A longer header may carry more in a later version of the format.
    if (!in.number(4, length) || length < 6)
        return std::nullopt;
    if (!in.number(2, format) || !in.number(2, tracks) || !in.number(2, division) || !in.skip(length - 6))
        return std::nullopt;
    // Format 2 (independent patterns) is no song to play start to end.
    if (format > 1 || tracks == 0 || (format == 0 && tracks != 1))
        return std::nullopt;
    // Time in frames per second: no song for the game is written so.
    if (division == 0 || (division & 0x8000))
        return std::nullopt;

    SongSchedule song;
    song.m_format = int(format);
    song.m_trackCount = int(tracks);

    std::vector<RawEvent> raw;
    std::vector<TempoChange> tempi;
    qint64 lastTick = 0;
    quint32 found = 0;
    while (found < tracks) {
        quint32 chunk, size;
        if (!in.number(4, chunk) || !in.number(4, size) || qint64(size) > qint64(in.left()))
            return std::nullopt;
        const qsizetype begin = in.pos();
        in.skip(size);
        if (chunk != 0x4d54726b) // "MTrk"; chunks of other kinds are passed over
            continue;
        Reader track(bytes, begin, begin + qsizetype(size), examined);
        qint64 end = 0;
        if (!readTrack(track, song.m_eventsRead, raw, tempi, end))
            return std::nullopt;
        lastTick = std::max(lastTick, end);
        ++found;
    }

    const TempoMap map(std::move(tempi), int(division));
    song.m_lengthMicros = map.micros(lastTick);
    if (song.m_lengthMicros > maxMicros)
        return std::nullopt;

    // Track after track, each in its order: stable by tick, it is the order
    // the tracks play together, and the order the allow-list follows.
    std::stable_sort(raw.begin(), raw.end(), [](const RawEvent &a, const RawEvent &b) { return a.tick < b.tick; });
    AllowList allow;
    song.m_events.reserve(raw.size());
    for (const RawEvent &event : raw)
        allow.pass(event, map.micros(event.tick), song.m_events);

    if (busiestSecond(song.m_events, [](const SongEvent &) { return true; }) > maxEventsPerSecond)
        return std::nullopt;
    const auto heavy = [](const SongEvent &e) { return e.kind == SongEvent::Program || e.kind == SongEvent::Reset; };
    if (busiestSecond(song.m_events, heavy) > maxHeavyEventsPerSecond)
        return std::nullopt;
    return song;
}

qint64 SongSchedule::microsAt(double seconds) const
{
    if (!(seconds > 0))
        return 0;
    const double micros = std::ceil(seconds * 1e6);
    return micros >= double(m_lengthMicros) ? m_lengthMicros : qint64(micros);
}

std::size_t SongSchedule::indexAt(qint64 micros) const
{
    const auto at = std::lower_bound(m_events.begin(), m_events.end(), micros,
                                     [](const SongEvent &e, qint64 t) { return e.atMicros < t; });
    return std::size_t(at - m_events.begin());
}

std::vector<SongEvent> SongSchedule::setupBefore(qint64 micros) const
{
    std::vector<SongEvent> setup;
    const std::size_t end = indexAt(micros);
    for (std::size_t i = 0; i < end; ++i)
        if (m_events[i].kind != SongEvent::NoteOn && m_events[i].kind != SongEvent::NoteOff
            && m_events[i].kind != SongEvent::KeyPressure)
            setup.push_back(m_events[i]);
    return setup;
}
