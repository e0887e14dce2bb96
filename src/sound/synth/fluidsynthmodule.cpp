// The sound library's module: the synth through FluidSynth's own calls (its
// file player is never used), and the sound output to the sound server or
// through FluidSynth's drivers. Loaded at run time by the song engine (see
// synthmodule.h).
#include "synthmodule.h"

#include <fluidsynth.h>
#ifdef KOV_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include <pulse/simple.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

namespace {

void quietFluid(int, const char *, void *) {}

#ifdef KOV_HAVE_ALSA
void quietAlsa(const char *, int, const char *, int, const char *, ...) {}
#endif

// The game has no log: the synth and the sound library keep their messages
// (a missing sound card, a refused sound server) to themselves.
void silenceLibraries()
{
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
        fluid_set_log_function(level, quietFluid, nullptr);
#ifdef KOV_HAVE_ALSA
    snd_lib_error_set_handler(quietAlsa);
#endif
}

#ifndef KOV_PINNED_LIBRARY
#define KOV_PINNED_LIBRARY "libinstpatch-"
#endif

// Keeps every library loaded now whose file name begins with the prefix (the
// soundfont library's name without its version, which other systems number
// otherwise) for the life of the process. False when there is none or one
// cannot be kept.
bool pinLoaded(const char *prefix)
{
    struct Search
    {
        const char *prefix;
        std::vector<std::string> files;
    } search{prefix, {}};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *search = static_cast<Search *>(data);
            const char *slash = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
            const char *name = slash ? slash + 1 : info->dlpi_name;
            if (name && std::strncmp(name, search->prefix, std::strlen(search->prefix)) == 0)
                search->files.emplace_back(info->dlpi_name);
            return 0;
        },
        &search);
    bool pinned = !search.files.empty();
    for (const std::string &file : search.files)
        pinned = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr && pinned;
    return pinned;
}

