#pragma once

#include "songengine.h"
#include "synthlibrary.h"
#include "synthsession.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <condition_variable>
#include <memory>
#include <mutex>

// What the engine's thread shares with the engine (SongEngine): whom to tell
// of a song's end, whether the thread has ended, and whether it waits on
// something outside the game now. Any thread, under its mutex.
struct EngineLink final : OutsideWaits
{
    void enter() override;
    void leave() override;

    std::mutex mutex;
    std::condition_variable changed;
    SongEngine *facade = nullptr; // null once the engine has gone
    bool threadEnded = false;
    int outside = 0;              // steps under way that wait outside the game
};

// The engine's own scheduling, on the engine's thread, which owns it: which
// song is on, when it has ended, when the output closes after the last sound
// and when the synth and its module are put away. Every call into the synth
// module is made from here (through the session and the module handle),
// except the rendering done by the output's own thread through the mix.
class EngineCore : public QObject
{
public:
    EngineCore(const SongEngineOptions &options, std::shared_ptr<EngineLink> link);
    ~EngineCore() override;

    void start(quint64 song, std::shared_ptr<const SongSchedule> schedule, const SongParams &params);
    void stop(quint64 song);
    void beep();
    void warmUp();
    QVector<float> render(int frames);
    // Closes the output and puts the synth away as the thread ends.
    void shutdown();

private:
    bool offline() const { return m_session.offline(); }
    void endSong(bool tellPlayer);
    void checkSong();
    void scheduleIdleClose();
    void scheduleRelease();
    void releaseIfQuiet();
    void notify(quint64 song, bool played);

    const SongEngineOptions m_options;
    const std::shared_ptr<EngineLink> m_link;
    SynthLibrary m_library;
    SynthSession m_session;
    QDeadlineTimer m_noDeviceUntil; // expired: a beep may try the device again

    quint64 m_song = 0;
    bool m_songEnding = false; // past its end, told; its notes ring out

    QTimer m_poll{this};
    QTimer m_idle{this};
    QTimer m_release{this};
};
