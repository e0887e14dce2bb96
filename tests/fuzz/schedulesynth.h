#pragma once

// A FluidSynth synth, rendering offline, fed a song's schedule through
// fluid_synth_* calls block by block, as the game's engine feeds it: the
// synth's own file reader and player never see the song's bytes.
#include "songschedule.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace schedulesynth {

constexpr int sampleRate = 44100;
constexpr int block = 64; // the synth's own block
// More voices than the game gives a song: a cost found here holds in the game.
constexpr int polyphony = 256;

inline fluid_synth_t *newSynth(const char *soundFont)
{
    fluid_set_log_function(FLUID_PANIC, nullptr, nullptr);
    fluid_set_log_function(FLUID_ERR, nullptr, nullptr);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    fluid_settings_t *settings = new_fluid_settings();
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(settings, "synth.polyphony", polyphony);
    fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
    fluid_settings_setnum(settings, "synth.gain", 0.2);
    fluid_synth_t *synth = new_fluid_synth(settings);
    if (!synth || fluid_synth_sfload(synth, soundFont, 1) == FLUID_FAILED) {
        std::fprintf(stderr, "no synth with %s\n", soundFont);
        std::abort();
    }
    return synth; // lives as long as the process: the settings with it
}

inline void send(fluid_synth_t *synth, const SongEvent &e)
{
    switch (e.kind) {
    case SongEvent::NoteOn: fluid_synth_noteon(synth, e.channel, e.a, e.b); break;
    case SongEvent::NoteOff: fluid_synth_noteoff(synth, e.channel, e.a); break;
    case SongEvent::KeyPressure: fluid_synth_key_pressure(synth, e.channel, e.a, e.b); break;
    case SongEvent::Control: fluid_synth_cc(synth, e.channel, e.a, e.b); break;
    case SongEvent::Program: fluid_synth_program_change(synth, e.channel, e.a); break;
    case SongEvent::ChannelPressure: fluid_synth_channel_pressure(synth, e.channel, e.a); break;
    case SongEvent::PitchBend: fluid_synth_pitch_bend(synth, e.channel, e.a); break;
    case SongEvent::Reset: fluid_synth_system_reset(synth); break;
    }
}

inline qint64 frameOf(qint64 micros)
{
    return micros * sampleRate / 1000000;
}

// Plays the schedule from `from` for `frames`, the channels set up first as
// for a start part-way; `next` is where the schedule was left. Calls `each`
// after every block.
template<typename Each>
void play(fluid_synth_t *synth, const SongSchedule &song, qint64 fromMicros, qint64 frames, const Each &each)
{
    for (const SongEvent &e : song.setupBefore(fromMicros))
        send(synth, e);
    const auto &events = song.events();
    std::size_t next = song.indexAt(fromMicros);
    const qint64 start = frameOf(fromMicros);
    float left[block];
    float right[block];
    for (qint64 done = 0; done < frames; done += block) {
        const qint64 end = start + done + block;
        while (next < events.size() && frameOf(events[next].atMicros) < end)
            send(synth, events[next++]);
        fluid_synth_write_float(synth, block, left, 0, 1, right, 0, 1);
        each();
    }
}

// Silences the synth and puts it back as new for the next song.
inline void quiet(fluid_synth_t *synth)
{
    fluid_synth_system_reset(synth);
    float left[block];
    float right[block];
    fluid_synth_write_float(synth, block, left, 0, 1, right, 0, 1);
}

} // namespace schedulesynth
