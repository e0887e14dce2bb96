#include "aboutwindow.h"
#include "fonts.h"
#include "oneplayerwindow.h"
#include "programfixture.h"
#include "slotswindow.h"
#include "timers.h"
#include "twoplayerwindow.h"
#include "windowset.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// A player without a mouse: every game window is played with Tab, Space and
// Enter (and the access keys), through the real windows of the window set.
class KeyboardTest : public QObject
{
    Q_OBJECT

    struct Program : ProgramFixture
    {
        QWidget *window(const QString &name)
        {
            if (name == QLatin1String("frmtw"))
                return windows.frmtw();
            if (name == QLatin1String("frmtw2players"))
                return windows.frmtw2players();
            if (name == QLatin1String("frmluckyslots"))
                return windows.frmluckyslots();
            if (name == QLatin1String("frmluckyslots2"))
                return windows.frmluckyslots2();
            return windows.frm2();
        }
    };

    // Shows a window as the player gets it and waits until it takes the keys.
    static bool present(QWidget *window)
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }

    static QString focused()
    {
        QWidget *w = QApplication::focusWidget();
        return w ? w->objectName() : QStringLiteral("(nothing)");
    }

    // A key pressed and let go, as the player types it: it goes to the control in focus.
    static void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QTest::keyClick(target, Qt::Key(k), modifiers);
    }

    // The colour of a button where the first dot of its focus frame goes.
    static QColor dotAt(QPushButton *button) { return QColor(button->grab().toImage().pixel(4, 4)); }

