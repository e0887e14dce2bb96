#pragma once

#include "songmix.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <utility>

namespace synthmodule {
class Module;
class Output;
class Synth;
} // namespace synthmodule

// Marks the steps of the engine's thread that wait on something outside the
// game (the disk as a soundfont loads, the sound server as an output opens or
// closes), so that the engine, as it goes, waits for none of them.
class OutsideWaits
{
public:
    virtual void enter() = 0;
    virtual void leave() = 0;

protected:
    ~OutsideWaits() = default;
};

struct SynthSessionConfig
{
    QString soundFont;
    QStringList drivers; // empty: no device, rendered by render()
    QList<std::pair<QByteArray, QByteArray>> outputSettings;
    int periodSize = 2048;
    int periods = 2;
    int sampleRate = 44100;
};

// A synth session: the synth with its soundfont, the song on it (through the
// mix) and the output that renders it. Owned by the engine's thread; the
// output's thread renders through the mix alone. The synth and the output are
// made and put away only here, on the engine's thread, and the synth only
// while no output renders from it.
class SynthSession
{
public:
    SynthSession(const SynthSessionConfig &config, OutsideWaits &waits);
    ~SynthSession();

    bool offline() const { return m_config.drivers.isEmpty(); }
    bool hasSynth() const { return m_synth != nullptr; }
    bool outputOpen() const { return m_output != nullptr; }
    // The sound server went away under the open output.
    bool outputDead() const;

    // Loads the synth and its soundfont from the module, unless there is one.
    bool ensureSynth(synthmodule::Module &module);
    // Opens an output on the session's mix, unless one is open.
    bool openOutput(synthmodule::Module &module);
    void closeOutput();
    // Puts the synth away; only with no output open.
    void releaseSynth();

    // The song plays from its start on the synth at the gain.
    void startSong(std::shared_ptr<const SongSchedule> schedule, float gain, int balance);
    void stopSong() { m_mix.stopSong(); }
    SongProgress progress() { return m_mix.progress(); }
    void beep() { m_mix.beep(); }

    // Without an output: the next frames as interleaved stereo.
    QVector<float> render(int frames);

private:
    const SynthSessionConfig m_config;
    OutsideWaits &m_waits;
    SongMix m_mix;
    std::unique_ptr<synthmodule::Synth> m_synth;
    std::unique_ptr<synthmodule::Output> m_output;
};
