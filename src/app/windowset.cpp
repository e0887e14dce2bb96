/*
 * Creates each game, help and about window the first time its accessor is called, wires its menu
 * actions and close box to the command slots here, and keeps it until the destructor. Commands
 * switch windows by hiding, showing, enabling, disabling and bringing to front. A game window is
 * disabled while a help window opened from it is up, and m_helpOrigin records which one, so the
 * help close box leads back to it. The guard timers of the slots and two-player windows hide the
 * one-player window on each tick, and the event filter pokes them whenever that window is shown.
 */
#include "windowset.h"

#include "aboutwindow.h"
#include "cardvalueswindow.h"
#include "infowindow.h"
#include "messages.h"
#include "oneplayerwindow.h"
#include "slotswindow.h"
#include "splashwindow.h"
#include "timers.h"
#include "twoplayerwindow.h"
#include "windowmanager.h"

#include <QAction>
#include <QEvent>
#include <QPushButton>

WindowSet::WindowSet(RandomSource &random, MessageService &messages, Jukebox &jukebox,
                     std::function<void()> beep, QObject *parent)
    : QObject(parent), m_random(random), m_messages(messages), m_jukebox(jukebox),
      m_beep(std::move(beep))
{
}

// The windows are made here without a parent, so the set deletes them itself; a pointer still null
// is skipped by delete.
WindowSet::~WindowSet()
{
    delete m_about;
    delete m_cv;
    delete m_info;
    delete m_slots2;
    delete m_slots;
    delete m_tw2;
    delete m_tw;
    delete m_splash;
}

void WindowSet::startUp() { frmsplash()->show(); }

SplashWindow *WindowSet::frmsplash()
{
    if (!m_splash) {
        m_splash = new SplashWindow;
        // Connected once, because the window is only ever made once; each tick of its timer
        // reaches splashTick.
        connect(&m_splash->tmrsplash, &GameTimer::timeout, this, &WindowSet::splashTick);
        connect(m_splash, &SplashWindow::clicked, this, &WindowSet::splashClicked);
    }
    return m_splash;
}

OnePlayerWindow *WindowSet::frmtw()
{
    if (!m_tw) {
        m_tw = new OnePlayerWindow(m_random, m_messages, m_jukebox);
        // Lets eventFilter see each Show of the one-player window, so the running guards can be
        // poked.
        m_tw->installEventFilter(this);
        connect(m_tw->mnuslots, &QAction::triggered, this, &WindowSet::twLuckySlots);
        connect(m_tw->mnu2playrs, &QAction::triggered, this, &WindowSet::twTwoPlayers);
        connect(m_tw->mnuinfo, &QAction::triggered, this, &WindowSet::twInformation);
        connect(m_tw->mnuabout, &QAction::triggered, this, &WindowSet::twAbout);
        connect(m_tw->mnuexit, &QAction::triggered, this, &WindowSet::exitProgram);
        connect(m_tw, &ui::Frame::closeRequested, this, &WindowSet::exitProgram);
    }
    return m_tw;
}

TwoPlayerWindow *WindowSet::frmtw2players()
{
    if (!m_tw2) {
        m_tw2 = new TwoPlayerWindow(m_random, m_messages);
        // The guard is made together with its window, so twoPlayerGuard() can return it as soon as
        // frmtw2players() has run.
        m_twoPlayerGuard = new ReactiveTimer(QStringLiteral("tmrfrmcheck"), m_tw2);
        connect(m_twoPlayerGuard, &ReactiveTimer::timeout, this, &WindowSet::guardTick);
        connect(m_tw2->mnuls2, &QAction::triggered, this, &WindowSet::tw2LuckySlots);
        connect(m_tw2->mnu1plyer, &QAction::triggered, this, &WindowSet::tw2OnePlayer);
        connect(m_tw2->mnuinfo2, &QAction::triggered, this, &WindowSet::tw2Information);
        connect(m_tw2->mnuabout2, &QAction::triggered, this, &WindowSet::tw2About);
        connect(m_tw2->mnuexit, &QAction::triggered, this, &WindowSet::exitProgram);
        connect(m_tw2, &ui::Frame::closeRequested, this, &WindowSet::exitProgram);
    }
    return m_tw2;
}

SlotsWindow *WindowSet::frmluckyslots()
{
    if (!m_slots) {
        m_slots = new SlotsWindow(SlotsWindow::Kind::First, m_random, m_messages, m_beep);
        m_slotsGuard = new ReactiveTimer(QStringLiteral("tmrfrmcheck"), m_slots);
        connect(m_slotsGuard, &ReactiveTimer::timeout, this, &WindowSet::guardTick);
        connect(m_slots->mnureturn, &QAction::triggered, this, &WindowSet::slotsReturn);
        connect(m_slots->mnuexit, &QAction::triggered, this, &WindowSet::exitProgram);
        connect(m_slots, &ui::Frame::closeRequested, this, &WindowSet::exitProgram);
    }
    return m_slots;
}