private slots:
    void initTestCase()
    {
        GameTimer::setClockDriven(false);
        installFontSubstitutes();
    }

    void tabVisitsTheControlsInReadingOrder_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("order");
        // By the places of the controls: top to bottom, left to right within a line.
        // The boxes that show a value (the clock, the totals) are not on the way.
        QTest::newRow("frmtw") << "frmtw" << QStringList{"cmdStart", "cmdHit", "cmdStand", "cmdClear"};
        QTest::newRow("frmtw2players")
            << "frmtw2players" << QStringList{"cmdStart", "cmdHit2", "cmdStand", "cmdClear", "cmdHit"};
        QTest::newRow("frmluckyslots") << "frmluckyslots" << QStringList{"cmdstart", "cmdspin", "cmdRestart"};
        QTest::newRow("frmluckyslots2") << "frmluckyslots2" << QStringList{"cmdstart", "cmdspin", "cmdRestart"};
    }

    void tabVisitsTheControlsInReadingOrder()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, order);

        Program p;
        QWidget *w = p.window(window);
        QVERIFY(present(w));
        // A fresh window has Start in hand; Enter starts the game (which shows the one-player clock).
        QCOMPARE(focused(), order.first());
        key(Qt::Key_Return);
        // Every button usable at once, so Tab has them all to visit.
        for (QPushButton *b : w->findChildren<QPushButton *>())
            b->setEnabled(true);
        w->findChild<QWidget *>(order.first())->setFocus();

        for (qsizetype i = 1; i <= order.size(); ++i) {
            key(Qt::Key_Tab);
            QCOMPARE(focused(), order[i % order.size()]);
        }
        for (qsizetype i = order.size() - 1; i >= 0; --i) {
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(focused(), order[i]);
        }
    }

    void aFreshWindowStartsOnEnterOrSpace_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const char *window : {"frmtw", "frmtw2players", "frmluckyslots", "frmluckyslots2"}) {
            QTest::addRow("%s, Return", window) << window << int(Qt::Key_Return) << int(Qt::NoModifier);
            QTest::addRow("%s, Enter", window) << window << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
            QTest::addRow("%s, Space", window) << window << int(Qt::Key_Space) << int(Qt::NoModifier);
        }
    }

    void aFreshWindowStartsOnEnterOrSpace()
    {
        QFETCH(QString, window);
        QFETCH(int, key);
        QFETCH(int, modifiers);

        Program p;
        QWidget *w = p.window(window);
        QVERIFY(present(w));
        auto *start = w->findChild<QPushButton *>(window.startsWith(QLatin1String("frmluckyslots"))
                                                      ? QStringLiteral("cmdstart")
                                                      : QStringLiteral("cmdStart"));
        QVERIFY(start->hasFocus());
        KeyboardTest::key(key, Qt::KeyboardModifiers(modifiers));
        QVERIFY(!start->isEnabled());
        // Start gives the keys on to the next control that can be pressed.
        QCOMPARE(focused(), QStringList({"cmdHit", "cmdHit2", "cmdspin"}).value(
                                window == QLatin1String("frmtw") ? 0 : window == QLatin1String("frmtw2players") ? 1 : 2));
    }

    void aOnePlayerHandWithTheKeyboardAlone()
    {
        Program p;
        OnePlayerWindow *w = p.windows.frmtw();
        OnePlayerRules &r = w->rules();
        QVERIFY(present(w));
        key(Qt::Key_Return); // Start Game

        // A ten and an ace: 21 at once. The dealer's 2 and 3 draw on.
        p.random.cards({10, 11, 2, 3});
        QCOMPARE(focused(), QStringLiteral("cmdHit"));
        key(Qt::Key_Return);
        QCOMPARE(r.hitcount, 1);
        QCOMPARE(p.messages.take(), QStringList{"You hit 21! Congratulations!"});
        // Hit and Stand are spent; the keyboard is on Clear Cards, which came on.
        QTRY_COMPARE(focused(), QStringLiteral("cmdClear"));
        p.random.remark(5);
        key(Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(r.lblkovspeech.text(), OnePlayerRules::remarks[5]);
        QCOMPARE(r.hitcount, 0);

        // Back to Hit past the spent Stand, deal, then stand with Space.
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), QStringLiteral("cmdHit"));
        p.random.cards({2, 3, 4, 5});
        key(Qt::Key_Space);
        QCOMPARE(r.hitcount, 1);
        key(Qt::Key_Tab);
        QCOMPARE(focused(), QStringLiteral("cmdStand"));
        key(Qt::Key_Space);
        QCOMPARE(r.userstood, 1);
        QVERIFY(!r.cmdHit.enabled() && !r.cmdStand.enabled());
        QCOMPARE(p.random.remaining(), 0);
    }

    void aTwoPlayerHandWithTheKeyboardAlone()
    {
        Program p;
        TwoPlayerWindow *w = p.windows.frmtw2players();
        TwoPlayerRules &r = w->rules();
        QVERIFY(present(w));
        key(Qt::Key_Return); // Start Game, the default button
        QCOMPARE(focused(), QStringLiteral("cmdHit2"));

        p.random.cards({2, 3});
        key(Qt::Key_Space);
        QCOMPARE(r.p2hits, 1);
        // Tab passes the total boxes and the clock by; a box clicked into
        // takes typing and gives the keys on with Tab, in reading order (Stand
        // and Clear Cards are off).
        QTest::mouseClick(w->findChild<QLineEdit *>("dealervalue"), Qt::LeftButton);
        QCOMPARE(focused(), QStringLiteral("dealervalue"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
        key(Qt::Key_Tab);
        QCOMPARE(focused(), QStringLiteral("cmdHit"));

        p.random.cards({4, 5});
        key(Qt::Key_Return);
        QCOMPARE(r.p1hits, 1);
        QVERIFY(r.cmdStand.enabled());
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), QStringLiteral("cmdStand"));
        key(Qt::Key_Return);
        QCOMPARE(p.messages.take(), QStringList{"P1 wins!"});
        // Stand was spent, and Clear Cards came on: the keys are there.
        QTRY_COMPARE(focused(), QStringLiteral("cmdClear"));
        key(Qt::Key_Return);
        QCOMPARE(r.p1hits + r.p2hits, 0);
        QVERIFY(r.cmdHit.enabled() && r.cmdHit2.enabled());
        QCOMPARE(p.random.remaining(), 0);
    }

    // When the game disables the button that has the keyboard, the keys go to
    // the button it enables next (Clear Cards, Spin again), never into a box
    // that only shows a value, at any step on the way.
    void theKeyboardNeverLandsInAValueBox_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QList<int>>("chances"); // cards, or reel digits on the slot machine
        // Buttons pressed with Space where the keyboard is put on them; "click
        // X" presses with the mouse; "tick X" fires the rules' timer X.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("keysAfter");

        QTest::newRow("frmtw, 21 at the first Hit") << "frmtw" << QList<int>{10, 11, 2, 3}
                                                    << QStringList{"cmdHit"} << "cmdClear";
        QTest::newRow("frmtw, a bust on a later Hit")
            << "frmtw" << QList<int>{10, 5, 10, 4, 9} << QStringList{"cmdHit", "cmdHit"} << "cmdClear";
        QTest::newRow("frmtw, Stand, then the settlement")
            << "frmtw" << QList<int>{10, 9, 10, 7} << QStringList{"cmdHit", "cmdStand"} << "cmdClear";
        QTest::newRow("frmtw, the fifth card")
            << "frmtw" << QList<int>{1, 1, 10, 9, 1, 1, 11} << QStringList{"cmdHit", "cmdHit", "cmdHit", "cmdHit"}
            << "cmdClear";
        QTest::newRow("frmtw, the dealer's bust on his timer")
            << "frmtw" << QList<int>{10, 8, 5, 9, 9} << QStringList{"cmdHit", "tick dealer"} << "cmdClear";
        QTest::newRow("frmtw2players, P1 wins at Stand")
            << "frmtw2players" << QList<int>{10, 9, 10, 8} << QStringList{"cmdHit", "cmdHit2", "cmdStand"}
            << "cmdClear";
        QTest::newRow("frmtw2players, P2 busts on the deal")
            << "frmtw2players" << QList<int>{11, 11} << QStringList{"cmdHit2"} << "cmdClear";
        QTest::newRow("frmluckyslots, a spin") << "frmluckyslots" << QList<int>{1, 2, 3}
                                               << QStringList{"cmdspin", "tick tmrslots"} << "cmdspin";
        QTest::newRow("frmluckyslots2, a spin") << "frmluckyslots2" << QList<int>{1, 2, 3}
                                                << QStringList{"cmdspin", "tick tmrslots"} << "cmdspin";
        // A mouse player's focus is left where Qt puts it: on no box either.
        QTest::newRow("frmtw, 21 at a clicked Hit")
            << "frmtw" << QList<int>{10, 11, 2, 3} << QStringList{"click cmdHit"} << "(nothing)";
    }

    void theKeyboardNeverLandsInAValueBox()
    {
        QFETCH(QString, window);
        QFETCH(QList<int>, chances);
        QFETCH(QStringList, steps);
        QFETCH(QString, keysAfter);

        Program p;
        QWidget *w = p.window(window);
        QVERIFY(present(w));
        key(Qt::Key_Return); // Start
        for (int chance : chances) {
            if (window.startsWith(QLatin1String("frmluckyslots")))
                p.random.digit(chance);
            else
                p.random.card(chance);
        }
        auto notInABox = [] {
            QWidget *f = QApplication::focusWidget();
            return !qobject_cast<QLineEdit *>(f);
        };
        for (const QString &step : steps) {
            const QStringList words = step.split(QLatin1Char(' '));
            if (words.first() == QLatin1String("tick")) {
                if (auto *one = dynamic_cast<OnePlayerWindow *>(w))
                    one->rules().dealer.fire();
                else
                    for (int i = 0; i < 3; ++i)
                        static_cast<SlotsWindow *>(w)->rules().tmrslots.fire();
            } else if (words.first() == QLatin1String("click")) {
                QTest::mouseClick(w->findChild<QPushButton *>(words.last()), Qt::LeftButton);
            } else {
                auto *button = w->findChild<QPushButton *>(step);
                QVERIFY2(button->isEnabled(), qPrintable(step));
                button->setFocus(Qt::TabFocusReason);
                key(Qt::Key_Space);
            }
            QVERIFY2(notInABox(), qPrintable(step + " left the keys in " + focused()));
            QCoreApplication::processEvents();
            QVERIFY2(notInABox(), qPrintable(step + " left the keys in " + focused()));
        }
        QTRY_COMPARE(focused(), keysAfter);
        QCOMPARE(p.random.remaining(), 0);
    }

    void aSpinWithTheKeyboardAlone_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("frmluckyslots") << "frmluckyslots";
        QTest::newRow("frmluckyslots2") << "frmluckyslots2";
    }

    void aSpinWithTheKeyboardAlone()
    {
        QFETCH(QString, window);
        Program p;
        auto *w = static_cast<SlotsWindow *>(p.window(window));
        SlotsRules &r = w->rules();
        QVERIFY(present(w));
        key(Qt::Key_Return);
        QCOMPARE(focused(), QStringLiteral("cmdspin"));
        auto spin = [&](std::initializer_list<int> digits) {
            p.random.digits(digits);
            for (int i = 0; i < 3; ++i)
                r.tmrslots.fire();
        };

        key(Qt::Key_Return);
        QVERIFY(r.tmrslots.isActive() && !r.cmdspin.enabled());
        spin({1, 2, 3});
        QCOMPARE(r.cash.text(), QStringLiteral("0.95"));
        // Spin was spent while its reels turned; it has the keys again.
        QTRY_COMPARE(focused(), QStringLiteral("cmdspin"));
        key(Qt::Key_Space);
        spin({4, 5, 6});
        QCOMPARE(r.cash.text(), QStringLiteral("0.9"));
        QCOMPARE(p.random.remaining(), 0);
    }

    void accessKeysStillPress_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("frmluckyslots") << "frmluckyslots";
        QTest::newRow("frmluckyslots2") << "frmluckyslots2";
    }

    void accessKeysStillPress()
    {
        QFETCH(QString, window);
        Program p;
        auto *w = static_cast<SlotsWindow *>(p.window(window));
        SlotsRules &r = w->rules();
        QVERIFY(present(w));
        // The focus on the clock box: the access keys work from anywhere in the window.
        w->findChild<QWidget *>(QStringLiteral("txttime"))->setFocus();
        key(Qt::Key_G, Qt::AltModifier); // Start &Game
        QTRY_VERIFY(!r.cmdstart.enabled());
        QCOMPARE(r.cash.text(), QStringLiteral("1"));
        key(Qt::Key_S, Qt::AltModifier); // &Spin
        QTRY_VERIFY(r.tmrslots.isActive());
        QVERIFY(!r.cmdspin.enabled());
    }

    void aHeldEnterPressesOnce()
    {
        Program p;
        OnePlayerWindow *w = p.windows.frmtw();
        QVERIFY(present(w));
        key(Qt::Key_Return);
        QCOMPARE(focused(), QStringLiteral("cmdHit"));
        p.random.cards({2, 3, 4, 5});
        QWidget *hit = QApplication::focusWidget();
        for (bool repeat : {false, true, true, true}) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
            QApplication::sendEvent(hit, &press);
        }
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(hit, &release);
        QCOMPARE(w->rules().hitcount, 1);
    }

    void aboutClosesOnEnterOrSpace_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    }

    void aboutClosesOnEnterOrSpace()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Program p;
        p.windows.twAbout();
        AboutWindow *about = p.windows.frm2();
        QVERIFY(present(about));
        QCOMPARE(focused(), QStringLiteral("cmdok"));
        KeyboardTest::key(key, Qt::KeyboardModifiers(modifiers));
        QVERIFY(!about->isVisible());
    }

    void theFocusShowsOnceTheKeyboardIsUsed_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QColor>("startDots");
        QTest::addColumn<QString>("next");
        // Dark dots on the desktop's light buttons and the yellow face, light
        // dots on the blue one.
        QTest::newRow("frmtw") << "frmtw" << "cmdStart" << QColor(Qt::black) << "cmdHit";
        QTest::newRow("frmtw2players") << "frmtw2players" << "cmdStart" << QColor(Qt::black) << "cmdHit2";
        QTest::newRow("frmluckyslots") << "frmluckyslots" << "cmdstart" << QColor(Qt::white) << "cmdspin";
    }

    void theFocusShowsOnceTheKeyboardIsUsed()
    {
        QFETCH(QString, window);
        QFETCH(QString, start);
        QFETCH(QColor, startDots);
        QFETCH(QString, next);

        Program p;
        QWidget *w = p.window(window);
        QVERIFY(present(w));
        auto *startButton = w->findChild<QPushButton *>(start);
        QVERIFY(startButton->hasFocus());
        // A freshly shown window looks as it always did: no focus frame yet.
        QVERIFY2(dotAt(startButton) != startDots, qPrintable(dotAt(startButton).name()));
        // Tab shows it, as a dotted frame inside the edge (here the focus goes
        // round and back to Start).
        do
            key(Qt::Key_Tab);
        while (!startButton->hasFocus());
        QCOMPARE(dotAt(startButton), startDots);
    }

    void theFocusShowsOnceAButtonIsPressedWithAKey_data() { theFocusShowsOnceTheKeyboardIsUsed_data(); }

    void theFocusShowsOnceAButtonIsPressedWithAKey()
    {
        QFETCH(QString, window);
        QFETCH(QString, next);

        Program p;
        QWidget *w = p.window(window);
        QVERIFY(present(w));
        key(Qt::Key_Space);
        // Start is spent; the button that took the focus over shows it.
        QCOMPARE(focused(), next);
        QCOMPARE(dotAt(w->findChild<QPushButton *>(next)), QColor(Qt::black));
    }

    void theMouseAloneShowsNoFocusFrame_data() { theFocusShowsOnceTheKeyboardIsUsed_data(); }

    void theMouseAloneShowsNoFocusFrame()
    {
        QFETCH(QString, window);
        QFETCH(QString, start);
        QFETCH(QString, next);

        Program p;
        QWidget *w = p.window(window);
        QVERIFY(present(w));
        QTest::mouseClick(w->findChild<QPushButton *>(start), Qt::LeftButton);
        QCOMPARE(focused(), next);
        QVERIFY(dotAt(w->findChild<QPushButton *>(next)) != QColor(Qt::black));
    }
};

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
