#pragma once

#include <atomic>

// A synth module of the tests' own (standinsynth.cpp), loaded by the engine
// as it loads the real one. Its synth sounds a quiet level while any note is
// held. Its output renders on a thread of its own, as a sound card's does,
// and stands in for a sound server the test controls: one that keeps an
// output opening until the test lets it go, one that is down (no output
// opens), and one that goes away under the outputs open now.
struct StandInProbe
{
    std::atomic<bool> holdOpens{false};  // an output opening waits until this is false again
    std::atomic<int> opensHeld{0};       // outputs waiting to open now
    std::atomic<bool> serverDown{false}; // no output opens
    std::atomic<int> outputsOpen{0};
    std::atomic<int> outputsOpened{0};   // in all
    std::atomic<int> synthsMade{0};
    std::atomic<int> notesOn{0};         // note-on calls in all
    std::atomic<float> loudest{0.0f};    // the loudest sample rendered since the test set it to 0
};

namespace standin {
constexpr const char *probeEntry = "kovs21_standin_probe";
using ProbeFunction = StandInProbe *(*)();
constexpr float songLevel = 0.01f; // far below the beep
} // namespace standin
