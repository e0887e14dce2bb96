/*
 * Keeps lists of every live GameTimer and ReactiveTimer so that stopEveryTimer can halt them all
 * at Exit. A GameTimer wraps a precise QTimer but keeps its own active flag, so tests can run it
 * without the clock and fire ticks by hand. A ReactiveTimer queues a single tick for all the pokes
 * made before that tick is delivered.
 */
#include "timers.h"

#include <QList>

namespace {
bool g_clockDriven = true;

// Every timer alive, whichever window owns it, for Exit to stop.
QList<GameTimer *> &gameTimers()
{
    static QList<GameTimer *> all;
    return all;
}

QList<ReactiveTimer *> &reactiveTimers()
{
    static QList<ReactiveTimer *> all;
    return all;
}
} // namespace

void stopEveryTimer()
{
    // A copy of the list is walked, so activeChanged handlers that add or remove timers leave the
    // loop intact.
    const QList<GameTimer *> timers = gameTimers();
    for (GameTimer *timer : timers)
        timer->stop();
    const QList<ReactiveTimer *> reactions = reactiveTimers();
    for (ReactiveTimer *reaction : reactions)
        reaction->stop();
}

GameTimer::GameTimer(const QString &name, int intervalMs, QObject *parent)
    : QObject(parent), m_interval(intervalMs)
{
    gameTimers().append(this);
    setObjectName(name);
    m_timer.setInterval(intervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &GameTimer::fire);
}

GameTimer::~GameTimer() { gameTimers().removeOne(this); }

void GameTimer::start()
{
    // Starting a running timer returns here, so its QTimer keeps its current period.
    if (m_active)
        return;
    m_active = true;
    // If the clock is off at start, the timer is active but its QTimer never runs, and only fire()
    // ticks it.
    if (g_clockDriven)
        m_timer.start();
    emit activeChanged(true);
}

void GameTimer::stop()
{
    m_timer.stop();
    if (!m_active)
        return;
    m_active = false;
    emit activeChanged(false);
}

void GameTimer::fire()
{
    if (m_active)
        emit timeout();
}

void GameTimer::setClockDriven(bool on) { g_clockDriven = on; }
bool GameTimer::clockDriven() { return g_clockDriven; }

ReactiveTimer::ReactiveTimer(const QString &name, QObject *parent) : QObject(parent)
{
    reactiveTimers().append(this);
    setObjectName(name);
}

ReactiveTimer::~ReactiveTimer() { reactiveTimers().removeOne(this); }

void ReactiveTimer::start()
{
    m_active = true;
    poke();
}

void ReactiveTimer::stop() { m_active = false; }

void ReactiveTimer::poke()
{
    // While a tick is queued, further pokes add nothing until that tick is delivered.
    if (!m_active || m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, &ReactiveTimer::deliver, Qt::QueuedConnection);
}

void ReactiveTimer::deliver()
{
    m_pending = false;
    if (m_active)
        emit timeout();
}
