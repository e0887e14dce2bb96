// The whole way of a song from the web into the synth, as the game takes it:
// the game's reader, then its schedule fed to a real FluidSynth synth call by
// call, rendering offline from the start and from a start part-way. Whatever
// the bytes, nothing faults and nothing hangs (libFuzzer's -timeout, the
// replay's alarm).
#include "schedulebounds.h"
#include "schedulesynth.h"
#include "songschedule.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

fluid_synth_t *g_synth = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_synth = schedulesynth::newSynth(KOV_SOUNDFONT);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<SongSchedule> song = SongSchedule::read(bytes);
    if (!song)
        return 0;
    if (const char *fault = scheduleFault(*song)) {
        std::fprintf(stderr, "fuzz_songpath: %s\n", fault);
        std::abort();
    }
    // A moment from the start, then a moment from halfway, as a start part-way.
    schedulesynth::play(g_synth, *song, 0, 4096, [] {});
    schedulesynth::play(g_synth, *song, song->microsAt(double(song->lengthMicros()) / 2e6), 2048, [] {});
    schedulesynth::quiet(g_synth);
    return 0;
}
