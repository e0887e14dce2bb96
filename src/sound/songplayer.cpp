/*
 * Takes one song from fetch to end as a small state machine. play() moves Stopped to Fetching and
 * starts the fetch, a fetched body becomes a SongSchedule handed to the SongEngine, and the
 * engine's songEnded and songFailed signals, matched by song id, return it to Stopped. Failures on
 * the way go to fetchFailed, which acts only while Fetching, so late callbacks after a stop do
 * nothing. When the fetch module is still loading, the fetch waits for the loader's done signal.
 * Deferred steps run as queued events that check flags stop() clears.
 */
#include "songplayer.h"

#include "fetchmoduleloader.h"
#include "songengine.h"
#include "songschedule.h"

#include <algorithm>
#include <optional>
#include <utility>

SongPlayer::SongPlayer(const QString &name, const QUrl &url, const SongSettings &settings, QObject *parent)
    : QObject(parent), m_url(url), m_settings(settings)
{
    setObjectName(name);
    if (m_settings.autoStart) {
        // As an event of its own, so that whoever made the player can still
        // stop it before anything is fetched.
        m_autoStartPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // play and stop both clear the flag, so a stop before this event runs cancels it.
                if (m_autoStartPending)
                    play();
            },
            Qt::QueuedConnection);
    }
}

SongPlayer::~SongPlayer()
{
    // An id of 0 means no song on the engine.
    if (m_song != 0 && m_engine)
        m_engine->stopSong(m_song);
}

void SongPlayer::setEngine(SongEngine *engine)
{
    // Disconnects only what engine() connected; the next engine() call connects the new engine.
    if (m_engine && m_engineConnected)
        disconnect(m_engine, nullptr, this, nullptr);
    m_engine = engine;
    m_engineConnected = false;
}

void SongPlayer::setFetchLimits(const FetchLimits &limits)
{
    m_limits = limits;
}

void SongPlayer::play()
{
    m_autoStartPending = false;
    // A play while Fetching or Playing is ignored.
    if (m_state != State::Stopped)
        return;
    setState(State::Fetching);
    startFetch();
}

void SongPlayer::stop()
{
    m_autoStartPending = false;
    m_refusalPending = false;
    // The fetch object stays; the next play restarts it with startFetch rather than making
    // another.
    if (m_fetch)
        m_fetch->abort();
    if (m_song != 0) {
        if (m_engine)
            m_engine->stopSong(m_song);
        m_song = 0;
    }
    setState(State::Stopped);
}

void SongPlayer::startFetch()
{
    if (!m_fetch) {
        FetchModuleLoader *loader = FetchModuleLoader::shared();
        if (loader && !loader->isDone()) {
            // The fetch starts once the module is there, if the song is
            // still wanted then; a stop meanwhile leaves nothing to drop.
            if (m_moduleLoader != loader) {
                m_moduleLoader = loader;
                connect(
                    loader, &FetchModuleLoader::done, this,
                    [this] {
                        m_moduleLoader = nullptr;
                        // After a stop the state is Stopped, so a finished load starts nothing.
                        if (m_state == State::Fetching && !m_fetch)
                            startFetch();
                    },
                    Qt::SingleShotConnection);
            }
            loader->load();
            return;
        }
        fetchmodule::Module *module = loader ? loader->module() : nullptr;
        if (!module) {
            // Answered as a fetch that fails, after the caller has returned.
            m_refusalPending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // exchange reads and clears the flag; a stop that cleared it first cancels the
                    // failure.
                    if (std::exchange(m_refusalPending, false))
                        fetchFailed();
                },
                Qt::QueuedConnection);
            return;
        }
        m_fetch = module->newFetch(this, {[this](const QByteArray &body) { fetched(body); }, [this] { fetchFailed(); }});
    }
    m_fetch->start(m_url, m_limits);
}

void SongPlayer::fetched(const QByteArray &body)
{
    if (m_state != State::Fetching)
        return;
    // The synth never sees the file: only the calls the reader allowed.
    const std::optional<SongSchedule> schedule = SongSchedule::read(body);
    // The engine is looked up only for a readable schedule; no engine counts as a failed fetch.
    SongEngine *synth = schedule ? engine() : nullptr;
    if (!synth) {
        fetchFailed();
        return;
    }
    SongParams params;
    params.gain = SongEngine::gainFor(m_settings.volume, m_settings.muted);
    params.balance = m_settings.balance;
    // This id is what songEnded and songFailed compare against.
    m_song = synth->startSong(*schedule, params);
    setState(State::Playing);
}

void SongPlayer::fetchFailed()
{
    if (m_state != State::Fetching)
        return;
    setState(State::Stopped);
    emit failed();
}

void SongPlayer::songEnded(quint64 song)
{
    // Ids of other players' songs, and 0, are ignored.
    if (song == 0 || song != m_song)
        return;
    m_song = 0;
    setState(State::Stopped);
    emit finished();
}

void SongPlayer::songFailed(quint64 song)
{
    if (song == 0 || song != m_song)
        return;
    m_song = 0;
    setState(State::Stopped);
    emit failed();
}

void SongPlayer::setState(State state)
{
    // stateChanged is emitted only on a real change.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

SongEngine *SongPlayer::engine()
{
    // Without a set engine, the shared one is used; its signals are connected once, on first use.
    if (!m_engine)
        m_engine = SongEngine::shared();
    if (m_engine && !m_engineConnected) {
        connect(m_engine, &SongEngine::songEnded, this, &SongPlayer::songEnded);
        connect(m_engine, &SongEngine::songFailed, this, &SongPlayer::songFailed);
        m_engineConnected = true;
    }
    return m_engine;
}