SlotsWindow *WindowSet::frmluckyslots2()
{
    // The second slots window has no guard; returning from it only brings back the two-player
    // window.
    if (!m_slots2) {
        m_slots2 = new SlotsWindow(SlotsWindow::Kind::Second, m_random, m_messages, m_beep);
        connect(m_slots2->mnureturn, &QAction::triggered, this, &WindowSet::slots2Return);
        connect(m_slots2->mnuexit, &QAction::triggered, this, &WindowSet::exitProgram);
        connect(m_slots2, &ui::Frame::closeRequested, this, &WindowSet::exitProgram);
    }
    return m_slots2;
}

InfoWindow *WindowSet::frminfo()
{
    if (!m_info) {
        m_info = new InfoWindow;
        connect(m_info->mnu1p, &QAction::triggered, this, &WindowSet::infoOnePlayer);
        connect(m_info->mnu2p, &QAction::triggered, this, &WindowSet::infoTwoPlayer);
        connect(m_info->mnucv, &QAction::triggered, this, &WindowSet::infoCardValues);
        // The info close box goes through helpClosed, which picks the game to return to from
        // m_helpOrigin.
        connect(m_info, &ui::Frame::closeRequested, this, [this] { helpClosed(false); });
    }
    return m_info;
}

CardValuesWindow *WindowSet::frmcv()
{
    if (!m_cv) {
        m_cv = new CardValuesWindow;
        connect(m_cv->mnu1p, &QAction::triggered, this, &WindowSet::cvOnePlayer);
        connect(m_cv->mnu2p, &QAction::triggered, this, &WindowSet::cvTwoPlayer);
        connect(m_cv->mnuinfo, &QAction::triggered, this, &WindowSet::cvGameInformation);
        connect(m_cv, &ui::Frame::closeRequested, this, [this] { helpClosed(true); });
    }
    return m_cv;
}

AboutWindow *WindowSet::frm2()
{
    if (!m_about) {
        m_about = new AboutWindow;
        connect(m_about->cmdok, &QPushButton::clicked, this, &WindowSet::aboutOk);
        // The close box acts like OK: the about window is only hidden.
        connect(m_about, &ui::Frame::closeRequested, this, &WindowSet::aboutOk);
    }
    return m_about;
}

bool WindowSet::exists(const QString &name) const
{
    // Only windows already made are searched, so exists("frmsplash") is false until frmsplash()
    // has run.
    const QWidget *windows[] = {m_splash, m_tw, m_tw2, m_slots, m_slots2, m_info, m_cv, m_about};
    for (const QWidget *w : windows)
        if (w && w->objectName() == name)
            return true;
    return false;
}

ReactiveTimer *WindowSet::slotsGuard()
{
    // Called for its side effect: making the slots window also makes its guard, so the pointer
    // returned is never null.
    frmluckyslots();
    return m_slotsGuard;
}

ReactiveTimer *WindowSet::twoPlayerGuard()
{
    frmtw2players();
    return m_twoPlayerGuard;
}

bool WindowSet::eventFilter(QObject *watched, QEvent *event)
{
    // A running guard hides the one-player window again each time it comes up.
    if (watched == m_tw && event->type() == QEvent::Show) {
        // A guard is only made with its window, so either may still be null if that window was
        // never opened.
        if (m_slotsGuard)
            m_slotsGuard->poke();
        if (m_twoPlayerGuard)
            m_twoPlayerGuard->poke();
    }
    return QObject::eventFilter(watched, event);
}

void WindowSet::guardTick()
{
    // Only hides the window; it is neither disabled nor are the guards stopped.
    if (m_tw)
        m_tw->hide();
}

void WindowSet::splashTick()
{
    // The first tick only counts. The second hands over. Later ticks count on and do nothing,
    // because the test is for equality.
    ++m_splash->splashticks;
    if (m_splash->splashticks == 2) {
        // Only the hand-over from the splash brings the table in front: once
        // the player has clicked on, the table shown again must not come over
        // the window the player went on to.
        const bool handingOver = m_splash->isVisible();
        m_splash->hide();
        frmtw()->show();
        if (handingOver)
            wm::bringToFront(*frmtw());
    }
}

void WindowSet::splashClicked()
{
    // The splash timer keeps running, so its second tick still shows the table, but then without
    // bringing it in front.
    frmsplash()->hide();
    frmtw()->show();
    wm::bringToFront(*frmtw());
}

void WindowSet::twLuckySlots()
{
    frmtw()->hide();
    frmluckyslots()->show();
    // The guard starts once the one-player window is already hidden and keeps hiding it while the
    // slots window is up.
    slotsGuard()->start();
    wm::bringToFront(*frmluckyslots());
}

