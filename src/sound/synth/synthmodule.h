#pragma once

// The synth and the sound output as the sound library's module gives them.
// The module alone links FluidSynth and the sound libraries under it; the
// engine loads it on its own thread at the first song or beep, so the game
// starts, and runs its table, without any of them. Plain C++ on both sides of
// the line: the module needs nothing of Qt.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace synthmodule {

// Raised whenever the classes below change, so that a module left over from
// another build is refused instead of called wrongly.
constexpr int interfaceVersion = 1;

// The name the module's one exported function goes by.
constexpr const char *entryPoint = "kovs21_synth_module";

// Renders the next `len` frames into zeroed buffers, on the output's own thread.
using RenderCallback = int (*)(void *data, int len, int nfx, float *fx[], int nout, float *out[]);
// The player's position, in ticks, as it passes on the rendering thread.
using TickCallback = int (*)(void *data, int tick);

// One song on the synth it was made from, which must outlive it.
class Player
{
public:
    virtual ~Player() = default;
    virtual bool load(const char *midi, std::size_t size) = 0;
    virtual void setTickCallback(TickCallback callback, void *data) = 0;
    virtual void setPlays(int plays) = 0;
    virtual void setRate(double rate) = 0;
    virtual void seek(int tick) = 0;
    virtual bool play() = 0;
    virtual void stop() = 0;
    virtual bool done() = 0;
};

struct SynthConfig
{
    int sampleRate = 44100;
    float gain = 0.2f;
    std::string soundFont;
};

// A General MIDI synth with its soundfont loaded.
class Synth
{
public:
    virtual ~Synth() = default;
    virtual std::unique_ptr<Player> newPlayer() = 0;
    virtual void setGain(float gain) = 0;
    // As fluid_synth_process(): adds the next frames to the buffers.
    virtual void process(int len, int nfx, float *fx[], int nout, float *out[]) = 0;
    // Silences a channel at once.
    virtual void allSoundsOff(int channel) = 0;
    // Lifts a channel's pedals and releases its notes, which then ring out.
    virtual void releaseNotes(int channel) = 0;
};

struct OutputConfig
{
    std::vector<std::string> drivers; // tried in order
    std::vector<std::pair<std::string, std::string>> settings;
    int periodSize = 1024;
    int sampleRate = 44100;
};

// An open sound output; deleting it closes it and waits for its thread.
class Output
{
public:
    virtual ~Output() = default;
};

class Module
{
public:
    virtual ~Module() = default;
    // Null when the synth or its soundfont cannot be had.
    virtual std::unique_ptr<Synth> newSynth(const SynthConfig &config) = 0;
    // Null when none of the drivers opens.
    virtual std::unique_ptr<Output> openOutput(const OutputConfig &config, RenderCallback render, void *data) = 0;
};

// The module's entry point: its one Module, or null for another interface
// version. The module keeps it until it is unloaded.
using EntryFunction = Module *(*)(int version);

} // namespace synthmodule
