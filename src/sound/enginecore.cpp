#include "enginecore.h"

#include "synthmodule.h"

#include <malloc.h> // malloc_trim

namespace {

constexpr int pollMs = 50;
// After an output could not be opened, a beep does not knock again for this
// long (the reels beep every second); a song always does.
constexpr int noDeviceRetryMs = 10000;

SynthSessionConfig sessionConfig(const SongEngineOptions &options)
{
    SynthSessionConfig config;
    config.soundFont = options.soundFont;
    config.drivers = options.drivers;
    config.outputSettings = options.outputSettings;
    config.periodSize = options.periodSize;
    config.periods = options.periods;
    config.sampleRate = options.sampleRate;
    return config;
}

} // namespace

void EngineLink::enter()
{
    const std::lock_guard lock(mutex);
    ++outside;
    changed.notify_all();
}

void EngineLink::leave()
{
    const std::lock_guard lock(mutex);
    --outside;
}

EngineCore::EngineCore(const SongEngineOptions &options, std::shared_ptr<EngineLink> link)
    : m_options(options), m_link(std::move(link)), m_library(options.moduleWatch),
      m_session(sessionConfig(options), *m_link)
{
    m_poll.setInterval(pollMs);
    connect(&m_poll, &QTimer::timeout, this, &EngineCore::checkSong);
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        if (m_song == 0) {
            m_session.closeOutput();
            scheduleRelease();
        }
    });
    m_release.setSingleShot(true);
    connect(&m_release, &QTimer::timeout, this, &EngineCore::releaseIfQuiet);
}

EngineCore::~EngineCore()
{
    shutdown();
}

void EngineCore::start(quint64 song, std::shared_ptr<const SongSchedule> schedule, const SongParams &params)
{
    m_release.stop();
    endSong(true);
    synthmodule::Module *module = m_library.module();
    bool playable = module && schedule && m_session.ensureSynth(*module);
    // A song always tries the device again: the sound server may be back.
    if (playable && !offline() && !m_session.openOutput(*module)) {
        m_noDeviceUntil.setRemainingTime(noDeviceRetryMs);
        playable = false;
    }
    if (!playable) {
        notify(song, false);
        scheduleIdleClose();
        scheduleRelease();
        return;
    }
    m_idle.stop();
    m_session.startSong(std::move(schedule), params.gain, params.balance);
    m_song = song;
    m_songEnding = false;
    m_poll.start();
}

void EngineCore::stop(quint64 song)
{
    if (song != 0 && song == m_song)
        endSong(false);
}

void EngineCore::beep()
{
    m_release.stop();
    if (!offline()) {
        synthmodule::Module *module = nullptr;
        if (!m_session.outputOpen() && m_noDeviceUntil.hasExpired() && (module = m_library.module())
            && !m_session.openOutput(*module))
            m_noDeviceUntil.setRemainingTime(noDeviceRetryMs);
        if (!m_session.outputOpen()) {
            scheduleRelease();
            return;
        }
    }
    m_session.beep();
    scheduleIdleClose();
}

void EngineCore::warmUp()
{
    if (synthmodule::Module *module = m_library.module())
        m_session.ensureSynth(*module);
    scheduleRelease();
}

QVector<float> EngineCore::render(int frames)
{
    if (!offline())
        return {};
    QVector<float> out = m_session.render(frames);
    checkSong(); // the song's time is the frames rendered
    return out;
}

void EngineCore::shutdown()
{
    m_poll.stop();
    m_idle.stop();
    m_release.stop();
    m_song = 0;
    m_session.closeOutput();
    m_session.releaseSynth();
    // The module is left loaded: as the engine goes, unloading it would give
    // nothing back worth the risk of a library's exit handlers.
}

void EngineCore::endSong(bool tellPlayer)
{
    m_poll.stop();
    if (m_song == 0)
        return;
    const quint64 song = m_song;
    const bool told = m_songEnding;
    m_session.stopSong();
    m_song = 0;
    m_songEnding = false;
    if (tellPlayer && !told)
        notify(song, true);
    // The output goes with the song, as a player's does: only beeps keep it
    // open a while for the next.
    m_session.closeOutput();
    scheduleRelease();
}

void EngineCore::checkSong()
{
    if (m_song == 0) {
        m_poll.stop();
        return;
    }
    if (m_session.outputDead()) {
        // The sound server went away: the song cannot be played on, and the
        // next song or beep opens a new output, on the server once it is back.
        const quint64 song = m_song;
        const bool told = m_songEnding;
        m_session.stopSong();
        m_song = 0;
        m_songEnding = false;
        m_poll.stop();
        m_session.closeOutput();
        if (!told)
            notify(song, false);
        scheduleRelease();
        return;
    }
    const SongProgress progress = m_session.progress();
    if (progress.pastEnd && !m_songEnding) {
        m_songEnding = true;
        notify(m_song, true);
    }
    // Its released notes ring out, for a while at most; counted in frames
    // rendered, so a loaded machine does not cut them short.
    const qint64 grace = qint64(m_options.endGraceMs) * m_options.sampleRate / 1000;
    if (m_songEnding && (progress.voices == 0 || progress.framesSinceEnd >= grace))
        endSong(false);
}

void EngineCore::scheduleIdleClose()
{
    if (m_song == 0 && m_session.outputOpen())
        m_idle.start(std::max(m_options.idleCloseMs, 0));
}

void EngineCore::scheduleRelease()
{
    if (m_song == 0 && !m_session.outputOpen() && m_options.releaseAfterMs >= 0)
        m_release.start(m_options.releaseAfterMs);
}

void EngineCore::releaseIfQuiet()
{
    if (m_song != 0 || m_session.outputOpen())
        return;
    m_session.releaseSynth();
    m_library.unload();
    // What the synth freed goes back to the system instead of waiting in the
    // heap for a next song that may never come.
    malloc_trim(0);
}

void EngineCore::notify(quint64 song, bool played)
{
    if (song == 0)
        return;
    // Under the lock the engine cannot go between the look and the post; an
    // event posted before it goes is dropped with it.
    const std::lock_guard lock(m_link->mutex);
    if (SongEngine *facade = m_link->facade)
        QMetaObject::invokeMethod(
            facade,
            [facade, song, played] {
                if (played)
                    emit facade->songEnded(song);
                else
                    emit facade->songFailed(song);
            },
            Qt::QueuedConnection);
}
