#include "fonts.h"
#include "messages.h"
#include "oneplayerwindow.h"
#include "programfixture.h"
#include "recordingjukebox.h"
#include "screenreaderlog.h"
#include "slotswindow.h"
#include "timers.h"
#include "twoplayerwindow.h"
#include "windowset.h"

#include <QAccessibleTextInterface>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// A player who plays by ear: what reaches the screen reader as the games are
// played through the real windows of the window set.
class ScreenReaderTest : public QObject
{
    Q_OBJECT

    // The reader first, so that it hears only what the windows pass on.
    struct Program
    {
        ScreenReaderLog reader;
        ProgramFixture program;

        QWidget *window(const QString &name)
        {
            WindowSet &w = program.windows;
            if (name == QLatin1String("frmtw"))
                return w.frmtw();
            if (name == QLatin1String("frmtw2players"))
                return w.frmtw2players();
            if (name == QLatin1String("frmluckyslots"))
                return w.frmluckyslots();
            return w.frmluckyslots2();
        }
    };

    static bool present(QWidget *window)
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }

    static void press(QWidget *window, const QString &button)
    {
        auto *b = window->findChild<QPushButton *>(button);
        QVERIFY2(b && b->isEnabled(), qPrintable(button));
        b->click();
        RecordedMessages::runEventLoop();
    }

