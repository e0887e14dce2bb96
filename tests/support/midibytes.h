#pragma once

#include <QByteArray>
#include <QList>

#include <random>
#include <utility>

// The pieces a Standard MIDI File is written from, for tests that make songs
// byte by byte: a big-endian number, a variable-length quantity, a chunk.
inline void putNumber(QByteArray &out, quint32 value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
}

inline void putQuantity(QByteArray &out, quint32 value)
{
    QByteArray bytes(1, char(value & 0x7f));
    while (value >>= 7)
        bytes.prepend(char(0x80 | (value & 0x7f)));
    out.append(bytes);
}

inline QByteArray chunk(const char *id, const QByteArray &body)
{
    QByteArray out(id, 4);
    putNumber(out, quint32(body.size()), 4);
    return out + body;
}

// A header chunk: the file's format, its number of tracks, its ticks a beat.
inline QByteArray midiHeader(int format, int tracks, int division)
{
    QByteArray body;
    putNumber(body, quint32(format), 2);
    putNumber(body, quint32(tracks), 2);
    putNumber(body, quint32(division), 2);
    return chunk("MThd", body);
}

using Timed = QList<std::pair<qint64, QByteArray>>;

// A track body of (tick, message) pairs in time order, without its end mark.
inline QByteArray events(const Timed &list)
{
    QByteArray body;
    qint64 tick = 0;
    for (const auto &[at, message] : list) {
        putQuantity(body, quint32(at - tick));
        body.append(message);
        tick = at;
    }
    return body;
}

inline const QByteArray endMark = QByteArray::fromHex("00ff2f00");

inline QByteArray trackOf(const Timed &list)
{
    return chunk("MTrk", events(list) + endMark);
}

// A good file with one to four bytes flipped, replaced, cut at or inserted:
// the damage a careless or a hostile server does.
inline QByteArray mangled(QByteArray bytes, std::mt19937 &random)
{
    const int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
        const int at = int(random() % bytes.size());
        switch (random() % 4) {
        case 0: bytes[at] = char(bytes[at] ^ (1 << (random() % 8))); break;
        case 1: bytes[at] = char(random()); break;
        case 2: bytes.truncate(at); break;
        case 3: bytes.insert(at, char(random())); break;
        }
    }
    return bytes;
}
