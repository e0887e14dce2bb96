#pragma once

// The synth and the sound output as the sound library's module gives them.
// The module alone links FluidSynth and the sound libraries under it; the
// engine loads it on its own thread at the first song or beep, so the game
// starts, and runs its table, without any of them. Plain C++ on both sides of
// the line: the module needs nothing of Qt.

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace synthmodule {

// Raised whenever the classes below change, so that a module left over from
// another build is refused instead of called wrongly.
constexpr int interfaceVersion = 2;

// The name the module's one exported function goes by.
constexpr const char *entryPoint = "kovs21_synth_module";

// Renders the next `len` frames into zeroed buffers, on the output's own thread.
using RenderCallback = int (*)(void *data, int len, int nfx, float *fx[], int nout, float *out[]);

struct SynthConfig
{
    int sampleRate = 44100;
    float gain = 0.2f;
    // The most notes that sound at once; a note past it takes the place of
    // the quietest. Voices are what a synth's pass costs: this is its cap.
    int polyphony = 128;
    std::string soundFont;
};

// A General MIDI synth with its soundfont loaded. The game hands it only the
// calls below, with values the song's reader has already bounded (the synth
// never reads a song's file): each is a short step of the synth's own, so a
// pass of process() is bounded by the polyphony. Its functions may be called
// from any one thread at a time (the engine serialises them).
class Synth
{
public:
    virtual ~Synth() = default;
    virtual void noteOn(int channel, int key, int velocity) = 0;
    virtual void noteOff(int channel, int key) = 0;
    virtual void keyPressure(int channel, int key, int value) = 0;
    virtual void controlChange(int channel, int control, int value) = 0;
    virtual void programChange(int channel, int program) = 0;
    virtual void channelPressure(int channel, int value) = 0;
    virtual void pitchBend(int channel, int value) = 0; // 0..16383, 8192 the centre
    // Every channel back to the General MIDI state, every note silenced.
    virtual void systemReset() = 0;
    virtual void setGain(float gain) = 0;
    // As fluid_synth_process(): adds the next frames to the buffers.
    virtual void process(int len, int nfx, float *fx[], int nout, float *out[]) = 0;
    // Silences a channel at once.
    virtual void allSoundsOff(int channel) = 0;
    // Lifts a channel's pedals and releases its notes, which then ring out.
    virtual void releaseNotes(int channel) = 0;
    // The notes sounding now, ringing tails included.
    virtual int activeVoices() = 0;
};

struct OutputConfig
{
    std::vector<std::string> drivers; // tried in order
    std::vector<std::pair<std::string, std::string>> settings;
    // Frames rendered at a time, and how many of them the sound server may
    // hold: together the delay before a beep is heard.
    int periodSize = 2048;
    int periods = 2;
    int sampleRate = 44100;
};

// An open sound output; deleting it closes it and waits for its thread,
// which may wait for the sound server.
class Output
{
public:
    virtual ~Output() = default;
    // The sound server went away under it (it was killed or restarted): the
    // output renders no more, and a new one is needed.
    virtual bool dead() const = 0;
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
