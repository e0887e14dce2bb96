/*
 * Drives the real windows of a WindowSet through their menu actions, mouse clicks and close boxes,
 * then checks which windows exist, are shown, enabled, active or where they sit. Each test builds
 * a fresh Program, whose window set starts on the splash. Most tests call splashClicked to reach
 * the one-player table at once, while the splash timer keeps running so its late hand-over can be
 * tested. Card values are queued on the fixture's random source before a draw, and its recorded
 * messages show whether any game spoke. Two static helpers are shared: follow() runs a route of
 * "window:command" steps, and picturesOf() captures what a window's labels draw.
 */
#include "aboutwindow.h"
#include "cardvalueswindow.h"
#include "fonts.h"
#include "infowindow.h"
#include "oneplayerwindow.h"
#include "programfixture.h"
#include "pictures.h"
#include "slotswindow.h"
#include "splashwindow.h"
#include "timers.h"
#include "twoplayerwindow.h"
#include "windowset.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

// The window set with its real windows, switched by its commands; timers are
// ticked by hand and the guards' queued ticks delivered with settle().
class WindowSetTest : public QObject
{
    Q_OBJECT

    struct Program : ProgramFixture
    {
        // Every test gets its own window set; until something asks for them, only the splash
        // exists, as eachWindowIsMadeOnceAndOnlyWhenNeeded checks.
        Program() { windows.startUp(); }
        // Processes events several times over, not once: an event posted while a queued tick is
        // handled is delivered on a later pass, and a single pass could leave a guard's work half
        // done.
        void settle()
        {
            // Four passes are enough for the chains of posted ticks these tests set off.
            for (int i = 0; i < 4; ++i)
                QCoreApplication::processEvents();
        }
        // Settles after the tick so the hand-over, and any guard that reacts to the table
        // appearing, have both run before the test looks.
        void splashTick() { windows.frmsplash()->tmrsplash.fire(); settle(); }
        // Calls frmtw(), so callers that must not touch a table that was never made ask exists()
        // first.
        bool twShown() { return windows.frmtw()->isVisible(); }
    };

private slots:
    // Runs once, before every test.
    void initTestCase()
    {
        // Turned off so that no timer ticks by wall clock; the tests advance each one with fire().
        GameTimer::setClockDriven(false);
        installFontSubstitutes();
    }

    // Checks the splash's own schedule: a 4000 ms timer, no table at the first tick, and the
    // hand-over at the second.
    void theSplashHandsOverAtItsSecondTick()
    {
        Program p;
        QVERIFY(p.windows.frmsplash()->isVisible());
        QVERIFY(!p.windows.exists(QStringLiteral("frmtw")));
        QVERIFY(p.windows.frmsplash()->tmrsplash.isActive());
        // So the second tick comes at 2 × 4000 = 8000 ms.
        QCOMPARE(p.windows.frmsplash()->tmrsplash.interval(), 4000);

        p.splashTick(); // 4 seconds: nothing yet
        QVERIFY(!p.windows.exists(QStringLiteral("frmtw")));
        p.splashTick(); // 8 seconds
        QVERIFY(p.twShown());
        QVERIFY(!p.windows.frmsplash()->isVisible());
        // The timer keeps ticking for good; later ticks change nothing.
        p.windows.frmtw()->hide();
        // The count goes on after the hand-over: two ticks plus five more makes seven.
        for (int i = 0; i < 5; ++i)
            p.splashTick();
        QVERIFY(!p.twShown());
        QCOMPARE(p.windows.frmsplash()->splashticks, 7);
    }

    // Each row says where the press lands, with which button, whether the release lands back on
    // the splash, and whether the table should come up.
    void onlyALeftClickHandsOverAtOnce_data()
    {
        QTest::addColumn<QString>("target"); // the splash's own face or its label
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("releasedOnTheSplash");
        QTest::addColumn<bool>("handsOver");

        QTest::newRow("left click on the label") << "lblsplash" << Qt::LeftButton << true << true;
        QTest::newRow("left click on the splash") << "frmsplash_client" << Qt::LeftButton << true << true;
        QTest::newRow("right click on the label") << "lblsplash" << Qt::RightButton << true << false;
        QTest::newRow("right click on the splash") << "frmsplash_client" << Qt::RightButton << true << false;
        QTest::newRow("middle click on the splash") << "frmsplash_client" << Qt::MiddleButton << true << false;
        // A press and a release off the splash is no click, even with the left button.
        QTest::newRow("left press released off the splash") << "lblsplash" << Qt::LeftButton << false << false;
    }

