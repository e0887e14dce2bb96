#pragma once

#include <atomic>

// A synth module of the tests' own (standinsynth.cpp), loaded by the engine
// as it loads the real one: its output renders on a thread of its own, as a
// sound card's does, and a song whose bytes begin with "hang" holds the
// synth in its first rendering pass, as a song that puts the real synth's
// player in a loop does, until the test lets it go. While a pass holds the
// synth, every other call into it waits, as FluidSynth's lock makes them.
// Its other songs sound a quiet tone and end after songTicks.
struct StandInProbe
{
    std::atomic<bool> letGo{false};     // every held pass ends, and no new one holds
    std::atomic<int> passesHeld{0};     // passes inside a hanging song now
    std::atomic<int> outputsOpen{0};
    std::atomic<int> synthsMade{0};
    std::atomic<float> loudest{0.0f};   // the loudest sample rendered since the test set it to 0
};

namespace standin {
constexpr const char *probeEntry = "kovs21_standin_probe";
using ProbeFunction = StandInProbe *(*)();
constexpr int songTicks = 200;    // a tick a millisecond of rendered sound
constexpr float songLevel = 0.01f; // far below the beep
} // namespace standin
