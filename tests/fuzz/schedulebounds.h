/*
 * Checks a schedule's events in one pass, in time order, and stops at the first broken rule,
 * returning its text, or null when all hold. Alongside each event's own ranges it follows, per
 * channel, which registered parameter controllers 101 and 100 have selected, so that data entry on
 * controllers 6 and 38 can only reach the bend range, the fine tune and the coarse tune. Two
 * sliding one-second windows count all events and, apart, program changes and resets.
 */
#pragma once

// What every schedule the reader accepts keeps to, checked from its events
// alone and written apart from the reader, so that a fault in the reader's
// allow-list is not mirrored here: the fuzz targets and the reader's tests
// both ask it.
#include "songschedule.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <vector>

// Nothing when the schedule keeps to its bounds, else what it broke first.
inline const char *scheduleFault(const SongSchedule &song)
{
    const qint64 length = song.lengthMicros();
    // The product is taken in qint64 so that the bound cannot overflow an int.
    if (length < 0 || length > qint64(SongSchedule::maxSeconds) * 1000000)
        return "a length out of bounds";
    struct Selection
    {
        // 127 in both halves means nothing is selected, so data entry fails the msb check until
        // 101 and 100 choose a parameter.
        int msb = 127;
        int lsb = 127;
    };
    std::array<Selection, 16> selected{};
    const auto &events = song.events();
    // Because events are in time order, this index only moves forward. With events at 0 s, 0.5 s
    // and 1.2 s, the third moves it to 1, since 1.2 is at least a second past 0, and the count in
    // the window is 2.
    std::size_t second = 0; // the first event less than a second before the one looked at
    std::size_t heavySecond = 0;
    std::vector<qint64> heavy;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const SongEvent &e = events[i];
        if (i > 0 && e.atMicros < events[i - 1].atMicros)
            return "events out of order";
        if (e.atMicros < 0 || e.atMicros > length)
            return "an event outside the song";
        if (e.channel > 15)
            return "a channel out of range";
        // Ends at the latest on i itself, whose difference is 0.
        while (e.atMicros - events[second].atMicros >= 1000000)
            ++second;
        if (i - second + 1 > std::size_t(SongSchedule::maxEventsPerSecond))
            return "too many events in a second";
        Selection &sel = selected[e.channel];
        switch (e.kind) {
        case SongEvent::NoteOn:
            if (e.a > 127 || e.b == 0 || e.b > 127)
                return "a note on out of range";
            break;
        case SongEvent::NoteOff:
        case SongEvent::KeyPressure:
            if (e.a > 127 || e.b > 127)
                return "a key message out of range";
            break;
        case SongEvent::Program:
        case SongEvent::ChannelPressure:
            if (e.a > 127 || e.b != 0)
                return "a program or pressure out of range";
            break;
        case SongEvent::PitchBend:
            if (e.a > 16383 || e.b != 0)
                return "a bend out of range";
            break;
        case SongEvent::Reset:
            if (e.channel != 0 || e.a != 0 || e.b != 0)
                return "a reset with values";
            // A reset clears the selection on all sixteen channels, not just on channel 0.
            selected.fill({});
            break;
        case SongEvent::Control: {
            if (e.a > 127 || e.b > 127)
                return "a controller out of range";
            const int c = e.a;
            if (c == 0 || c == 32)
                return "a bank select";
            if (c == 98 || c == 99)
                return "a non-registered parameter selected";
            if (c == 96 || c == 97)
                return "a data step passed as a step";
            if (c == 3 || c == 9 || c == 14 || c == 15 || (c >= 20 && c <= 31) || (c >= 85 && c <= 90)
                || (c >= 102 && c <= 119) || c == 122 || c >= 124)
                return "a controller off the list";
            if (c == 101)
                sel.msb = e.b;
            if (c == 100)
                sel.lsb = e.b;
            // Controller 121 drops this channel's selection, as a reset does for every channel.
            if (c == 121)
                sel = {};
            if (c == 6) {
                // Only registered parameters 0/0 to 0/2 take data. The bend range is capped, the
                // coarse tune must stay within its limit of 64 (with a limit of 12, 70 passes and
                // 77 fails), and the fine tune takes any value.
                if (sel.msb != 0 || sel.lsb > 2)
                    return "data for a parameter off the list";
                if (sel.lsb == 0 && e.b > SongSchedule::maxBendRangeSemitones)
                    return "a bend range too wide";
                if (sel.lsb == 2 && std::abs(e.b - 64) > SongSchedule::maxCoarseTuneSemitones)
                    return "a coarse tune too far";
            }
            if (c == 38 && (sel.msb != 0 || sel.lsb != 1))
                return "fine data for a parameter other than the fine tune";
            break;
        }
        default:
            return "an unknown kind of event";
        }
        if (e.kind == SongEvent::Program || e.kind == SongEvent::Reset) {
            heavy.push_back(e.atMicros);
            // Works as the window above does, over the times of program changes and resets only.
            while (heavy.back() - heavy[heavySecond] >= 1000000)
                ++heavySecond;
            if (heavy.size() - heavySecond > std::size_t(SongSchedule::maxHeavyEventsPerSecond))
                return "too many program changes and resets in a second";
        }
    }
    return nullptr;
}
