// Seeks the songs that cost the synth most: the game's reader, then the
// schedule fed to a real FluidSynth synth (schedulesynth.h) for its first
// second and a half. The CPU time of the render and the voices that sound
// become coverage (a rung for each step up), so that libFuzzer keeps the
// input that reaches a new rung and mutates it further; with
// -use_value_profile it also follows the comparisons inside the reader.
// An accepted song that costs more than a quarter of one core, measured
// three times, ends the run with the input kept.
//
//   KOV_SONGCOST_SHOW=1 replay_songcost FILES   prints each input's cost
#include "schedulebounds.h"
#include "schedulesynth.h"
#include "songschedule.h"

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double quarterOfACore = 0.25;
constexpr qint64 frames = schedulesynth::sampleRate * 3 / 2;

fluid_synth_t *g_synth = nullptr;
bool g_show = false;
volatile int g_rung = 0;

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Cost
{
    double cpu = 0;  // seconds of CPU a second of sound
    int voices = 0;  // the most at once
};

Cost measure(const SongSchedule &song)
{
    Cost cost;
    const double before = threadSeconds();
    schedulesynth::play(g_synth, song, 0, frames,
                        [&] { cost.voices = std::max(cost.voices, fluid_synth_get_active_voice_count(g_synth)); });
    cost.cpu = (threadSeconds() - before) / (double(frames) / schedulesynth::sampleRate);
    schedulesynth::quiet(g_synth);
    return cost;
}

// Each rung a branch of its own, so that reaching it is new coverage.
#define KOV_RUNG(value, n) \
    if ((value) >= (n))    \
        g_rung = (n);
#define KOV_RUNGS_8(value, base, step)                                                             \
    KOV_RUNG(value, (base)) KOV_RUNG(value, (base) + (step)) KOV_RUNG(value, (base) + 2 * (step)) \
    KOV_RUNG(value, (base) + 3 * (step)) KOV_RUNG(value, (base) + 4 * (step))                     \
    KOV_RUNG(value, (base) + 5 * (step)) KOV_RUNG(value, (base) + 6 * (step))                     \
    KOV_RUNG(value, (base) + 7 * (step))

void climb(const Cost &cost)
{
    // Permille of a core, finer near the bound; voices eight at a time.
    const int permille = int(cost.cpu * 1000);
    KOV_RUNGS_8(permille, 1, 1)
    KOV_RUNGS_8(permille, 10, 5)
    KOV_RUNGS_8(permille, 50, 10)
    KOV_RUNGS_8(permille, 130, 10)
    KOV_RUNGS_8(permille, 210, 10)
    KOV_RUNGS_8(permille, 290, 50)
    const int voices = cost.voices;
    KOV_RUNGS_8(voices, 1, 8)
    KOV_RUNGS_8(voices, 65, 8)
    KOV_RUNGS_8(voices, 129, 8)
    KOV_RUNGS_8(voices, 193, 8)
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_synth = schedulesynth::newSynth(KOV_SOUNDFONT);
    g_show = std::getenv("KOV_SONGCOST_SHOW") != nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<SongSchedule> song = SongSchedule::read(bytes);
    if (!song)
        return 0;
    if (const char *fault = scheduleFault(*song)) {
        std::fprintf(stderr, "fuzz_songcost: %s\n", fault);
        std::abort();
    }
    Cost cost = measure(*song);
    // A busy machine can stretch one measure; a song that costs too much
    // does so every time.
    for (int again = 0; again < 2 && cost.cpu > quarterOfACore; ++again)
        cost.cpu = std::min(cost.cpu, measure(*song).cpu);
    if (g_show)
        std::printf("songcost: %.1f %% of a core, %d voices\n", cost.cpu * 100, cost.voices);
    climb(cost);
    if (cost.cpu > quarterOfACore) {
        std::fprintf(stderr, "fuzz_songcost: a song costs %.1f %% of a core (%d voices)\n", cost.cpu * 100,
                     cost.voices);
        std::abort();
    }
    return 0;
}