    void onlyALeftClickHandsOverAtOnce()
    {
        QFETCH(QString, target);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, releasedOnTheSplash);
        QFETCH(bool, handsOver);

        // Starts a fresh set for each row.
        Program p;
        // One tick first, so the click lands between the splash's two ticks.
        p.splashTick();
        QWidget *on = p.windows.frmsplash()->findChild<QWidget *>(target);
        QVERIFY(on);
        // The press and an inside release land 20, 20 into the target; an outside release is
        // mapped from the splash's coordinates into the target's own, 40 pixels past the splash's
        // bottom-right corner, so it is off the splash whichever target the row names.
        const QPoint inside(20, 20);
        // Beyond the splash's far corner, wherever the target lies on it.
        const QPoint outside = on->mapFrom(p.windows.frmsplash(), QPoint(p.windows.frmsplash()->width() + 40,
                                                                        p.windows.frmsplash()->height() + 40));
        QTest::mousePress(on, button, {}, inside);
        QVERIFY(!p.windows.exists(QStringLiteral("frmtw"))); // a press alone is no click
        // The release decides; the same press is followed by a release inside or outside.
        QTest::mouseRelease(on, button, {}, releasedOnTheSplash ? inside : outside);
        // exists() comes first so twShown() is never reached when no table was made.
        QCOMPARE(p.windows.exists(QStringLiteral("frmtw")) && p.twShown(), handsOver);
        QCOMPARE(p.windows.frmsplash()->isVisible(), !handsOver);