private slots:
    void initTestCase()
    {
        GameTimer::setClockDriven(false);
        installFontSubstitutes();
    }

    void aOnePlayerHandIsHeardAsItIsDealt_data()
    {
        QTest::addColumn<QList<int>>("cards");
        // H Hit, S Stand, T a tick of the dealer's timer.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("heard");
        QTest::addColumn<QStringList>("messages");

        QTest::newRow("stand while the dealer draws")
            << QList<int>{2, 3, 10, 4, 6, 3} << "HHTS"
            << QStringList{"You draw a two and a three: 5. KOV draws a ten and a four: 14.",
                           "You draw a six: 11.", "KOV draws a three: 17.", "Cash: $950."}
            << QStringList{"Dealer Wins"};
        QTest::newRow("twenty-one at once, the money after OK")
            << QList<int>{10, 11, 5, 6} << "H"
            << QStringList{"Cash: $1100.", "You draw a ten and an ace: 21. KOV draws a five and a six: 11."}
            << QStringList{"You hit 21! Congratulations!"};
        QTest::newRow("zero and eight, the dealer busts on his timer")
            << QList<int>{0, 8, 10, 5, 9} << "HT"
            << QStringList{"You draw a zero and an eight: 8. KOV draws a ten and a five: 15.",
                           "KOV draws a nine: 24."}
            << QStringList{"Dealer busts!"};
        QTest::newRow("five cards for the dealer, the closing tick silent")
            << QList<int>{2, 2, 2, 2, 2, 2, 2} << "HTTTT"
            << QStringList{"You draw a two and a two: 4. KOV draws a two and a two: 4.",
                           "KOV draws a two: 6.", "KOV draws a two: 8.", "KOV draws a two: 10."}
            << QStringList{};
        QTest::newRow("the fifth card")
            << QList<int>{1, 1, 10, 9, 1, 1, 11} << "HHHH"
            << QStringList{"You draw a one and a one: 2. KOV draws a ten and a nine: 19.",
                           "You draw a one: 3.", "You draw a one: 4.", "You draw an ace: 15.", "Cash: $950."}
            << QStringList{"Dealer Wins"};
    }

    void aOnePlayerHandIsHeardAsItIsDealt()
    {
        QFETCH(QList<int>, cards);
        QFETCH(QString, steps);
        QFETCH(QStringList, heard);
        QFETCH(QStringList, messages);

        Program p;
        auto *w = static_cast<OnePlayerWindow *>(p.window("frmtw"));
        QVERIFY(present(w));
        press(w, "cmdStart");
        QCOMPARE(p.reader.takeAnnouncements(), QStringList{"Cash: $1000."});

        for (int card : cards)
            p.program.random.card(card);
        for (QChar step : steps) {
            if (step == 'H')
                press(w, "cmdHit");
            else if (step == 'S')
                press(w, "cmdStand");
            else
                w->rules().dealer.fire();
            RecordedMessages::runEventLoop();
        }
        // Each announcement is an object of its own that keeps its words, at
        // least for the last few, however fast they came.
        const qsizetype last = std::min<qsizetype>(3, heard.size());
        QCOMPARE(p.reader.wordsNow(last), heard.mid(heard.size() - last));
        QCOMPARE(p.reader.takeAnnouncements(), heard);
        QCOMPARE(p.program.messages.take(), messages);
        QCOMPARE(p.program.random.remaining(), 0);
    }

    void aTwoPlayerHandIsHeardAsItIsDealt()
    {
        Program p;
        auto *w = static_cast<TwoPlayerWindow *>(p.window("frmtw2players"));
        QVERIFY(present(w));
        press(w, "cmdStart");
        p.program.random.cards({2, 3, 4, 5, 8, 11, 9});
        press(w, "cmdHit2");
        press(w, "cmdHit");
        press(w, "cmdHit");
        press(w, "cmdHit2");
        press(w, "cmdHit");
        QCOMPARE(p.reader.takeAnnouncements(),
                 QStringList({"P2 draws a two and a three: 5.", "P1 draws a four and a five: 9.",
                              "P1 draws an eight: 17.", "P2 draws an ace: 16.", "P1 draws a nine: 26."}));
        QCOMPARE(p.program.messages.take(), QStringList{"P1 busts!"});
    }

    void aSpinIsHeardWithTheCashAfterIt_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("frmluckyslots") << "frmluckyslots";
        QTest::newRow("frmluckyslots2") << "frmluckyslots2";
    }

    void aSpinIsHeardWithTheCashAfterIt()
    {
        QFETCH(QString, window);
        Program p;
        auto *w = static_cast<SlotsWindow *>(p.window(window));
        QVERIFY(present(w));
        press(w, "cmdstart");
        QCOMPARE(p.reader.takeAnnouncements(), QStringList{"Cash: $1."});

        auto spin = [&](std::initializer_list<int> digits) {
            p.program.random.digits(digits);
            press(w, "cmdspin");
            for (int i = 0; i < 3; ++i) {
                w->rules().tmrslots.fire();
                RecordedMessages::runEventLoop();
            }
        };
        spin({1, 2, 3});
        QCOMPARE(p.reader.takeAnnouncements(), QStringList({"Reels: 1, 2, 3.", "Cash: $0.95."}));
        spin({8, 8, 8});
        QCOMPARE(p.reader.takeAnnouncements(),
                 QStringList({"Reels: 8, 8, 8.", "Cash: $10.95.", "Cash: $110.95."}));
        QCOMPARE(p.program.messages.take(), QStringList({"Congratulations!", "Congratulations!"}));

        // Restart fills the purse again, and says so.
        w->rules().restartClicked();
        RecordedMessages::runEventLoop();
        QCOMPARE(p.reader.takeAnnouncements(), QStringList{"Cash: $1."});
    }

    void theClockIsNeverReadOutButStillTold_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("start");
        QTest::newRow("frmtw") << "frmtw" << "cmdStart";
        QTest::newRow("frmtw2players") << "frmtw2players" << "cmdStart";
        QTest::newRow("frmluckyslots") << "frmluckyslots" << "cmdstart";
        QTest::newRow("frmluckyslots2") << "frmluckyslots2" << "cmdstart";
    }

    void theClockIsNeverReadOutButStillTold()
    {
        QFETCH(QString, window);
        QFETCH(QString, start);

        Program p;
        QWidget *w = p.window(window);
        QVERIFY(present(w));
        press(w, start);
        auto *txttime = w->findChild<QLineEdit *>(QStringLiteral("txttime"));
        GameTimer *tmrtime = nullptr;
        if (auto *one = dynamic_cast<OnePlayerWindow *>(w))
            tmrtime = &one->rules().tmrtime;
        else if (auto *two = dynamic_cast<TwoPlayerWindow *>(w))
            tmrtime = &two->rules().tmrtime;
        else
            tmrtime = &static_cast<SlotsWindow *>(w)->rules().tmrtime;
        QVERIFY(txttime);

        // Ticks with the focus elsewhere, then in the box itself.
        tmrtime->fire();
        txttime->setFocus();
        QVERIFY(txttime->hasFocus());
        p.reader.events.clear();
        p.reader.announcements.clear();
        for (int i = 0; i < 3; ++i)
            tmrtime->fire();
        QCOMPARE(txttime->text(), QStringLiteral(" 4"));
        QCOMPARE(p.reader.eventsOf("txttime"), QStringList());
        QCOMPARE(p.reader.announcements, QStringList());

        // Where Am I: the reader asks the box for its text and gets the count.
        QAccessibleInterface *box = QAccessible::queryAccessibleInterface(txttime);
        QVERIFY(box && box->textInterface());
        QCOMPARE(box->textInterface()->text(0, box->textInterface()->characterCount()), QStringLiteral(" 4"));
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Game Time"));

        // What the player types is still echoed.
        QTest::keyClick(txttime, Qt::Key_7);
        QVERIFY2(p.reader.eventsOf("txttime").contains("txttime: TextInserted"),
                 qPrintable(p.reader.eventsOf("txttime").join(", ")));
    }

    void namesSayWhoseValueAndStillTheValue_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value"); // what the control shows, for the reader too

        QTest::newRow("frmtw, the player's total") << "frmtw" << "uservalue" << "Your total" << " 5";
        QTest::newRow("frmtw, the dealer's total") << "frmtw" << "dealervalue" << "KOV's total" << " 14";
        QTest::newRow("frmtw, the cash") << "frmtw" << "cash" << "Cash: $1000" << "1000";
        QTest::newRow("frmtw2players, P1's total") << "frmtw2players" << "uservalue" << "P1's total" << "";
        QTest::newRow("frmtw2players, P2's total") << "frmtw2players" << "dealervalue" << "P2's total" << "";
        QTest::newRow("frmluckyslots, the cash") << "frmluckyslots" << "cash" << "Cash: $1" << "1";
        QTest::newRow("frmluckyslots2, the cash") << "frmluckyslots2" << "cash" << "Cash: $1" << "1";
    }

    void namesSayWhoseValueAndStillTheValue()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QString, value);

        Program p;
        QWidget *w = p.window(window);
        w->findChild<QPushButton *>(window.startsWith(QLatin1String("frmluckyslots")) ? "cmdstart" : "cmdStart")
            ->click();
        if (window == QLatin1String("frmtw")) {
            p.program.random.cards({2, 3, 10, 4});
            w->findChild<QPushButton *>("cmdHit")->click();
        }
        QWidget *c = w->findChild<QWidget *>(control);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(c);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), name);
        if (iface->textInterface())
            QCOMPARE(iface->textInterface()->text(0, iface->textInterface()->characterCount()), value);
        else
            QCOMPARE(static_cast<QLabel *>(c)->text(), value);
    }

    void whatIsSaidUnderAMessageBoxWaitsForTheTable_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("play");
        QTest::addColumn<QList<int>>("chances"); // cards, or reel digits
        QTest::addColumn<QStringList>("heard");

        // The money comes after OK, the cards with the closing steps.
        QTest::newRow("frmtw, twenty-one at once")
            << "frmtw" << "cmdStart" << "cmdHit" << QList<int>{10, 11, 5, 6}
            << QStringList{"Cash: $1100.", "You draw a ten and an ace: 21. KOV draws a five and a six: 11."};
        // The reels are said just before the box opens, which would cut them off.
        QTest::newRow("frmluckyslots, a pair")
            << "frmluckyslots" << "cmdstart" << "cmdspin" << QList<int>{5, 5, 2}
            << QStringList{"Reels: 5, 5, 2.", "Cash: $11.", "Cash: $10.95."};
    }

    void whatIsSaidUnderAMessageBoxWaitsForTheTable()
    {
        QFETCH(QString, window);
        QFETCH(QString, start);
        QFETCH(QString, play);
        QFETCH(QList<int>, chances);
        QFETCH(QStringList, heard);

        // The real box: a reader drops what a window says while a box stands
        // over it, so it must wait until the window is in front again.
        ScreenReaderLog reader;
        ScriptedRandom random;
        BoxMessageService messages;
        RecordingJukebox jukebox;
        WindowSet windows(random, messages, jukebox, [] {});
        QWidget *w = window == QLatin1String("frmtw") ? static_cast<QWidget *>(windows.frmtw())
                                                     : windows.frmluckyslots();
        QVERIFY(present(w));
        press(w, start);
        reader.announcements.clear();

        // Each box: what has been heard while it stands, then OK.
        QList<QStringList> heardUnderBoxes;
        QTimer okPresser;
        okPresser.setInterval(0);
        connect(&okPresser, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                RecordedMessages::runEventLoop();
                heardUnderBoxes << reader.announcements;
                box->button(QMessageBox::Ok)->click();
            }
        });
        okPresser.start();
        for (int chance : chances)
            window == QLatin1String("frmtw") ? random.card(chance) : random.digit(chance);
        press(w, play);
        if (auto *machine = dynamic_cast<SlotsWindow *>(w))
            for (int i = 0; i < 3; ++i)
                machine->rules().tmrslots.fire();
        okPresser.stop();

        QVERIFY(!heardUnderBoxes.isEmpty());
        for (const QStringList &underABox : heardUnderBoxes)
            QCOMPARE(underABox, QStringList());
        // The window manager puts the window in front again.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTRY_COMPARE(reader.announcements, heard);
    }
};

QTEST_MAIN(ScreenReaderTest)
#include "tst_screenreader.moc"
