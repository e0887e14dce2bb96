// The stand-in synth module of standinsynth.h.
#include "standinsynth.h"
#include "synthmodule.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>
#include <utility>

using namespace std::chrono_literals;

namespace {

// One probe shared by every synth and output this module makes; tests reach it through
// kovs21_standin_probe.
StandInProbe g_probe;

// Keeps the held notes as (channel, key) pairs and sounds only while at least one is held.
class StandInSynth final : public synthmodule::Synth
{
public:
    StandInSynth() { ++g_probe.synthsMade; }

    void noteOn(int channel, int key, int velocity) override
    {
        ++g_probe.notesOn;
        // A note-on of velocity 0 releases the key instead; notesOn still counts it as a call.
        if (velocity > 0)
            m_held.insert({channel, key});
        else
            m_held.erase({channel, key});
    }
    void noteOff(int channel, int key) override { m_held.erase({channel, key}); }
    void keyPressure(int, int, int) override {}
    void controlChange(int, int, int) override {}
    void programChange(int, int) override {}
    void channelPressure(int, int) override {}
    void pitchBend(int, int) override {}
    void systemReset() override { m_held.clear(); }
    void setGain(float) override {}
    // Adds rather than writes, so the caller must zero the buffers first, as run() does; a second
    // channel is filled only when nout exceeds 1.
    void process(int len, int, float *[], int nout, float *out[]) override
    {
        if (m_held.empty() || nout < 1)
            return;
        for (int i = 0; i < len; ++i) {
            out[0][i] += standin::songLevel;
            if (nout > 1)
                out[1][i] += standin::songLevel;
        }
    }
    void allSoundsOff(int channel) override { releaseNotes(channel); }
    void releaseNotes(int channel) override
    {
        // Drops every held note of that channel, whatever its key; allSoundsOff does the same.
        std::erase_if(m_held, [channel](const std::pair<int, int> &note) { return note.first == channel; });
    }
    int activeVoices() override { return int(m_held.size()); }

private:
    std::set<std::pair<int, int>> m_held; // channel, key
};

// Renders as a sound card asks for sound, a short period at a time, until the
// sound server goes away.
class StandInOutput final : public synthmodule::Output
{
public:
    // m_render and m_data are set in the initializer list, before the thread that calls them
    // starts.
    StandInOutput(synthmodule::RenderCallback render, void *data) : m_render(render), m_data(data)
    {
        ++g_probe.outputsOpen;
        ++g_probe.outputsOpened;
        m_thread = std::thread([this] { run(); });
    }
    // The stop flag and join come first, so the render callback never runs after the output is
    // gone.
    ~StandInOutput() override
    {
        m_stop.store(true);
        m_thread.join();
        --g_probe.outputsOpen;
    }
    bool dead() const override { return m_dead.load(); }

private:
    // Renders 64 frames about every millisecond, raising the probe's loudest sample, until stopped
    // or until serverDown marks the output dead.
    void run()
    {
        constexpr int period = 64;
        float left[period];
        float right[period];
        while (!m_stop.load()) {
            if (g_probe.serverDown.load()) {
                m_dead.store(true);
                return;
            }
            std::fill_n(left, period, 0.0f);
            std::fill_n(right, period, 0.0f);
            float *out[2] = {left, right};
            m_render(m_data, period, 0, nullptr, 2, out);
            float loudest = 0.0f;
            for (int i = 0; i < period; ++i)
                loudest = std::max({loudest, std::abs(left[i]), std::abs(right[i])});
            float before = g_probe.loudest.load();
            // compare_exchange_weak reloads before on failure, so the loop ends once loudest is no
            // louder or has been stored.
            while (loudest > before && !g_probe.loudest.compare_exchange_weak(before, loudest)) {
            }
            std::this_thread::sleep_for(1ms);
        }
    }

    synthmodule::RenderCallback m_render;
    void *m_data;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_dead{false};
    std::thread m_thread;
};

class StandInModule final : public synthmodule::Module
{
public:
    std::unique_ptr<synthmodule::Synth> newSynth(const synthmodule::SynthConfig &) override
    {
        return std::make_unique<StandInSynth>();
    }
    std::unique_ptr<synthmodule::Output> openOutput(const synthmodule::OutputConfig &,
                                                    synthmodule::RenderCallback render, void *data) override
    {
        // Counts itself in opensHeld while it waits, so a test can tell an open is blocked.
        if (g_probe.holdOpens.load()) {
            // Let go in the end all the same: a test that waits for the open
            // then fails instead of hanging.
            const auto until = std::chrono::steady_clock::now() + 30s;
            ++g_probe.opensHeld;
            while (g_probe.holdOpens.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(1ms);
            --g_probe.opensHeld;
        }
        // Checked after any hold, so a server taken down during the wait still yields no output.
        if (g_probe.serverDown.load())
            return nullptr;
        return std::make_unique<StandInOutput>(render, data);
    }
};

} // namespace

// The single module is returned only when the caller asks for synthmodule::interfaceVersion; any
// other version gets nullptr.
extern "C" __attribute__((visibility("default"))) synthmodule::Module *kovs21_synth_module(int version)
{
    static StandInModule module;
    return version == synthmodule::interfaceVersion ? &module : nullptr;
}

extern "C" __attribute__((visibility("default"))) StandInProbe *kovs21_standin_probe()
{
    return &g_probe;
}