        // The timer goes on all the same: its second tick shows the table again.
        if (p.windows.exists(QStringLiteral("frmtw")))
            p.windows.frmtw()->hide();
        // The second tick overall, so the table comes up even when the click did not hand over.
        p.splashTick();
        QVERIFY(p.twShown());
    }

    void aRunningGuardHidesTheTableThatTheSplashShowsAgain_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("Lucky Slots!") << "slots";
        QTest::newRow("2 Players!") << "two";
        QTest::newRow("2 Players!, then Lucky Slots") << "two-slots";
    }

    // Each route starts a game that hides the one-player table and leaves a guard running to keep
    // it hidden.
    void aRunningGuardHidesTheTableThatTheSplashShowsAgain()
    {
        QFETCH(QString, route);
        Program p;
        // Reaches the table at once, while the splash timer keeps running toward its own
        // hand-over.
        p.windows.splashClicked();
        if (route == QLatin1String("slots")) {
            p.windows.frmtw()->mnuslots->trigger();
            QVERIFY(p.windows.frmluckyslots()->isVisible());
        } else {
            p.windows.frmtw()->mnu2playrs->trigger();
            QVERIFY(p.windows.frmtw2players()->isVisible());
            QVERIFY(p.windows.frmtw2players()->isEnabled());
            // While the two-player table is up, the one-player table stays disabled behind it.
            QVERIFY(!p.windows.frmtw()->isEnabled());
            if (route == QLatin1String("two-slots")) {
                p.windows.frmtw2players()->mnuls2->trigger();
                QVERIFY(p.windows.frmluckyslots2()->isVisible());
                QVERIFY(!p.windows.frmtw2players()->isVisible());
            }
        }
        // Lets the guard's queued ticks run, so the table is checked after the guard has acted.
        p.settle();
        QVERIFY(!p.twShown());

        // Two ticks give the splash its late hand-over, though splashClicked already handed over.
        p.splashTick();
        p.splashTick(); // the splash's late hand-over shows the table ...
        QVERIFY(!p.twShown()); // ... and the guard hides it again at once
    }

    // 1 Player from Game Info, reached over the two-player table, must stop the two-player guard,
    // or the splash's late hand-over would be hidden again.
    void onePlayerFromGameInfoStopsTheTwoPlayerGuard()
    {
        Program p;
        p.windows.splashClicked();
        p.windows.frmtw()->mnu2playrs->trigger();
        p.windows.frmtw2players()->mnuinfo2->trigger();
        QVERIFY(p.windows.frminfo()->isVisible());
        QVERIFY(!p.windows.frmtw2players()->isEnabled());
        p.windows.frminfo()->mnu1p->trigger();
        p.settle();
        QVERIFY(p.twShown());
        QVERIFY(p.windows.frmtw()->isEnabled());
        QVERIFY(!p.windows.frminfo()->isVisible());
        QVERIFY(!p.windows.frmtw2players()->isVisible());
        // The same late hand-over as in the guard test, but with the guard stopped the table stays
        // up.
        p.splashTick();
        p.splashTick();
        QVERIFY(p.twShown());
    }

    // Each slots window returns to the game that opened it: the second leads to the two-player
    // table, not the one-player one.
    void returnFromTheSecondSlotsLeadsToTwoPlayers()
    {
        Program p;
        p.windows.splashClicked();
        p.windows.frmtw()->mnu2playrs->trigger();
        p.windows.frmtw2players()->mnuls2->trigger();
        p.windows.frmluckyslots2()->mnureturn->trigger();
        QVERIFY(!p.windows.frmluckyslots2()->isVisible());
        QVERIFY(p.windows.frmtw2players()->isVisible());
    }

    // Unlike the two-player route, returning from the first slots stops the slots guard, so the
    // table is not hidden again later.
    void returnFromTheFirstSlotsLeadsToOnePlayerForGood()
    {
        Program p;
        p.windows.splashClicked();
        p.windows.frmtw()->mnuslots->trigger();
        p.windows.frmluckyslots()->mnureturn->trigger();
        p.settle();
        QVERIFY(p.twShown());
        QVERIFY(!p.windows.frmluckyslots()->isVisible());
        QVERIFY(!p.windows.slotsGuard()->isActive());
    }

    // From Card Values, 2 Player goes back to the two-player table, enabled; Game Info and Card
    // Values are both put away and the one-player table stays hidden.
    void gameInfoThenCardValuesThenTwoPlayer()
    {
        Program p;
        p.windows.splashClicked();
        p.windows.frmtw()->mnu2playrs->trigger();
        p.windows.frmtw2players()->mnuinfo2->trigger();
        p.windows.frminfo()->mnucv->trigger();
        QVERIFY(p.windows.frmcv()->isVisible());
        QVERIFY(!p.windows.frminfo()->isVisible());
        p.windows.frmcv()->mnu2p->trigger();
        p.settle();
        QVERIFY(p.windows.frmtw2players()->isVisible());
        QVERIFY(p.windows.frmtw2players()->isEnabled());
        QVERIFY(!p.windows.frmcv()->isVisible());
        QVERIFY(!p.windows.frminfo()->isVisible());
        QVERIFY(!p.twShown());
    }

    // 1 Player made the two-player window though no two-player game was opened; it is made hidden,
    // and the one-player table comes back enabled.
    void onePlayerAndTwoPlayerCommandsMakeAMissingGameWindow()
    {
        Program p;
        p.windows.splashClicked();
        p.windows.frmtw()->mnuinfo->trigger();
        QVERIFY(!p.windows.frmtw()->isEnabled());
        QVERIFY(!p.windows.exists(QStringLiteral("frmtw2players")));
        p.windows.frminfo()->mnu1p->trigger();
        QVERIFY(p.windows.exists(QStringLiteral("frmtw2players")));
        QVERIFY(!p.windows.frmtw2players()->isVisible());
        QVERIFY(p.twShown() && p.windows.frmtw()->isEnabled());
    }

    // Unlike Game Info, About leaves the table enabled behind it; its OK button hides it again.
    void aboutStaysBesideAnEnabledTable()
    {
        Program p;
        p.windows.splashClicked();
        p.windows.frmtw()->mnuabout->trigger();
        QVERIFY(p.windows.frm2()->isVisible());
        QVERIFY(p.windows.frmtw()->isEnabled());
        QTest::mouseClick(p.windows.frm2()->cmdok, Qt::LeftButton);
        QVERIFY(!p.windows.frm2()->isVisible());
    }

    // Each close box below is that of a help window, never of a game window.
    void closeBoxesNeverStrandThePlayer()
    {
        Program p;
        p.windows.splashClicked();
        // A help window's close box leads back to the game that opened it, enabled.
        p.windows.frmtw()->mnu2playrs->trigger();
        p.windows.frmtw2players()->mnuinfo2->trigger();
        // close() here goes through the window's own close handling, as the player's close box
        // would.
        p.windows.frminfo()->close();
        QVERIFY(!p.windows.frminfo()->isVisible());
        QVERIFY(p.windows.frmtw2players()->isVisible() && p.windows.frmtw2players()->isEnabled());

        // Back to one player, then Game Info and Card Values from there: Card Values' close box
        // returns to the one-player table, enabled.
        p.windows.frmtw2players()->mnu1plyer->trigger();
        p.windows.frmtw()->mnuinfo->trigger();
        p.windows.frminfo()->mnucv->trigger();
        p.windows.frmcv()->close();
        QVERIFY(!p.windows.frmcv()->isVisible());
        QVERIFY(p.twShown() && p.windows.frmtw()->isEnabled());
    }

    // Each row gives the commands run after splashClicked, the game window whose close box is then
    // used, and whether that ends the program.
    void aGameWindowsCloseBox_data()
    {
        QTest::addColumn<QString>("route"); // commands from the one-player table
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("ends");

        QTest::newRow("one-player table") << "" << "frmtw" << true;
        QTest::newRow("one-player table behind Game Info") << "mnuinfo" << "frmtw" << false;
        QTest::newRow("two-player table") << "mnu2playrs" << "frmtw2players" << true;
        QTest::newRow("two-player table behind Game Info") << "mnu2playrs mnuinfo2" << "frmtw2players" << false;
        QTest::newRow("first slots") << "mnuslots" << "frmluckyslots" << true;
    }

    void aGameWindowsCloseBox()
    {
        QFETCH(QString, route);
        QFETCH(QString, window);
        QFETCH(bool, ends);

        Program p;
        p.windows.splashClicked();
        // A route's commands are looked up on the one-player table first, then on the two-player
        // table, which is where mnuinfo2 lives.
        for (const QString &command : route.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            QAction *a = p.windows.frmtw()->findChild<QAction *>(command);
            if (!a)
                a = p.windows.frmtw2players()->findChild<QAction *>(command);
            QVERIFY2(a, qPrintable(command));
            a->trigger();
        }
        p.settle();
        // The window whose close box is used; each row names one of these three.
        const QList<QWidget *> games = {p.windows.frmtw(), p.windows.frmtw2players(), p.windows.frmluckyslots()};
        QWidget *game = *std::find_if(games.begin(), games.end(),
                                      [&](QWidget *w) { return w->objectName() == window; });
        QVERIFY(game->isVisible());

        // An enabled game window's close box ends the program like Exit. One
        // disabled behind Game Info ignores it, as it ignores every other
        // input: Game Info, in front, leads the way back.
        QSignalSpy exits(&p.windows, &WindowSet::exitRequested);
        // The spy is set up before close(), so the count below shows whether exitRequested was
        // emitted during close().
        game->close();
        QCOMPARE(exits.count(), ends ? 1 : 0);
        QCOMPARE(game->isVisible(), !ends);
        // A disabled game window stays up; Game Info's own close box is what brings it back,
        // enabled.
        if (!ends) {
            QVERIFY(!game->isEnabled());
            QVERIFY(p.windows.frminfo()->isVisible());
            p.windows.frminfo()->close();
            QVERIFY(game->isVisible() && game->isEnabled());
        }
    }

    // The first four rows use File, Exit on each game window; the last two use the close box of
    // the two windows the route leaves on top.
    void exitStopsEveryTimerAndEndsAtOnce_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("closeBox"); // otherwise File, Exit

        QTest::newRow("Exit on the one-player table") << "frmtw" << false;
        QTest::newRow("Exit on the two-player table") << "frmtw2players" << false;
        QTest::newRow("Exit on the first slots") << "frmluckyslots" << false;
        QTest::newRow("Exit on the second slots") << "frmluckyslots2" << false;
        QTest::newRow("close box of the two-player table") << "frmtw2players" << true;
        QTest::newRow("close box of the second slots") << "frmluckyslots2" << true;
    }

    // Sets every game going at once, asks for the exit from one window, then checks that late
    // ticks change nothing.
    void exitStopsEveryTimerAndEndsAtOnce()
    {
        QFETCH(QString, window);
        QFETCH(bool, closeBox);

        // Every game of the program busy at once: the dealer drawing while the
        // player waits for the settlement, both slots spinning, every clock
        // running, both guards on.
        Program p;
        p.windows.splashClicked();
        OnePlayerRules &tw = p.windows.frmtw()->rules();
        // The hand starts first, then the four queued values feed the hit and the dealer's draws
        // after Stand, so the dealer is still drawing when the exit comes.
        tw.startClicked();
        p.random.cards({10, 8, 5, 6});
        tw.hitClicked();
        tw.standClicked();
        p.windows.frmtw()->mnuslots->trigger();
        p.windows.frmtw()->mnu2playrs->trigger();
        p.windows.frmtw2players()->rules().startClicked();
        p.windows.frmtw2players()->mnuls2->trigger();
        // Both slot machines started and spinning, so their reel, speech and clock timers are all
        // running.
        for (SlotsWindow *machine : {p.windows.frmluckyslots(), p.windows.frmluckyslots2()}) {
            machine->rules().startClicked();
            machine->rules().spinClicked();
        }
        p.settle();
        // No message yet, so any message found after the exit came from a late tick.
        QVERIFY(p.messages.texts.isEmpty());
        QVERIFY(tw.dealer.isActive() && tw.tmrcheck.isActive());

        // Every plain timer of the running games, the splash's included, since splashClicked does
        // not stop it.
        const QList<GameTimer *> gameTimers = {
            &p.windows.frmsplash()->tmrsplash,
            &tw.tmrtime, &tw.dealer,
            &p.windows.frmtw2players()->rules().tmrtime,
            &p.windows.frmluckyslots()->rules().tmrslots, &p.windows.frmluckyslots()->rules().tmrspeech,
            &p.windows.frmluckyslots()->rules().tmrtime,
            &p.windows.frmluckyslots2()->rules().tmrslots, &p.windows.frmluckyslots2()->rules().tmrspeech,
            &p.windows.frmluckyslots2()->rules().tmrtime,
        };
        // Timers that run on a poke rather than a tick: the dealer's checks and the two guards.
        const QList<ReactiveTimer *> reactions = {&tw.tmrcheck, &tw.tmrdealercheck, p.windows.slotsGuard(),
                                                  p.windows.twoPlayerGuard()};
        for (GameTimer *timer : gameTimers)
            QVERIFY2(timer->isActive(), qPrintable(timer->objectName()));
        for (ReactiveTimer *timer : reactions)
            QVERIFY2(timer->isActive(), qPrintable(timer->objectName()));

        // A card for the dealer's next draw: it would make 19 and bring "Dealer Wins".
        p.random.card(8);
        // Spies from here on, so only the exit itself is counted.
        QSignalSpy exits(&p.windows, &WindowSet::exitRequested);
        const QList<QWidget *> windows = {p.windows.frmsplash(), p.windows.frmtw(), p.windows.frmtw2players(),
                                          p.windows.frmluckyslots(), p.windows.frmluckyslots2()};
        // Looks the window up by its object name among the five windows the route made.
        QWidget *from = nullptr;
        for (QWidget *w : windows)
            if (w->objectName() == window)
                from = w;
        QVERIFY(from);
        // Only the windows that end the program with their close box are used this way; the Exit
        // rows trigger each window's own mnuexit action.
        if (closeBox) {
            from->show(); // the route above left it hidden behind the slots
            from->close();
        } else {
            from->findChild<QAction *>(QStringLiteral("mnuexit"))->trigger();
        }
        QCOMPARE(exits.count(), 1);

        // Ticks that still arrive before the program has wound down do
        // nothing: no card, no reel, no clock, no message ...
        const QString clock = tw.txttime.text();
        // Delivers by hand a tick from every timer and a poke to every reaction, as if they were
        // still queued when the exit came.
        for (GameTimer *timer : gameTimers)
            timer->fire();
        for (ReactiveTimer *timer : reactions)
            timer->poke();
        p.settle();
        QCOMPARE(p.messages.texts, QStringList());
        // The 8 queued for the dealer is still waiting, so no card was drawn after the exit.
        QCOMPARE(p.random.remaining(), 1);
        QCOMPARE(tw.txttime.text(), clock);
        // Still zero, since no splash tick was counted before the exit and the late one was not
        // counted either.
        QCOMPARE(p.windows.frmsplash()->splashticks, 0);
        // ... for every timer was stopped.
        for (GameTimer *timer : gameTimers)
            QVERIFY2(!timer->isActive(), qPrintable(timer->objectName()));
        for (ReactiveTimer *timer : reactions)
            QVERIFY2(!timer->isActive(), qPrintable(timer->objectName()));
        // Every window, the splash included, is hidden by the exit.
        for (QWidget *w : windows)
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    }

    // Opens and closes every help window mid-hand and checks that the hand is left exactly as it
    // was.
    void helpInTheMiddleOfAHandChangesNothing()
    {
        Program p;
        p.windows.splashClicked();
        OnePlayerRules &rules = p.windows.frmtw()->rules();
        // Five values queued before the deal, for the start and the two hits after it.
        p.random.cards({5, 6, 2, 3, 4});
        rules.startClicked();
        rules.hitClicked();
        rules.hitClicked();
        // Nine readings of the hand's state, from cash and both totals to whether Hit is enabled
        // and whether the dealer is drawing.
        const auto snapshot = [&] {
            return QStringList{rules.cash.text(), rules.table.uservalue.text(),
                               rules.table.dealervalue.text(), QString::number(rules.hitcount),
                               QString::number(rules.usertotal), QString::number(rules.dealertotal),
                               rules.lblkovspeech.text(), rules.cmdHit.enabled() ? "hit" : "-",
                               rules.dealer.isActive() ? "drawing" : "-"};
        };
        const QStringList before = snapshot();
        p.windows.frmtw()->mnuinfo->trigger();
        p.windows.frminfo()->mnucv->trigger();
        p.windows.frmcv()->mnuinfo->trigger();
        p.windows.frminfo()->mnu1p->trigger();
        p.windows.frmtw()->mnuabout->trigger();
        // click() on the button itself, with no mouse event, is enough to close About.
        p.windows.frm2()->cmdok->click();
        p.settle();
        // Any change in the cash, the totals, the hit count, Kov's speech or the dealer's drawing
        // shows up as a difference here.
        QCOMPARE(snapshot(), before);
        QVERIFY(p.messages.texts.isEmpty());
    }

    // Chooses mnurb on the one-player table, then opens both slot machines; each Image1 must still
    // draw the standard "kov" picture.
    void theSupervisorKeepsTheStandardPortraitWhateverTheTheme()
    {
        Program p;
        p.windows.splashClicked();
        p.windows.frmtw()->findChild<QAction *>(QStringLiteral("mnurb"))->trigger();
        p.windows.frmtw()->mnuslots->trigger();
        p.windows.frmtw2players()->mnuls2->trigger();
        const QImage standard = pictures::pixmap(QStringLiteral("kov")).toImage();
        for (SlotsWindow *machine : {p.windows.frmluckyslots(), p.windows.frmluckyslots2()}) {
            auto *image = machine->findChild<QLabel *>(QStringLiteral("Image1"));
            QVERIFY(image);
            // Compared as images, since two pixmaps of the same picture need not compare equal.
            QCOMPARE(image->pixmap().toImage(), standard);
        }
    }

    // Each row gives how far the player moves the table before it is hidden and whether the frame
    // should come back on the screen's top edge.
    void windowsComeBackWhereTheyWereHidden_data()
    {
        QTest::addColumn<QPoint>("moveBy"); // where the player takes the table meanwhile
        QTest::addColumn<bool>("toTheTop"); // or whether the frame ends up on the screen's top edge
        QTest::newRow("left where it came up") << QPoint() << false;
        QTest::newRow("moved by the player") << QPoint(40, -25) << false;
        QTest::newRow("title bar dragged above the screen") << QPoint(0, -1000) << true;
    }

    // Hides the table behind the slots and returns three times, checking each time that its frame
    // comes back where it was hidden.
    void windowsComeBackWhereTheyWereHidden()
    {
        QFETCH(QPoint, moveBy);
        QFETCH(bool, toTheTop);
        Program p;
        p.windows.splashClicked();
        OnePlayerWindow *tw = p.windows.frmtw();
        // Waited for so the window system has placed the table before its position is read; 123,
        // 114 are 1845 and 1710 twips at 15 twips a pixel.
        QVERIFY(QTest::qWaitForWindowExposed(tw));
        // The first show puts the client area at 1845, 1710 twips.
        QCOMPARE(tw->client()->mapToGlobal(QPoint()), QPoint(123, 114));
        tw->move(tw->frameGeometry().topLeft() + moveBy);
        // The place to come back to is the frame's place after the move, except in the last row,
        // where it is the top edge of the screen's available area.
        QPoint expected = tw->frameGeometry().topLeft();
        if (toTheTop)
            expected.setY(tw->screen()->availableGeometry().top());
        // Three rounds, so the place holds over repeated hides and is not only right the first
        // time.
        for (int round = 0; round < 3; ++round) {
            tw->mnuslots->trigger();
            QVERIFY(!tw->isVisible());
            p.windows.frmluckyslots()->mnureturn->trigger();
            p.settle();
            QVERIFY(QTest::qWaitForWindowExposed(tw));
            QCOMPARE(tw->frameGeometry().topLeft(), expected);
        }
    }

    // Once the table has a remembered place, showing it again while it is still up must not send
    // it back there.
    void aWindowShownWhileItIsUpStaysWhereThePlayerMovedIt()
    {
        Program p;
        p.windows.splashClicked();
        OnePlayerWindow *tw = p.windows.frmtw();
        QVERIFY(QTest::qWaitForWindowExposed(tw));
        // Hidden once, so the table has a place of its own to come back to ...
        tw->mnuslots->trigger();
        p.windows.frmluckyslots()->mnureturn->trigger();
        p.settle();
        QVERIFY(QTest::qWaitForWindowExposed(tw));
        // ... and then moved by the player.
        tw->move(tw->frameGeometry().topLeft() + QPoint(60, 35));
        const QPoint moved = tw->frameGeometry().topLeft();

        // Information, then 1 Player: the table, up all along, is shown again.
        tw->mnuinfo->trigger();
        QVERIFY(p.windows.frminfo()->isVisible());
        p.windows.frminfo()->mnu1p->trigger();
        p.settle();
        // The table was never hidden on this route, so it stays where the player moved it and not
        // at its remembered place.
        QVERIFY(tw->isVisible() && tw->isEnabled());
        QCOMPARE(tw->frameGeometry().topLeft(), moved);
    }

    // Commands by "window:command" names, from the one-player table.
    static void follow(Program &p, const QString &route)
    {
        // The windows a route may name, by object name.
        const QHash<QString, QWidget *> windows = {
            {QStringLiteral("frmtw"), p.windows.frmtw()},     {QStringLiteral("frmtw2players"), p.windows.frmtw2players()},
            {QStringLiteral("frminfo"), p.windows.frminfo()}, {QStringLiteral("frmcv"), p.windows.frmcv()},
            {QStringLiteral("frmluckyslots"), p.windows.frmluckyslots()},
            {QStringLiteral("frmluckyslots2"), p.windows.frmluckyslots2()}, {QStringLiteral("frm2"), p.windows.frm2()},
        };
        // Steps are separated by spaces, and each is "window:command".
        for (const QString &step : route.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList parts = step.split(QLatin1Char(':'));
            auto *command = windows.value(parts.value(0))->findChild<QAction *>(parts.value(1));
            // A failed QVERIFY2 returns from follow() only, not from the test, so callers check
            // currentTestFailed() afterwards.
            QVERIFY2(command, qPrintable(step));
            command->trigger();
            // Settled after each step, so guards act before the next command.
            p.settle();
        }
    }

    // Each row gives a route from the one-player table and the window that must then be active.
    void theWindowACommandShowsHasTheKeyboard_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("front");
        QTest::newRow("Information") << "frmtw:mnuinfo" << "frminfo";
        QTest::newRow("Card Values from Game Info") << "frmtw:mnuinfo frminfo:mnucv" << "frmcv";
        QTest::newRow("Game Information from Card Values")
            << "frmtw:mnuinfo frminfo:mnucv frmcv:mnuinfo" << "frminfo";
        QTest::newRow("Card Values from Game Info over two players")
            << "frmtw:mnu2playrs frmtw2players:mnuinfo2 frminfo:mnucv" << "frmcv";
        QTest::newRow("1 Player from Game Info, the table up all along") << "frmtw:mnuinfo frminfo:mnu1p"
                                                                         << "frmtw";
        QTest::newRow("1 Player from Card Values, the table up all along")
            << "frmtw:mnuinfo frminfo:mnucv frmcv:mnu1p" << "frmtw";
        QTest::newRow("2 Player from Game Info over two players")
            << "frmtw:mnu2playrs frmtw2players:mnuinfo2 frminfo:mnu2p" << "frmtw2players";
        QTest::newRow("2 Player from Card Values over two players")
            << "frmtw:mnu2playrs frmtw2players:mnuinfo2 frminfo:mnucv frmcv:mnu2p" << "frmtw2players";
        QTest::newRow("2 Players!") << "frmtw:mnu2playrs" << "frmtw2players";
        QTest::newRow("Lucky Slots!") << "frmtw:mnuslots" << "frmluckyslots";
        QTest::newRow("Return to 21!") << "frmtw:mnuslots frmluckyslots:mnureturn" << "frmtw";
        QTest::newRow("Lucky Slots from two players") << "frmtw:mnu2playrs frmtw2players:mnuls2"
                                                      << "frmluckyslots2";
        QTest::newRow("Return to two players") << "frmtw:mnu2playrs frmtw2players:mnuls2 frmluckyslots2:mnureturn2"
                                               << "frmtw2players";
        QTest::newRow("About") << "frmtw:mnuabout" << "frm2";
        QTest::newRow("About from two players") << "frmtw:mnu2playrs frmtw2players:mnuabout2" << "frm2";
    }

    // Checks that after each route the window the last command brought up holds the keyboard
    // focus.
    void theWindowACommandShowsHasTheKeyboard()
    {
        QFETCH(QString, route);
        QFETCH(QString, front);
        Program p;
        p.windows.splashClicked();
        // The table must hold the focus first, so any later change of the active window comes from
        // the route.
        QVERIFY(QTest::qWaitForWindowActive(p.windows.frmtw()));
        follow(p, route);
        // Stops if follow() failed, since its QVERIFY2 only left the helper.
        if (QTest::currentTestFailed())
            return;
        // Activation arrives from the window system later, so the test waits for an active window
        // before reading its name.
        QTRY_VERIFY(QApplication::activeWindow());
        QCOMPARE(QApplication::activeWindow()->objectName(), front);
    }

    // What each picture of a window shows, by its name.
    static QHash<QString, QImage> picturesOf(QWidget *window)
    {
        // Only visible labels with a pixmap count; grab() renders each as it is drawn now, so a
        // label greyed out for a disabled window would differ.
        QHash<QString, QImage> shown;
        for (QLabel *picture : window->findChildren<QLabel *>())
            if (!picture->pixmap().isNull() && picture->isVisible())
                shown.insert(picture->objectName(), picture->grab().toImage());
        return shown;
    }

    void aTableBehindGameInfoKeepsItsLook_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("table");
        QTest::newRow("one player") << "frmtw:mnuinfo" << "frmtw";
        QTest::newRow("two players") << "frmtw:mnu2playrs frmtw2players:mnuinfo2" << "frmtw2players";
    }

    // Checks that a table disabled behind Game Info draws every picture just as it did while
    // enabled.
    void aTableBehindGameInfoKeepsItsLook()
    {
        QFETCH(QString, route);
        QFETCH(QString, table);
        Program p;
        p.windows.splashClicked();
        // Cards on the table, so faces are among the pictures.
        p.windows.frmtw()->rules().table.scan(CardTable::Bottom, {7, 11, 0, 0, 0});
        p.windows.frmtw()->rules().table.scan(CardTable::Top, {10, 0, 0, 0, 0});
        // Every step but the last; for the one-step route "frmtw:mnuinfo" this is empty, and
        // follow() runs nothing.
        follow(p, route.section(QLatin1Char(' '), 0, -2));
        QWidget *shown = table == QLatin1String("frmtw") ? static_cast<QWidget *>(p.windows.frmtw())
                                                         : static_cast<QWidget *>(p.windows.frmtw2players());
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        const QHash<QString, QImage> enabled = picturesOf(shown);
        // More than one picture, so the card faces scanned above are among those compared.
        QVERIFY(enabled.size() > 1);
        // Only the last step, the one that opens Game Info.
        follow(p, route.section(QLatin1Char(' '), -1));
        QVERIFY(p.windows.frminfo()->isVisible());
        QVERIFY(!shown->isEnabled());
        const QHash<QString, QImage> disabled = picturesOf(shown);
        // The same pictures are still visible, and each must match its enabled image.
        QCOMPARE(disabled.keys().size(), enabled.keys().size());
        for (auto it = enabled.cbegin(); it != enabled.cend(); ++it)
            QVERIFY2(disabled.value(it.key()) == it.value(), qPrintable(it.key()));
    }

    // After splashClicked, going to two players and back gives the same one-player table object
    // rather than a new one.
    void eachWindowIsMadeOnceAndOnlyWhenNeeded()
    {
        Program p;
        const QStringList later = {"frmtw", "frmtw2players", "frmluckyslots", "frmluckyslots2",
                                   "frminfo", "frmcv", "frm2"};
        for (const QString &name : later)
            QVERIFY2(!p.windows.exists(name), qPrintable(name));
        p.windows.splashClicked();
        OnePlayerWindow *tw = p.windows.frmtw();
        p.windows.frmtw()->mnu2playrs->trigger();
        p.windows.frmtw2players()->mnu1plyer->trigger();
        QCOMPARE(p.windows.frmtw(), tw);
        // Both 21 tables seed the one random source when they are made, so making the same table
        // twice would raise this count.
        QCOMPARE(p.random.seeds, 2); // the 21 tables reseed the one random source
    }
};

QTEST_MAIN(WindowSetTest)
#include "tst_windowset.moc"
