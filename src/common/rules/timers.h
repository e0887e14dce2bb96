#pragma once

#include <QObject>
#include <QTimer>

// A window timer that the player can see the effect of: the splash, the game
// clocks, the dealer's draws, the reels and the remarks. Starting a running
// timer leaves its period alone, as with the toolkit timers the game was
// designed on. Tests switch the clock off and call the tick handlers themselves.
class GameTimer : public QObject
{
    Q_OBJECT
public:
    GameTimer(const QString &name, int intervalMs, QObject *parent = nullptr);
    ~GameTimer() override;

    void start();
    void stop();
    bool isActive() const { return m_active; }
    int interval() const { return m_interval; }

    // Delivers one tick now, as if the period had passed (while running).
    void fire();

    // When off, running timers never tick by themselves.
    static void setClockDriven(bool on);
    static bool clockDriven();

signals:
    void timeout();
    void activeChanged(bool active);

private:
    QTimer m_timer;
    int m_interval;
    bool m_active = false;
};

// Stands for the game's polling timers (the settlement, the dealer-done mirror,
// the window guards). Instead of waking every millisecond it ticks once, as an
// event of its own after the current handler, each time something it watches
// may have changed: start() and poke() ask for that tick. While stopped it
// never ticks.
class ReactiveTimer : public QObject
{
    Q_OBJECT
public:
    explicit ReactiveTimer(const QString &name, QObject *parent = nullptr);
    ~ReactiveTimer() override;

    void start();
    void stop();
    bool isActive() const { return m_active; }
    bool isPending() const { return m_pending; }

    void poke();

signals:
    void timeout();

private:
    void deliver();

    bool m_active = false;
    bool m_pending = false;
};

// Exit: stops every timer of every window at once, so that no tick, no
// settlement and no guard runs while the program winds down.
void stopEveryTimer();
