/*
 * Plays a scheduled song through a synth on the rendering thread. Each process pass splits its
 * buffer at the frames where schedule events fall, hands the due events to the synth, and renders
 * slice by slice. It then lowers one side by the balance and mixes in the beep. The engine
 * thread's setSynth, startSong, stopSong and progress share the schedule, cursor and frame
 * counters with the pass under m_lock, while beep requests cross threads through an atomic
 * counter. Once the last event and the song's length have been reached, held notes are released
 * and framesSinceEnd starts counting.
 */
#include "songmix.h"

#include "synthmodule.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// The frame of a time in the song, rounded down.
qint64 frameAt(qint64 micros, int sampleRate)
{
    // Multiplies before dividing so no fraction is dropped early; at 48000 Hz, 1500000 µs gives
    // 72000000000 / 1000000 = 72000 frames.
    return micros * sampleRate / 1000000;
}

} // namespace

SongMix::SongMix(int sampleRate) : m_sampleRate(sampleRate), m_beep(sampleRate) {}

int SongMix::render(void *data, int len, int nfx, float *fx[], int nout, float *out[])
{
    // The void pointer must be the SongMix the callback was registered with; the result is 0
    // whatever happens.
    static_cast<SongMix *>(data)->process(len, nfx, fx, nout, out);
    return 0;
}

void SongMix::process(int len, int nfx, float *fx[], int nout, float *out[])
{
    if (nout < 1 || len <= 0)
        return;
    float *left = out[0];
    // With one output both sides share a buffer, and the balance step below then does nothing
    // because left equals right.
    float *right = nout > 1 ? out[1] : out[0];
    {
        const std::lock_guard guard(m_lock);
        if (m_synth) {
            // The song's calls at their own frames: the pass is rendered in
            // slices between them.
            int done = 0;
            while (done < len) {
                // Each slice stops at the next due event or at the song's end, so events land on
                // their own frame; with len 512 and an event 100 frames away, 100 frames render,
                // that event plays on the next turn, and 412 follow. playDue returns at least 1
                // here, so the loop always advances.
                const int slice = std::min<qint64>(len - done, playDue());
                renderSlice(done, slice, nfx, fx, nout, out);
                done += slice;
                // Advanced only after rendering, so playDue compares event frames against frames
                // already produced.
                m_frame += slice;
                if (m_pastEnd)
                    m_framesSinceEnd += slice;
            }
            playDue(); // a song that ends with the pass is over with it
            if (m_schedule && m_balance != 0 && left != right) {
                float *quieter = m_balance > 0 ? left : right;
                // A positive balance quietens the left side, a negative one the right; a balance
                // of 40 keeps 1 - 40/100 = 0.6 of that side, over the whole pass.
                const float keep = 1.0f - float(std::abs(m_balance)) / 100.0f;
                for (int i = 0; i < len; ++i)
                    quieter[i] *= keep;
            }
        }
    }
    // Outside the lock and without needing a synth; differing counts start one beep per pass,
    // however many requests came in meanwhile.
    const unsigned requests = m_beepRequests.load(std::memory_order_relaxed);
    if (requests != m_beepsStarted) {
        m_beepsStarted = requests;
        m_beep.start();
    }
    m_beep.mix(len, left, right);
}

qint64 SongMix::playDue()
{
    if (!m_schedule)
        return std::numeric_limits<qint64>::max();
    const std::vector<SongEvent> &events = m_schedule->events();
    // Plays every event whose frame has been reached, several at one frame included; m_next only
    // moves forward.
    while (m_next < events.size() && frameAt(events[m_next].atMicros, m_sampleRate) <= m_frame)
        play(events[m_next++]);
    if (m_next < events.size())
        return frameAt(events[m_next].atMicros, m_sampleRate) - m_frame;
    // After the last event, the silence up to the song's length still renders before the song
    // counts as past its end.
    if (m_frame < m_endFrame)
        return m_endFrame - m_frame;
    // The flag makes the release happen once, not on every later pass.
    if (!m_pastEnd) {
        // A note the song never released would otherwise drone for ever.
        for (int channel = 0; channel < channels; ++channel)
            m_synth->releaseNotes(channel);
        m_pastEnd = true;
    }
    return std::numeric_limits<qint64>::max();
}

