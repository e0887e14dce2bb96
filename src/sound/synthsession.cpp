#include "synthsession.h"

#include "songengine.h"
#include "synthmodule.h"

#include <QFile>

#include <algorithm>

namespace {

// The waits outside the game, each between its enter and its leave.
class OutsideWait
{
public:
    explicit OutsideWait(OutsideWaits &waits) : m_waits(waits) { m_waits.enter(); }
    ~OutsideWait() { m_waits.leave(); }

private:
    OutsideWaits &m_waits;
};

} // namespace

SynthSession::SynthSession(const SynthSessionConfig &config, OutsideWaits &waits)
    : m_config(config), m_waits(waits), m_mix(config.sampleRate)
{
}

SynthSession::~SynthSession()
{
    closeOutput();
    releaseSynth();
}

bool SynthSession::outputDead() const
{
    return m_output && m_output->dead();
}

bool SynthSession::ensureSynth(synthmodule::Module &module)
{
    if (m_synth)
        return true;
    Q_ASSERT(!m_output);
    synthmodule::SynthConfig config;
    config.sampleRate = m_config.sampleRate;
    config.gain = SongEngine::gainFor(50, false);
    // KOV's Song sounds 96 notes at its peak.
    config.polyphony = SongEngine::polyphony;
    const QString path = m_config.soundFont.isEmpty() ? QStringLiteral(KOV_SOUNDFONT) : m_config.soundFont;
    config.soundFont = QFile::encodeName(path).toStdString();
    {
        // Without a soundfont there is no synth; the player may put one in
        // place while the game runs, so the next song looks again.
        const OutsideWait disk(m_waits);
        m_synth = module.newSynth(config);
    }
    m_mix.setSynth(m_synth.get());
    return m_synth != nullptr;
}

bool SynthSession::openOutput(synthmodule::Module &module)
{
    if (m_output)
        return true;
    if (offline())
        return false;
    synthmodule::OutputConfig config;
    for (const QString &driver : m_config.drivers)
        config.drivers.push_back(driver.toStdString());
    // The sound server's mixer shows what the sound is for (and the game's
    // name and icon, Sound::nameForTheMixer()).
    config.settings.emplace_back("audio.pulseaudio.media-role", "game");
    for (const auto &[name, value] : m_config.outputSettings)
        config.settings.emplace_back(name.toStdString(), value.toStdString());
    config.periodSize = m_config.periodSize;
    config.periods = m_config.periods;
    config.sampleRate = m_config.sampleRate;
    const OutsideWait server(m_waits);
    m_output = module.openOutput(config, &SongMix::render, &m_mix);
    return m_output != nullptr;
}

void SynthSession::closeOutput()
{
    if (!m_output)
        return;
    const OutsideWait server(m_waits);
    m_output.reset(); // waits for its pass, and for the sound server
}

void SynthSession::releaseSynth()
{
    Q_ASSERT(!m_output);
    m_mix.stopSong();
    m_mix.setSynth(nullptr);
    m_synth.reset();
}

void SynthSession::startSong(std::shared_ptr<const SongSchedule> schedule, float gain, int balance)
{
    m_mix.startSong(std::move(schedule), gain, balance);
}

QVector<float> SynthSession::render(int frames)
{
    QVector<float> out;
    if (m_output || frames <= 0)
        return out;
    std::vector<float> left(size_t(frames), 0.0f);
    std::vector<float> right(size_t(frames), 0.0f);
    float *buffers[2] = {left.data(), right.data()};
    m_mix.process(frames, 0, nullptr, 2, buffers);
    out.resize(qsizetype(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        out[2 * i] = left[size_t(i)];
        out[2 * i + 1] = right[size_t(i)];
    }
    return out;
}
