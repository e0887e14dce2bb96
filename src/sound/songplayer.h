#pragma once

#include "fetchmodule.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class FetchModuleLoader;
class SongEngine;

// The stored settings of a song player. A player plays its song once, at
// normal speed, from its start: the play count, rate and start position the
// players are made with are how it plays, not settings, so nothing can make a
// song cost more than once through.
struct SongSettings
{
    bool autoStart = true;     // creation asks for play; a stop before it runs cancels it
    int volume = 50;           // 0 to 100; 50 is half the amplitude of 100
    bool muted = false;
    int balance = 0;           // centre: the synth's own stereo picture
    bool errorDialogs = false; // a song that fails says nothing
};

// A hidden media player for one song on the web: play() fetches the MIDI file,
// reads it into a SongSchedule and plays that once through the shared synth; stop() drops the fetch and
// silences the song at once. The first play of the program loads the fetch
// module first, in the background (FetchModuleLoader); to the player's user
// that is part of the fetch. Nothing it meets (no network, a missing file,
// garbage, a slow server, no sound card, no fetch module) is shown or
// reported; the player just falls back to stopped.
class SongPlayer : public QObject
{
    Q_OBJECT
public:
    enum class State { Stopped, Fetching, Playing };
    Q_ENUM(State)

    SongPlayer(const QString &name, const QUrl &url, const SongSettings &settings = SongSettings(),
               QObject *parent = nullptr);
    ~SongPlayer() override;

    // Before the first play: the synth to play on (default: the program's
    // shared one, made on first use) and how far the web server is trusted.
    void setEngine(SongEngine *engine);
    void setFetchLimits(const FetchLimits &limits);

    const QUrl &url() const { return m_url; }
    const SongSettings &settings() const { return m_settings; }
    State state() const { return m_state; }
    // From play() until the song has ended, failed or been stopped.
    bool isPlaying() const { return m_state != State::Stopped; }

public slots:
    // While already fetching or playing, the song goes on.
    void play();
    void stop();

signals:
    void stateChanged(SongPlayer::State state);
    // The song could not be fetched, read or played, or its sound output
    // died under it. Nobody needs to listen.
    void failed();
    // The song played to its end, or a newer song ended it.
    void finished();

private:
    void startFetch();
    void fetched(const QByteArray &body);
    void fetchFailed();
    void songEnded(quint64 song);
    void songFailed(quint64 song);
    void setState(State state);
    SongEngine *engine();

    QUrl m_url;
    SongSettings m_settings;
    FetchLimits m_limits;
    bool m_autoStartPending = false;
    State m_state = State::Stopped;
    QPointer<SongEngine> m_engine;
    bool m_engineConnected = false;
    quint64 m_song = 0;
    // The loader this player waits for, between a play and the fetch.
    QPointer<FetchModuleLoader> m_moduleLoader;
    bool m_refusalPending = false; // no fetch module: failed soon
    std::unique_ptr<fetchmodule::Fetch> m_fetch;
};
