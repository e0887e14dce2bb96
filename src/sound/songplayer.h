#pragma once

#include "fetchmodule.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class FetchModuleLoader;
class SongEngine;

// The stored settings of a song player.
struct SongSettings
{
    bool autoStart = true;      // creation asks for play; a stop before it runs cancels it
    int playCount = 1;          // plays once, never an endless loop
    int volume = 50;            // 0 to 100; 50 is half the amplitude of 100
    bool muted = false;
    double rate = 1.0;          // normal speed
    int balance = 0;            // centre: the synth's own stereo picture
    double startPosition = 0.0; // seconds from the start
    bool errorDialogs = false;  // a song that fails says nothing
};

// A hidden media player for one song on the web: play() fetches the MIDI file
// and plays it once through the shared synth; stop() drops the fetch and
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
    // The song could not be fetched or read. Nobody needs to listen.
    void failed();
    // The song played to its end (or there was nothing to play it on).
    void finished();

private:
    void startFetch();
    void fetched(const QByteArray &body);
    void fetchFailed();
    void songEnded(quint64 song);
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