// Keeps this module for the life of the process, whoever unloads it.
bool pinSelf()
{
    Dl_info self{};
    return dladdr(reinterpret_cast<void *>(&pinSelf), &self) != 0 && self.dli_fname
           && dlopen(self.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

struct SettingsDeleter
{
    void operator()(fluid_settings_t *settings) const { delete_fluid_settings(settings); }
};
using Settings = std::unique_ptr<fluid_settings_t, SettingsDeleter>;

class FluidSynth final : public synthmodule::Synth
{
public:
    FluidSynth(Settings settings, fluid_synth_t *synth) : m_settings(std::move(settings)), m_synth(synth) {}
    ~FluidSynth() override { delete_fluid_synth(m_synth); }

    void noteOn(int channel, int key, int velocity) override { fluid_synth_noteon(m_synth, channel, key, velocity); }
    void noteOff(int channel, int key) override { fluid_synth_noteoff(m_synth, channel, key); }
    void keyPressure(int channel, int key, int value) override
    {
        fluid_synth_key_pressure(m_synth, channel, key, value);
    }
    void controlChange(int channel, int control, int value) override { fluid_synth_cc(m_synth, channel, control, value); }
    void programChange(int channel, int program) override { fluid_synth_program_change(m_synth, channel, program); }
    void channelPressure(int channel, int value) override { fluid_synth_channel_pressure(m_synth, channel, value); }
    void pitchBend(int channel, int value) override { fluid_synth_pitch_bend(m_synth, channel, value); }
    void systemReset() override { fluid_synth_system_reset(m_synth); }
    void setGain(float gain) override { fluid_synth_set_gain(m_synth, gain); }
    void process(int len, int nfx, float *fx[], int nout, float *out[]) override
    {
        fluid_synth_process(m_synth, len, nfx, fx, nout, out);
    }
    void allSoundsOff(int channel) override { fluid_synth_all_sounds_off(m_synth, channel); }
    void releaseNotes(int channel) override
    {
        fluid_synth_cc(m_synth, channel, 64, 0); // sustain pedal
        fluid_synth_cc(m_synth, channel, 66, 0); // sostenuto pedal
        fluid_synth_all_notes_off(m_synth, channel);
    }
    int activeVoices() override { return fluid_synth_get_active_voice_count(m_synth); }

private:
    Settings m_settings;
    fluid_synth_t *m_synth;
};

// One of FluidSynth's own drivers (the sound card through ALSA).
class FluidOutput final : public synthmodule::Output
{
public:
    FluidOutput(Settings settings, fluid_audio_driver_t *driver) : m_settings(std::move(settings)), m_driver(driver) {}
    ~FluidOutput() override { delete_fluid_audio_driver(m_driver); } // waits for its rendering thread
    bool dead() const override { return false; } // a sound card does not go away

private:
    Settings m_settings;
    fluid_audio_driver_t *m_driver;
};

// The sound server through its simple client library, on a thread of the
// module's own: unlike the synth's own driver, it says when the server went
// away, and it hands the server a few large pieces instead of many small ones.
class PulseOutput final : public synthmodule::Output
{
public:
    static std::unique_ptr<PulseOutput> open(const synthmodule::OutputConfig &config,
                                             synthmodule::RenderCallback render, void *data)
    {
        std::string server;
        for (const auto &[name, value] : config.settings)
            if (name == "audio.pulseaudio.server" && value != "default")
                server = value;
        const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, uint32_t(config.sampleRate), 2};
        const uint32_t period = uint32_t(config.periodSize) * 2 * sizeof(float);
        pa_buffer_attr buffer{};
        buffer.maxlength = uint32_t(-1);
        buffer.tlength = period * uint32_t(std::max(config.periods, 1));
        buffer.prebuf = uint32_t(-1);
        buffer.minreq = period;
        buffer.fragsize = uint32_t(-1);
        int error = 0;
        // The name and role the mixer shows come from the environment (Sound::nameForTheMixer()).
        pa_simple *stream = pa_simple_new(server.empty() ? nullptr : server.c_str(), "KOV's 21!", PA_STREAM_PLAYBACK,
                                          nullptr, "songs and beeps", &format, nullptr, &buffer, &error);
        if (!stream)
            return nullptr;
        return std::unique_ptr<PulseOutput>(new PulseOutput(stream, config.periodSize, render, data));
    }

    ~PulseOutput() override
    {
        m_stop.store(true);
        m_thread.join(); // at most one piece, unless the server hangs
        pa_simple_free(m_stream);
    }

    bool dead() const override { return m_dead.load(); }

private:
    PulseOutput(pa_simple *stream, int period, synthmodule::RenderCallback render, void *data)
        : m_stream(stream), m_period(period), m_render(render), m_data(data)
    {
        m_thread = std::thread([this] { run(); });
    }

    void run()
    {
        const auto frameCount = size_t(m_period);
        std::vector<float> left(frameCount), right(frameCount), frames(2 * frameCount);
        while (!m_stop.load()) {
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            float *out[2] = {left.data(), right.data()};
            m_render(m_data, m_period, 0, nullptr, 2, out);
            for (size_t i = 0; i < left.size(); ++i) {
                frames[2 * i] = left[i];
                frames[2 * i + 1] = right[i];
            }
            int error = 0;
            if (pa_simple_write(m_stream, frames.data(), frames.size() * sizeof(float), &error) < 0) {
                m_dead.store(true);
                return;
            }
        }
    }

    pa_simple *m_stream;
    const int m_period;
    const synthmodule::RenderCallback m_render;
    void *const m_data;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_dead{false};
    std::thread m_thread;
};

class FluidModule final : public synthmodule::Module
{
public:
    std::unique_ptr<synthmodule::Synth> newSynth(const synthmodule::SynthConfig &config) override
    {
        Settings settings(new_fluid_settings());
        if (!settings)
            return nullptr;
        fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
        // Only the instruments a song uses are read from the soundfont.
        fluid_settings_setint(settings.get(), "synth.dynamic-sample-loading", 1);
        fluid_settings_setint(settings.get(), "synth.polyphony", config.polyphony);
        fluid_settings_setnum(settings.get(), "synth.sample-rate", config.sampleRate);
        fluid_settings_setnum(settings.get(), "synth.gain", config.gain);
        // The game's own calls are the only ones: no MIDI input, no shell, no
        // server, and only the General MIDI channels a song file has.
        fluid_settings_setint(settings.get(), "synth.midi-channels", 16);
        fluid_synth_t *synth = new_fluid_synth(settings.get());
        if (!synth)
            return nullptr;
        auto result = std::make_unique<FluidSynth>(std::move(settings), synth);
        if (fluid_synth_sfload(synth, config.soundFont.c_str(), 1) == FLUID_FAILED)
            return nullptr;
        return result;
    }

    std::unique_ptr<synthmodule::Output> openOutput(const synthmodule::OutputConfig &config,
                                                    synthmodule::RenderCallback render, void *data) override
    {
        for (const std::string &driver : config.drivers) {
            if (driver == "pulseaudio") {
                if (auto output = PulseOutput::open(config, render, data))
                    return output;
                continue;
            }
            Settings settings(new_fluid_settings());
            if (!settings)
                return nullptr;
            fluid_settings_setnum(settings.get(), "synth.sample-rate", config.sampleRate);
            fluid_settings_setint(settings.get(), "audio.period-size", config.periodSize);
            fluid_settings_setint(settings.get(), "audio.periods", std::max(config.periods, 2));
            for (const auto &[name, value] : config.settings)
                fluid_settings_setstr(settings.get(), name.c_str(), value.c_str());
            if (fluid_settings_setstr(settings.get(), "audio.driver", driver.c_str()) != FLUID_OK)
                continue;
            if (fluid_audio_driver_t *output = new_fluid_audio_driver2(settings.get(), render, data))
                return std::make_unique<FluidOutput>(std::move(settings), output);
        }
        return nullptr;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) synthmodule::Module *kovs21_synth_module(int version)
{
    if (version != synthmodule::interfaceVersion)
        return nullptr;
    static FluidModule module;
    static const bool ready = [] {
        silenceLibraries();
        // The soundfont library registers GLib types, which GLib keeps for
        // the life of the process: it must stay when the engine unloads this
        // module, or the next synth would find them dangling. Should it not
        // stay, this module never goes either.
        return pinLoaded(KOV_PINNED_LIBRARY) || pinSelf();
    }();
    return ready ? &module : nullptr;
}