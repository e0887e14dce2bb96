#pragma once

#include "beeptone.h"
#include "songschedule.h"

#include <QtGlobal>

#include <atomic>
#include <memory>
#include <mutex>

namespace synthmodule {
class Synth;
}

// Where the song on the mix stands, as the engine's thread reads it.
struct SongProgress
{
    bool playing = false;      // a song is on the mix
    bool pastEnd = false;      // its last event has passed; its notes ring out
    qint64 framesSinceEnd = 0; // rendered since then
    int voices = 0;            // notes sounding now, tails included
};

// The audio thread's mix: owned by whichever thread renders the sound (the
// output's own, or the engine's thread when there is no device); the engine's
// thread reaches it only through the functions below, each under the mix's
// lock. Each pass hands the synth the song's calls that fall in it, at their
// frame, renders the song, places it by the balance, and adds the beep. The
// calls come from a SongSchedule, already allowed and bounded, so a pass is
// bounded by the synth's polyphony: waiting for one is waiting for a few
// milliseconds, never for a song.
class SongMix
{
public:
    explicit SongMix(int sampleRate);

    // The output's callback: `data` is the mix.
    static int render(void *data, int len, int nfx, float *fx[], int nout, float *out[]);
    // Renders the next frames into zeroed buffers.
    void process(int len, int nfx, float *fx[], int nout, float *out[]);

    // From the engine's thread. The synth stays the caller's; null: none.
    void setSynth(synthmodule::Synth *synth);
    // The song plays from its start at the next pass, at the synth's gain;
    // the one before is silenced.
    void startSong(std::shared_ptr<const SongSchedule> schedule, float gain, int balance);
    // Silences the song at once and takes it off the mix.
    void stopSong();
    SongProgress progress();

    // Any thread: a beep starts at the next pass.
    void beep() { m_beepRequests.fetch_add(1, std::memory_order_relaxed); }

    // Frames of sound after a song's last event before it is over, whatever
    // still rings: the tail of a held note must not keep a song for ever.
    static constexpr int channels = 16;

private:
    // Hands the synth the song's calls due at this frame; the frames until
    // the next thing due (a call, or the song's end).
    qint64 playDue();
    void renderSlice(int from, int len, int nfx, float *fx[], int nout, float *out[]);
    void play(const SongEvent &event);
    void silence();

    const int m_sampleRate;
    std::mutex m_lock; // held by each pass, and by each call of the engine's thread
    synthmodule::Synth *m_synth = nullptr;
    std::shared_ptr<const SongSchedule> m_schedule;
    std::size_t m_next = 0;    // the next event of the schedule
    qint64 m_frame = 0;        // frames of the song rendered
    qint64 m_endFrame = 0;     // the frame of the song's end
    bool m_pastEnd = false;
    qint64 m_framesSinceEnd = 0;
    int m_balance = 0;

    std::atomic<unsigned> m_beepRequests{0};
    unsigned m_beepsStarted = 0; // the rendering thread's own
    BeepTone m_beep;
};
