#pragma once

#include <QByteArray>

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
