#include "aboutwindow.h"
#include "cardvalueswindow.h"
#include "fonts.h"
#include "infowindow.h"
#include "oneplayerwindow.h"
#include "pictures.h"
#include "recordedmessages.h"
#include "recordingjukebox.h"
#include "scriptedrandom.h"
#include "slotswindow.h"
#include "splashwindow.h"
#include "timers.h"
#include "twoplayerwindow.h"
#include "windowset.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The window set with its real windows, switched by its commands; timers are
// ticked by hand and the guards' queued ticks delivered with settle().
class WindowSetTest : public QObject
{
    Q_OBJECT

    struct Program
    {
        ScriptedRandom random;
        RecordedMessages messages;
        RecordingJukebox jukebox;
        WindowSet windows{random, messages, jukebox, [] {}};

        Program() { windows.startUp(); }
        void settle()
        {
            for (int i = 0; i < 4; ++i)
                QCoreApplication::processEvents();
        }
        void splashTick() { windows.frmsplash()->tmrsplash.fire(); settle(); }
        bool twShown() { return windows.frmtw()->isVisible(); }
    };

private slots:
    void initTestCase()
    {
        GameTimer::setClockDriven(false);
        installFontSubstitutes();
    }

    void theSplashHandsOverAtItsSecondTick()
    {
        Program p;
        QVERIFY(p.windows.frmsplash()->isVisible());
        QVERIFY(!p.windows.exists(QStringLiteral("frmtw")));
        QVERIFY(p.windows.frmsplash()->tmrsplash.isActive());
        QCOMPARE(p.windows.frmsplash()->tmrsplash.interval(), 4000);

        p.splashTick(); // 4 seconds: nothing yet
        QVERIFY(!p.windows.exists(QStringLiteral("frmtw")));
        p.splashTick(); // 8 seconds
        QVERIFY(p.twShown());
        QVERIFY(!p.windows.frmsplash()->isVisible());
        // The timer keeps ticking for good; later ticks change nothing.
        p.windows.frmtw()->hide();
        for (int i = 0; i < 5; ++i)
            p.splashTick();
        QVERIFY(!p.twShown());
        QCOMPARE(p.windows.frmsplash()->splashticks, 7);
    }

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
        QTest::newRow("left press released off the splash") << "lblsplash" << Qt::LeftButton << false << false;
    }

    void onlyALeftClickHandsOverAtOnce()
    {
        QFETCH(QString, target);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, releasedOnTheSplash);
        QFETCH(bool, handsOver);

        Program p;
        p.splashTick();
        QWidget *on = p.windows.frmsplash()->findChild<QWidget *>(target);
        QVERIFY(on);
        const QPoint inside(20, 20);
        // Beyond the splash's far corner, wherever the target lies on it.
        const QPoint outside = on->mapFrom(p.windows.frmsplash(), QPoint(p.windows.frmsplash()->width() + 40,
                                                                        p.windows.frmsplash()->height() + 40));
        QTest::mousePress(on, button, {}, inside);
        QVERIFY(!p.windows.exists(QStringLiteral("frmtw"))); // a press alone is no click
        QTest::mouseRelease(on, button, {}, releasedOnTheSplash ? inside : outside);
        QCOMPARE(p.windows.exists(QStringLiteral("frmtw")) && p.twShown(), handsOver);
        QCOMPARE(p.windows.frmsplash()->isVisible(), !handsOver);

        // The timer goes on all the same: its second tick shows the table again.
        if (p.windows.exists(QStringLiteral("frmtw")))
            p.windows.frmtw()->hide();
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

    void aRunningGuardHidesTheTableThatTheSplashShowsAgain()
    {
        QFETCH(QString, route);
        Program p;
        p.windows.splashClicked();
        if (route == QLatin1String("slots")) {
            p.windows.frmtw()->mnuslots->trigger();
            QVERIFY(p.windows.frmluckyslots()->isVisible());
        } else {
            p.windows.frmtw()->mnu2playrs->trigger();
            QVERIFY(p.windows.frmtw2players()->isVisible());
            QVERIFY(p.windows.frmtw2players()->isEnabled());
            QVERIFY(!p.windows.frmtw()->isEnabled());
            if (route == QLatin1String("two-slots")) {
                p.windows.frmtw2players()->mnuls2->trigger();
                QVERIFY(p.windows.frmluckyslots2()->isVisible());
                QVERIFY(!p.windows.frmtw2players()->isVisible());
            }
        }
        p.settle();
        QVERIFY(!p.twShown());

        p.splashTick();
        p.splashTick(); // the splash's late hand-over shows the table ...
        QVERIFY(!p.twShown()); // ... and the guard hides it again at once
    }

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
        p.splashTick();
        p.splashTick();
        QVERIFY(p.twShown());
    }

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

    void closeBoxesNeverStrandThePlayer()
    {
        Program p;
        p.windows.splashClicked();
        // A help window's close box leads back to the game that opened it, enabled.
        p.windows.frmtw()->mnu2playrs->trigger();
        p.windows.frmtw2players()->mnuinfo2->trigger();
        p.windows.frminfo()->close();
        QVERIFY(!p.windows.frminfo()->isVisible());
        QVERIFY(p.windows.frmtw2players()->isVisible() && p.windows.frmtw2players()->isEnabled());

        p.windows.frmtw2players()->mnu1plyer->trigger();
        p.windows.frmtw()->mnuinfo->trigger();
        p.windows.frminfo()->mnucv->trigger();
        p.windows.frmcv()->close();
        QVERIFY(!p.windows.frmcv()->isVisible());
        QVERIFY(p.twShown() && p.windows.frmtw()->isEnabled());

        // A game window's close box ends the program like Exit.
        QSignalSpy exits(&p.windows, &WindowSet::exitRequested);
        p.windows.frmtw()->close();
        QCOMPARE(exits.count(), 1);
        QVERIFY(!p.twShown());
    }

    void exitFromEveryGameWindowEndsAtOnce()
    {
        Program p;
        p.windows.splashClicked();
        QSignalSpy exits(&p.windows, &WindowSet::exitRequested);
        // A dealer drawing in the background does not hold the exit up.
        p.random.cards({5, 6, 2, 3});
        OnePlayerRules &rules = p.windows.frmtw()->rules();
        rules.startClicked();
        rules.hitClicked();
        QVERIFY(rules.dealer.isActive());
        const QList<QAction *> exitCommands = {
            p.windows.frmtw()->mnuexit, p.windows.frmtw2players()->mnuexit,
            p.windows.frmluckyslots()->mnuexit, p.windows.frmluckyslots2()->mnuexit};
        for (QAction *exit : exitCommands) {
            p.windows.frmtw()->show();
            exit->trigger();
        }
        QCOMPARE(exits.count(), 4);
        QVERIFY(!p.twShown());
        QVERIFY(p.messages.texts.isEmpty());
    }

    void helpInTheMiddleOfAHandChangesNothing()
    {
        Program p;
        p.windows.splashClicked();
        OnePlayerRules &rules = p.windows.frmtw()->rules();
        p.random.cards({5, 6, 2, 3, 4});
        rules.startClicked();
        rules.hitClicked();
        rules.hitClicked();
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
        p.windows.frm2()->cmdok->click();
        p.settle();
        QCOMPARE(snapshot(), before);
        QVERIFY(p.messages.texts.isEmpty());
    }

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
            QCOMPARE(image->pixmap().toImage(), standard);
        }
    }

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
        QCOMPARE(p.random.seeds, 2); // the 21 tables reseed the one random source
    }
};

QTEST_MAIN(WindowSetTest)
#include "tst_windowset.moc"