void SongMix::renderSlice(int from, int len, int nfx, float *fx[], int nout, float *out[])
{
    // Offsetting by from makes the synth write only into this slice.
    float *dry[2] = {out[0] + from, (nout > 1 ? out[1] : out[0]) + from};
    if (nfx == 0) {
        // Without buffers of their own, reverb and chorus join the dry sound.
        float *effects[4] = {dry[0], dry[1], dry[0], dry[1]};
        m_synth->process(len, 4, effects, nout > 1 ? 2 : 1, dry);
        return;
    }
    float *effects[8];
    // At most eight effect buffers reach the synth; any beyond are not written.
    const int kept = std::min(nfx, 8);
    for (int i = 0; i < kept; ++i)
        effects[i] = fx[i] + from;
    m_synth->process(len, kept, effects, nout > 1 ? 2 : 1, dry);
}

void SongMix::play(const SongEvent &event)
{
    const int channel = event.channel;
    switch (event.kind) {
    case SongEvent::NoteOn:
        m_synth->noteOn(channel, event.a, event.b);
        break;
    case SongEvent::NoteOff:
        m_synth->noteOff(channel, event.a);
        break;
    case SongEvent::KeyPressure:
        m_synth->keyPressure(channel, event.a, event.b);
        break;
    case SongEvent::Control:
        m_synth->controlChange(channel, event.a, event.b);
        break;
    case SongEvent::Program:
        m_synth->programChange(channel, event.a);
        break;
    case SongEvent::ChannelPressure:
        m_synth->channelPressure(channel, event.a);
        break;
    case SongEvent::PitchBend:
        // event.a carries the whole bend value, data1 | data2 << 7, as the schedule builds it.
        m_synth->pitchBend(channel, event.a);
        break;
    case SongEvent::Reset:
        m_synth->systemReset();
        break;
    }
}

void SongMix::silence()
{
    // Called by startSong and stopSong with the lock already held.
    if (!m_synth)
        return;
    for (int channel = 0; channel < channels; ++channel)
        m_synth->allSoundsOff(channel);
}

void SongMix::setSynth(synthmodule::Synth *synth)
{
    const std::lock_guard guard(m_lock);
    m_synth = synth;
}

void SongMix::startSong(std::shared_ptr<const SongSchedule> schedule, float gain, int balance)
{
    const std::lock_guard guard(m_lock);
    // The old song's sounds stop before its schedule is replaced.
    silence();
    // Each song begins on channels as General MIDI leaves them, whatever the
    // song before set.
    if (m_synth) {
        m_synth->systemReset();
        m_synth->setGain(std::clamp(gain, 0.0f, 10.0f));
    }
    m_schedule = std::move(schedule);
    m_next = 0;
    m_frame = 0;
    // Without a schedule the end frame is 0, and playDue plays nothing.
    m_endFrame = m_schedule ? frameAt(m_schedule->lengthMicros(), m_sampleRate) : 0;
    m_pastEnd = false;
    m_framesSinceEnd = 0;
    m_balance = std::clamp(balance, -100, 100);
}

void SongMix::stopSong()
{
    const std::lock_guard guard(m_lock);
    silence();
    m_schedule.reset();
    // m_next and m_frame are left as they are; with no schedule playDue ignores them, and
    // startSong resets them.
    m_pastEnd = false;
    m_framesSinceEnd = 0;
    m_balance = 0;
}

SongProgress SongMix::progress()
{
    const std::lock_guard guard(m_lock);
    SongProgress progress;
    progress.playing = m_schedule != nullptr;
    progress.pastEnd = m_pastEnd;
    progress.framesSinceEnd = m_framesSinceEnd;
    progress.voices = m_synth ? m_synth->activeVoices() : 0;
    return progress;
}
