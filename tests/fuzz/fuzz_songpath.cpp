// The whole way of a song from the web into the synth, as the game takes it:
// the game's reader into a schedule, then the engine's mix handing its calls
// to the synth module (synthmodule.h), rendering offline. Whatever the bytes, nothing faults
// and nothing hangs (libFuzzer's -timeout, the replay's alarm).
#include "schedulebounds.h"
#include "songmix.h"
#include "songschedule.h"
#include "synthmodule.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int block = 1024;

std::unique_ptr<synthmodule::Synth> g_synth;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    void *library = dlopen(KOV_SYNTH_MODULE, RTLD_NOW | RTLD_LOCAL);
    auto entry = library ? reinterpret_cast<synthmodule::EntryFunction>(dlsym(library, synthmodule::entryPoint))
                         : nullptr;
    synthmodule::Module *module = entry ? entry(synthmodule::interfaceVersion) : nullptr;
    synthmodule::SynthConfig config;
    config.soundFont = KOV_SOUNDFONT;
    g_synth = module ? module->newSynth(config) : nullptr;
    if (!g_synth) {
        std::fprintf(stderr, "fuzz_songpath: no synth from %s with %s\n", KOV_SYNTH_MODULE, KOV_SOUNDFONT);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    std::optional<SongSchedule> schedule = SongSchedule::read(bytes);
    if (!schedule)
        return 0;
    if (const char *fault = scheduleFault(*schedule)) {
        std::fprintf(stderr, "fuzz_songpath: %s\n", fault);
        std::abort();
    }
    // As the engine starts a song (EngineCore::start), plays a moment of it
    // and stops it: a moment is enough for its first notes and programs.
    SongMix mix(44100);
    mix.setSynth(g_synth.get());
    mix.startSong(std::make_shared<const SongSchedule>(std::move(*schedule)), 0.2f, int(size % 201) - 100);
    float left[block];
    float right[block];
    float *out[2] = {left, right};
    for (int i = 0; i < 6; ++i) {
        std::fill_n(left, block, 0.0f);
        std::fill_n(right, block, 0.0f);
        mix.process(block, 0, nullptr, 2, out);
    }
    mix.stopSong();
    mix.process(block, 0, nullptr, 2, out);
    mix.setSynth(nullptr);
    return 0;
}