void WindowSet::twTwoPlayers()
{
    frmtw2players()->show();
    // tw2OnePlayer leaves the two-player window disabled, so it is re-enabled here; the one-player
    // window is disabled while it is hidden.
    frmtw2players()->setEnabled(true);
    frmtw()->hide();
    frmtw()->setEnabled(false);
    twoPlayerGuard()->start();
    wm::bringToFront(*frmtw2players());
}

void WindowSet::twInformation()
{
    // The origin is recorded before anything changes, so helpClosed can later return to this
    // window.
    m_helpOrigin = frmtw();
    frmtw()->setEnabled(false);
    frminfo()->show();
    wm::bringToFront(*frminfo());
}

void WindowSet::twAbout()
{
    frm2()->show();
    wm::bringToFront(*frm2());
}

void WindowSet::tw2LuckySlots()
{
    frmluckyslots2()->show();
    // The two-player window is hidden but stays enabled, and its guard is left running.
    frmtw2players()->hide();
    wm::bringToFront(*frmluckyslots2());
}

void WindowSet::tw2OnePlayer()
{
    frmtw2players()->hide();
    frmtw2players()->setEnabled(false);
    frmtw()->show();
    frmtw()->setEnabled(true);
    // Stopping the guard keeps it from hiding the one-player window just shown.
    twoPlayerGuard()->stop();
    wm::bringToFront(*frmtw());
}

void WindowSet::tw2Information()
{
    m_helpOrigin = frmtw2players();
    frmtw2players()->setEnabled(false);
    frminfo()->show();
    wm::bringToFront(*frminfo());
}

void WindowSet::tw2About()
{
    frm2()->show();
    wm::bringToFront(*frm2());
}

void WindowSet::slotsReturn()
{
    frmluckyslots()->hide();
    frmtw()->show();
    // Stopping the slots guard lets the one-player window stay up.
    slotsGuard()->stop();
    wm::bringToFront(*frmtw());
}

void WindowSet::slots2Return()
{
    frmluckyslots2()->hide();
    frmtw2players()->show();
    wm::bringToFront(*frmtw2players());
}

void WindowSet::infoOnePlayer()
{
    frminfo()->hide();
    // Both game windows are re-enabled, whichever one opened the help, and the one not returned to
    // is hidden.
    frmtw2players()->setEnabled(true);
    frmtw2players()->hide();
    frmtw()->setEnabled(true);
    frmtw()->show();
    twoPlayerGuard()->stop();
    wm::bringToFront(*frmtw());
}

void WindowSet::infoTwoPlayer()
{
    frminfo()->hide();
    frmtw()->setEnabled(true);
    frmtw()->hide();
    frmtw2players()->setEnabled(true);
    frmtw2players()->show();
    wm::bringToFront(*frmtw2players());
}

void WindowSet::infoCardValues()
{
    // The card values window is shown before the info window is hidden, so one help window is up
    // at every step.
    frmcv()->show();
    frminfo()->hide();
    wm::bringToFront(*frmcv());
}

void WindowSet::cvOnePlayer()
{
    // Reached from the card values window, so both help windows are hidden in case either is up.
    frminfo()->hide();
    frmcv()->hide();
    frmtw2players()->setEnabled(true);
    frmtw2players()->hide();
    frmtw()->setEnabled(true);
    frmtw()->show();
    twoPlayerGuard()->stop();
    wm::bringToFront(*frmtw());
}

void WindowSet::cvTwoPlayer()
{
    frminfo()->hide();
    frmcv()->hide();
    frmtw()->setEnabled(true);
    frmtw()->hide();
    frmtw2players()->setEnabled(true);
    frmtw2players()->show();
    wm::bringToFront(*frmtw2players());
}

void WindowSet::cvGameInformation()
{
    frminfo()->show();
    frmcv()->hide();
    wm::bringToFront(*frminfo());
}

// The about window is only hidden; it lives on for the next time.
void WindowSet::aboutOk() { frm2()->hide(); }

void WindowSet::helpClosed(bool fromCardValues)
{
    // A null origin, before any help was opened from a game, leads to the one-player table. For
    // example, info opened from the two-player window leads back through infoTwoPlayer. The origin
    // is never cleared, so it keeps its last value.
    const bool toTwoPlayers = m_helpOrigin && m_helpOrigin == m_tw2;
    if (fromCardValues)
        toTwoPlayers ? cvTwoPlayer() : cvOnePlayer();
    else
        toTwoPlayers ? infoTwoPlayer() : infoOnePlayer();
}

void WindowSet::exitProgram()
{
    // Everything ends at once: first every timer and every reaction, so no
    // tick between here and the end of the program can draw a card, spin a
    // reel or open a message; then every window.
    stopEveryTimer();
    // The windows are only hidden; the destructor deletes them.
    QWidget *windows[] = {m_splash, m_tw, m_tw2, m_slots, m_slots2, m_info, m_cv, m_about};
    for (QWidget *w : windows)
        if (w)
            w->hide();
    // Ending the program is left to whatever is connected to exitRequested.
    emit exitRequested();
}
