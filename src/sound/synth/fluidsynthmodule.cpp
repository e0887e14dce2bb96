// The sound library's module: the synth and the sound output through
// FluidSynth. Loaded at run time by the song engine (see synthmodule.h).
#include "synthmodule.h"

#include <fluidsynth.h>
#ifdef KOV_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include <dlfcn.h>
#include <link.h>

#include <cstring>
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

class FluidPlayer final : public synthmodule::Player
{
public:
    explicit FluidPlayer(fluid_player_t *player) : m_player(player) {}
    ~FluidPlayer() override { delete_fluid_player(m_player); }

    bool load(const char *midi, std::size_t size) override
    {
        return fluid_player_add_mem(m_player, midi, size) == FLUID_OK;
    }
    void setTickCallback(synthmodule::TickCallback callback, void *data) override
    {
        fluid_player_set_tick_callback(m_player, callback, data);
    }
    void setPlays(int plays) override { fluid_player_set_loop(m_player, plays); }
    void setRate(double rate) override { fluid_player_set_tempo(m_player, FLUID_PLAYER_TEMPO_INTERNAL, rate); }
    void seek(int tick) override { fluid_player_seek(m_player, tick); }
    bool play() override { return fluid_player_play(m_player) == FLUID_OK; }
    void stop() override { fluid_player_stop(m_player); }
    bool done() override { return fluid_player_get_status(m_player) == FLUID_PLAYER_DONE; }

private:
    fluid_player_t *m_player;
};

class FluidSynth final : public synthmodule::Synth
{
public:
    FluidSynth(Settings settings, fluid_synth_t *synth) : m_settings(std::move(settings)), m_synth(synth) {}
    ~FluidSynth() override { delete_fluid_synth(m_synth); }

    std::unique_ptr<synthmodule::Player> newPlayer() override
    {
        fluid_player_t *player = new_fluid_player(m_synth);
        return player ? std::make_unique<FluidPlayer>(player) : nullptr;
    }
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

private:
    Settings m_settings;
    fluid_synth_t *m_synth;
};

class FluidOutput final : public synthmodule::Output
{
public:
    FluidOutput(Settings settings, fluid_audio_driver_t *driver) : m_settings(std::move(settings)), m_driver(driver) {}
    ~FluidOutput() override { delete_fluid_audio_driver(m_driver); } // waits for its rendering thread

private:
    Settings m_settings;
    fluid_audio_driver_t *m_driver;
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
        // The voices take most of an empty synth's memory; the songs never
        // sound more than a few dozen notes at once.
        fluid_settings_setint(settings.get(), "synth.polyphony", 64);
        fluid_settings_setnum(settings.get(), "synth.sample-rate", config.sampleRate);
        fluid_settings_setnum(settings.get(), "synth.gain", config.gain);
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
        Settings settings(new_fluid_settings());
        if (!settings)
            return nullptr;
        fluid_settings_setnum(settings.get(), "synth.sample-rate", config.sampleRate);
        fluid_settings_setint(settings.get(), "audio.period-size", config.periodSize);
        fluid_settings_setint(settings.get(), "audio.periods", 2);
        for (const auto &[name, value] : config.settings)
            fluid_settings_setstr(settings.get(), name.c_str(), value.c_str());
        for (const std::string &driver : config.drivers) {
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