// The stand-in synth module of standinsynth.h.
#include "standinsynth.h"
#include "synthmodule.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

StandInProbe g_probe;

class StandInSynth;

class StandInPlayer final : public synthmodule::Player
{
public:
    explicit StandInPlayer(StandInSynth &synth);
    ~StandInPlayer() override;

    bool load(const char *midi, std::size_t size) override;
    void setTickCallback(synthmodule::TickCallback callback, void *data) override;
    void setPlays(int) override {}
    void setRate(double) override {}
    void seek(int) override {}
    bool play() override;
    void stop() override;
    bool done() override;

    // Under the synth's lock, from its rendering pass.
    void render(int len, int sampleRate, float *left, float *right);

private:
    StandInSynth &m_synth;
    std::vector<char> m_song;
    synthmodule::TickCallback m_callback = nullptr;
    void *m_callbackData = nullptr;
    bool m_playing = false;
    long long m_frames = 0;
};

class StandInSynth final : public synthmodule::Synth
{
public:
    explicit StandInSynth(int sampleRate) : m_sampleRate(sampleRate) { ++g_probe.synthsMade; }

    std::unique_ptr<synthmodule::Player> newPlayer() override { return std::make_unique<StandInPlayer>(*this); }
    void setGain(float) override { const std::lock_guard lock(mutex); }
    void process(int len, int, float *[], int nout, float *out[]) override
    {
        const std::lock_guard lock(mutex);
        if (player && nout > 0)
            player->render(len, m_sampleRate, out[0], nout > 1 ? out[1] : out[0]);
    }
    void allSoundsOff(int) override { const std::lock_guard lock(mutex); }
    void releaseNotes(int) override { const std::lock_guard lock(mutex); }

    std::mutex mutex; // as FluidSynth's: held by every call
    StandInPlayer *player = nullptr;

private:
    int m_sampleRate;
};

StandInPlayer::StandInPlayer(StandInSynth &synth) : m_synth(synth)
{
    const std::lock_guard lock(m_synth.mutex);
    m_synth.player = this;
}

StandInPlayer::~StandInPlayer()
{
    const std::lock_guard lock(m_synth.mutex);
    if (m_synth.player == this)
        m_synth.player = nullptr;
}

bool StandInPlayer::load(const char *midi, std::size_t size)
{
    const std::lock_guard lock(m_synth.mutex);
    m_song.assign(midi, midi + size);
    return true;
}

void StandInPlayer::setTickCallback(synthmodule::TickCallback callback, void *data)
{
    const std::lock_guard lock(m_synth.mutex);
    m_callback = callback;
    m_callbackData = data;
}

bool StandInPlayer::play()
{
    const std::lock_guard lock(m_synth.mutex);
    m_playing = true;
    return true;
}

void StandInPlayer::stop()
{
    const std::lock_guard lock(m_synth.mutex);
    m_playing = false;
}

bool StandInPlayer::done()
{
    const std::lock_guard lock(m_synth.mutex);
    return !m_playing;
}

void StandInPlayer::render(int len, int sampleRate, float *left, float *right)
{
    if (!m_playing)
        return;
    if (m_song.size() >= 4 && std::memcmp(m_song.data(), "hang", 4) == 0) {
        // Let go in the end all the same: a test that waits for the pass
        // then fails instead of hanging.
        const auto until = std::chrono::steady_clock::now() + 30s;
        ++g_probe.passesHeld;
        while (!g_probe.letGo.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
        --g_probe.passesHeld;
        m_playing = false;
        return;
    }
    for (int i = 0; i < len; ++i) {
        left[i] += standin::songLevel;
        if (right != left)
            right[i] += standin::songLevel;
    }
    m_frames += len;
    const int tick = int(m_frames * 1000 / sampleRate);
    if (m_callback)
        m_callback(m_callbackData, tick);
    if (tick >= standin::songTicks)
        m_playing = false;
}

// Renders as a sound card asks for sound, a short period at a time.
class StandInOutput final : public synthmodule::Output
{
public:
    StandInOutput(synthmodule::RenderCallback render, void *data) : m_render(render), m_data(data)
    {
        ++g_probe.outputsOpen;
        m_thread = std::thread([this] { run(); });
    }
    ~StandInOutput() override
    {
        m_stop.store(true);
        m_thread.join(); // as a real output, it waits for its pass
        --g_probe.outputsOpen;
    }

private:
    void run()
    {
        constexpr int period = 64;
        float left[period];
        float right[period];
        while (!m_stop.load()) {
            std::fill_n(left, period, 0.0f);
            std::fill_n(right, period, 0.0f);
            float *out[2] = {left, right};
            m_render(m_data, period, 0, nullptr, 2, out);
            float loudest = 0.0f;
            for (int i = 0; i < period; ++i)
                loudest = std::max({loudest, std::abs(left[i]), std::abs(right[i])});
            float before = g_probe.loudest.load();
            while (loudest > before && !g_probe.loudest.compare_exchange_weak(before, loudest)) {
            }
            std::this_thread::sleep_for(1ms);
        }
    }

    synthmodule::RenderCallback m_render;
    void *m_data;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class StandInModule final : public synthmodule::Module
{
public:
    std::unique_ptr<synthmodule::Synth> newSynth(const synthmodule::SynthConfig &config) override
    {
        return std::make_unique<StandInSynth>(config.sampleRate);
    }
    std::unique_ptr<synthmodule::Output> openOutput(const synthmodule::OutputConfig &,
                                                    synthmodule::RenderCallback render, void *data) override
    {
        return std::make_unique<StandInOutput>(render, data);
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) synthmodule::Module *kovs21_synth_module(int version)
{
    static StandInModule module;
    return version == synthmodule::interfaceVersion ? &module : nullptr;
}

extern "C" __attribute__((visibility("default"))) StandInProbe *kovs21_standin_probe()
{
    return &g_probe;
}
