#pragma once

#include <QByteArray>

// A piano note of half a second (480 ticks at 120 beats a minute) as a
// Standard MIDI File, the song over right after it.
inline QByteArray shortTune()
{
    const QByteArray track = QByteArray::fromHex("00c000" "00903c64" "8360803c40" "00ff2f00");
    QByteArray file = QByteArray::fromHex("4d546864" "00000006" "0000" "0001" "01e0") + "MTrk";
    for (int shift : {24, 16, 8, 0})
        file += char((track.size() >> shift) & 0xff);
    return file + track;
}
