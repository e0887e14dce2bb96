// The whole way of a song from the web into the synth, as the game takes it:
// the game's check, then the synth module (synthmodule.h) with the calls the
// sound engine makes, rendering offline. Whatever the bytes, nothing faults
// and nothing hangs (libFuzzer's -timeout, the replay's alarm).
#include "midifile.h"
#include "synthmodule.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int block = 64;
constexpr int channels = 16;

std::unique_ptr<synthmodule::Synth> g_synth;

int tickReached(void *data, int tick)
{
    *static_cast<int *>(data) = tick;
    return 0;
}

void render(int frames)
{
    float left[block];
    float right[block];
    float *out[2] = {left, right};
    float *effects[4] = {left, right, left, right};
    for (int done = 0; done < frames; done += block) {
        std::fill_n(left, block, 0.0f);
        std::fill_n(right, block, 0.0f);
        g_synth->process(block, 4, effects, 2, out);
    }
}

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
    const std::optional<MidiFile> file = MidiFile::read(bytes);
    if (!file)
        return 0;
    // As the sound engine starts a song (EngineCore::start), then plays a
    // moment of it, seeks as a start position would, and stops it.
    int tick = -1;
    {
        std::unique_ptr<synthmodule::Player> player = g_synth->newPlayer();
        if (!player)
            std::abort();
        player->setTickCallback(&tickReached, &tick);
        player->setPlays(1);
        const QByteArray &midi = file->playable();
        bool ok = player->load(midi.constData(), size_t(midi.size()));
        const int startTick = int(std::min<qint64>(file->tickAt(size % 7), file->lastTick()));
        if (ok && startTick > 0)
            player->seek(startTick);
        g_synth->setGain(0.2f);
        ok = ok && player->play();
        if (ok) {
            // The player reads the song at its first rendering; a moment
            // of it is enough to start its first notes and program changes.
            for (int i = 0; i < 4 && !player->done(); ++i)
                render(1024);
            player->seek(int(file->lastTick() / 2));
            render(1024);
        }
        player->stop();
        for (int channel = 0; channel < channels; ++channel)
            g_synth->allSoundsOff(channel);
        render(block);
    }
    for (int channel = 0; channel < channels; ++channel)
        g_synth->releaseNotes(channel);
    render(block);
    return 0;
}
