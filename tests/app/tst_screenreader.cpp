/*
 * Drives the game's real windows with scripted cards, digits and remarks, and checks what a
 * listening ScreenReaderLog records: the words heard and their order, alerts, and text-change
 * events. Each test builds a Program. It owns the reader, the scripted random source, the message
 * service and the window set, and starts a zero-interval timer that finds each visible modal
 * QMessageBox, runs the event loop, runs an optional hook and clicks OK. The helpers present a
 * window, press a named button, or bring another window to the front, and each test walks its
 * row's steps string one character at a time. After the steps, most tests wait for the heard list
 * with QTRY_COMPARE, check that the notification words still match, and require that no scripted
 * value is left undrawn.
 */
#include "accessibility.h"
#include "announcer.h"
#include "gameevents.h"
#include "fonts.h"
#include "messagebox.h"
#include "oneplayerwindow.h"
#include "programfixture.h"
#include "recordingjukebox.h"
#include "screenreaderlog.h"
#include "slotswindow.h"
#include "timers.h"
#include "twoplayerwindow.h"
#include "windowset.h"

#include <QAccessibleTextInterface>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// A player who plays by ear: what reaches the screen reader as the games are
// played through the real windows of the window set, with real message boxes.
class ScreenReaderTest : public QObject
{
    Q_OBJECT

    // The whole program with the reader listening, scripted chances and the
    // real boxes, each closed with OK once the event loop has run under it.
    struct Program
    {
        // Declared before the window set, so by C++ member order it is constructed before the
        // windows and destroyed after them.
        ScreenReaderLog reader;
        // The windows draw cards, digits and remarks from this. The tests queue values in advance
        // and usually require remaining() to reach zero at the end.
        ScriptedRandom random;
        BoxMessageService messages;
        RecordingJukebox jukebox;
        // Built from the three members above, which must stay declared before it so that they are
        // constructed first; the empty lambda is passed as its last argument.
        WindowSet windows{random, messages, jukebox, [] {}};
        // What happens while each box stands, before OK.
        std::function<void()> underEachBox;
        // Counts each box the OK timer has handled.
        int boxes = 0;
        // A zero-interval timer fires whenever any event loop processes events. That includes a
        // modal box's own loop, where the test code that opened the box is blocked.
        QTimer okPresser;

        Program()
        {
            // Interval 0 makes the timer fire on each pass of the event loop rather than after a
            // delay.
            okPresser.setInterval(0);
            QObject::connect(&okPresser, &QTimer::timeout, [this] {
                // Only a visible modal QMessageBox is handled; with no modal widget, or any other
                // kind, the tick does nothing.
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box || !box->isVisible())
                    return;
                ++boxes;
                // The first run lets the box settle and its announcement reach the reader before
                // the hook runs.
                RecordedMessages::runEventLoop();
                if (underEachBox)
                    underEachBox();
                // The second run delivers whatever the hook caused while the box still stands, so
                // those words come before anything said after OK.
                RecordedMessages::runEventLoop();
                // Clicking OK closes the box and lets the code that opened it go on.
                box->button(QMessageBox::Ok)->click();
            });
            okPresser.start();
        }

        // Maps a window name from the data tables to the window set's accessor; any name other
        // than the first three yields frmluckyslots2.
        QWidget *window(const QString &name)
        {
            if (name == QLatin1String("frmtw"))
                return windows.frmtw();
            if (name == QLatin1String("frmtw2players"))
                return windows.frmtw2players();
            if (name == QLatin1String("frmluckyslots"))
                return windows.frmluckyslots();
            return windows.frmluckyslots2();
        }
    };

    // Shows the window in front, as the window manager does after a box.
    static bool present(QWidget *window)
    {
        // show and activateWindow only request activation. qWaitForWindowActive then waits until
        // the window is active or it times out, returning false in that case.
        window->show();
        window->activateWindow();
        const bool active = QTest::qWaitForWindowActive(window);
        // Delivers pending events after activation, so anything said on becoming active reaches
        // the reader before the caller checks.
        RecordedMessages::runEventLoop();
        return active;
    }

    static void press(QWidget *window, const QString &button)
    {
        // Looks the button up by object name among all descendants. A failed QVERIFY2 records the
        // failure and returns from press only, not from the calling test.
        auto *b = window->findChild<QPushButton *>(button);
        QVERIFY2(b && b->isEnabled(), qPrintable(button));
        b->click();
        // Runs the event loop so the click's effects finish before the next step, including any
        // box the OK timer closes.
        RecordedMessages::runEventLoop();
    }

    // Another program's window in front of the game's.
    struct ElsewhereWindow
    {
        // A plain top-level widget, unrelated to the game's windows.
        QWidget widget;
        // Sizes, shows and activates the widget so that the game window loses activation; returns
        // whether the widget became active.
        bool bringToFront()
        {
            widget.resize(100, 100);
            widget.show();
            widget.activateWindow();
            return QTest::qWaitForWindowActive(&widget);
        }
    };

    // What a reader heard so far must still be what the announcements say: a
    // reader reads a notification's words when it gets round to it.
    static void checkStillSaid(const ScreenReaderLog &reader)
    {
        // Asks the reader for as many current words as announcements were made, and requires them
        // to equal the announcements list in order.
        QCOMPARE(reader.wordsNow(int(reader.announcements.size())), reader.announcements);
    }

private slots:
    void initTestCase()
    {
        // Turns clock driving off, so the game timers advance only when a test calls fire() on
        // them.
        GameTimer::setClockDriven(false);
        // Done once, before any test function runs.
        installFontSubstitutes();
    }

    // Each card and its total before the box it brings, the box, the money
    // after OK; what waits behind a box or another window comes once, in order.
    void aOnePlayerHandIsHeardInTheOrderItIsSeen_data()
    {
        // The card values queued before any step; the row's steps must draw all of them.
        QTest::addColumn<QList<int>>("cards");
        // H Hit, S Stand, T a tick of the dealer's timer, A another window in
        // front, F the table in front again. After each step but while away the
        // table comes to the front again, as a window manager brings it back
        // after a box.
        QTest::addColumn<QString>("steps");
        // In these rows an entry starting with "alert" is a box's text; words joined in one entry
        // were heard together.
        QTest::addColumn<QStringList>("heard");

        // 10 and 11 make 21 on the first Hit, so the box comes at once. The dealer's 5 and 6,
        // totalling 11, are heard only after OK, in one entry with the new cash of $1100.
        QTest::newRow("the player's 21 at once: the money and the dealer's cards wait for the table")
            << QList<int>{10, 11, 5, 6} << "H"
            << QStringList{"You draw a ten and an ace: 21.", "alert You hit 21! Congratulations!",
                           "Cash: $1100. KOV draws a five and a six: 11."};
        // Two aces count 11 each here, so the first Hit totals 22, a bust, and cash falls from
        // $1000 to $950.
        QTest::newRow("the player's bust at once")
            << QList<int>{11, 11, 5, 6} << "H"
            << QStringList{"You draw an ace and an ace: 22.", "alert You bust",
                           "Cash: $950. KOV draws a five and a six: 11."};
        // Five and five make 10 with no box, so the dealer's 10 + 4 = 14 is heard in the same
        // entry. The second Hit's ace brings 10 + 11 = 21.
        QTest::newRow("the player's 21 on a later Hit")
            << QList<int>{5, 5, 10, 4, 11} << "HH"
            << QStringList{"You draw a five and a five: 10. KOV draws a ten and a four: 14.",
                           "You draw an ace: 21.", "alert You hit 21! Congratulations!", "Cash: $1100."};
        QTest::newRow("the player's bust on a later Hit")
            << QList<int>{10, 5, 10, 4, 9} << "HH"
            << QStringList{"You draw a ten and a five: 15. KOV draws a ten and a four: 14.",
                           "You draw a nine: 24.", "alert You bust!", "Cash: $950."};
        // The player holds 2 + 3 = 5 while the dealer's ten and ace reach 21 on the same Hit, so
        // only the dealer's box follows.
        QTest::newRow("the dealer's 21 on the first Hit")
            << QList<int>{2, 3, 10, 11} << "H"
            << QStringList{"You draw a two and a three: 5. KOV draws a ten and an ace: 21.",
                           "alert Dealer wins!", "Cash: $950."};
        QTest::newRow("the dealer's bust on the first Hit")
            << QList<int>{2, 3, 11, 11} << "H"
            << QStringList{"You draw a two and a three: 5. KOV draws an ace and an ace: 22.",
                           "alert Dealer busts!", "Cash: $1100."};
        // The player's 21 box is closed first. The dealer's two aces then make 22 and bring a
        // second box, and cash rises twice, from $1000 to $1100 to $1200.
        QTest::newRow("two boxes in one Hit, the money between them")
            << QList<int>{10, 11, 11, 11} << "H"
            << QStringList{"You draw a ten and an ace: 21.", "alert You hit 21! Congratulations!",
                           "Cash: $1100. KOV draws an ace and an ace: 22.", "alert Dealer busts!",
                           "Cash: $1200."};
        // Hit deals 10 + 8 = 18 against the dealer's 5 + 9 = 14. One tick of his timer draws a 9,
        // making 23; no cash entry is expected after this box.
        QTest::newRow("the dealer's bust on his timer")
            << QList<int>{10, 8, 5, 9, 9} << "HT"
            << QStringList{"You draw a ten and an eight: 18. KOV draws a five and a nine: 14.",
                           "KOV draws a nine: 23.", "alert Dealer busts!"};
        // After Stand, one tick draws the dealer's 7, so 14 + 7 = 21. Two dealer-wins boxes are
        // heard before cash $950.
        QTest::newRow("the dealer's 21 on his timer after Stand: wins twice")
            << QList<int>{10, 8, 5, 9, 7} << "HST"
            << QStringList{"You draw a ten and an eight: 18. KOV draws a five and a nine: 14.",
                           "KOV draws a seven: 21.", "alert Dealer Wins!", "alert Dealer Wins", "Cash: $950."};
        QTest::newRow("settled: You Win!")
            << QList<int>{10, 9, 10, 7} << "HS"
            << QStringList{"You draw a ten and a nine: 19. KOV draws a ten and a seven: 17.", "alert You Win!",
                           "Cash: $1100."};
        // The second Hit adds 6 for 5 + 6 = 11. A tick adds the dealer's 3 for 14 + 3 = 17, and
        // Stand then settles against the player's 11.
        QTest::newRow("settled: Dealer Wins, after his draw")
            << QList<int>{2, 3, 10, 4, 6, 3} << "HHTS"
            << QStringList{"You draw a two and a three: 5. KOV draws a ten and a four: 14.", "You draw a six: 11.",
                           "KOV draws a three: 17.", "alert Dealer Wins", "Cash: $950."};
        QTest::newRow("settled: Tie!, as the dealer stands on his timer")
            << QList<int>{10, 8, 5, 9, 4} << "HST"
            << QStringList{"You draw a ten and an eight: 18. KOV draws a five and a nine: 14.",
                           "KOV draws a four: 18.", "alert Tie!"};
        // Four Hits give 1 + 1 = 2, then 3, then 4, and the ace brings 4 + 11 = 15 on the fifth
        // card, against the dealer's 19.
        QTest::newRow("settled after the fifth card")
            << QList<int>{1, 1, 10, 9, 1, 1, 11} << "HHHH"
            << QStringList{"You draw a one and a one: 2. KOV draws a ten and a nine: 19.", "You draw a one: 3.",
                           "You draw a one: 4.", "You draw an ace: 15.", "alert Dealer Wins", "Cash: $950."};
        // The totals run 10, 15, 17 and then 21 on the fifth card. The row expects two wins, with
        // cash at $1100 and then $1200.
        QTest::newRow("the fifth card's 21, judged twice")
            << QList<int>{5, 5, 10, 7, 5, 2, 4} << "HHHH"
            << QStringList{"You draw a five and a five: 10. KOV draws a ten and a seven: 17.", "You draw a five: 15.",
                           "You draw a two: 17.", "You draw a four: 21.", "alert You win! Congratulations!",
                           "Cash: $1100.", "alert You Win!", "Cash: $1200."};
        // After A the table is behind another window, and every step must leave heard empty. F
        // ends the away stretch, and all that was drawn meanwhile is heard as one entry: eight
        // twos give totals 4 and 4, then 6, 6, 8 and 10.
        QTest::newRow("five said while the table is behind another window")
            << QList<int>{2, 2, 2, 2, 2, 2, 2, 2} << "AHTHTTF"
            << QStringList{"You draw a two and a two: 4. KOV draws a two and a two: 4. KOV draws a two: 6. "
                           "You draw a two: 6. KOV draws a two: 8. KOV draws a two: 10."};
        // The dealer's fifth card, drawn on his timer, is heard before what it brings.
        QTest::newRow("the dealer's fifth card makes 21")
            << QList<int>{10, 8, 2, 3, 2, 3, 11} << "HTTT"
            << QStringList{"You draw a ten and an eight: 18. KOV draws a two and a three: 5.", "KOV draws a two: 7.",
                           "KOV draws a three: 10.", "KOV draws an ace: 21.", "alert Dealer Wins!"};
        // The dealer's 2 + 3 = 5 becomes 10, then 15, and the ace, counted 11, takes him to 26.
        QTest::newRow("the dealer's fifth card busts")
            << QList<int>{10, 8, 2, 3, 5, 5, 11} << "HTTT"
            << QStringList{"You draw a ten and an eight: 18. KOV draws a two and a three: 5.", "KOV draws a five: 10.",
                           "KOV draws a five: 15.", "KOV draws an ace: 26.", "alert Dealer busts!"};
    }

    void aOnePlayerHandIsHeardInTheOrderItIsSeen()
    {
        QFETCH(QList<int>, cards);
        QFETCH(QString, steps);
        QFETCH(QStringList, heard);

        Program p;
        // frmtw is used as a OnePlayerWindow, since its rules' dealer timer is fired below.
        auto *w = static_cast<OnePlayerWindow *>(p.window("frmtw"));
        QVERIFY(present(w));
        press(w, "cmdStart");
        // QTRY_COMPARE keeps processing events until the welcome line arrives or the timeout
        // passes. The log is then cleared so that only the hand is compared.
        QTRY_COMPARE(p.reader.heard, QStringList{"Cash: $1000. Welcome to KOV's 21! I'll be your Dealer today!"});
        p.reader.heard.clear();

        // All cards are queued before any step, so every Hit, Stand or tick draws from this one
        // script.
        for (int card : cards)
            p.random.card(card);
        ElsewhereWindow elsewhere;
        // True from an A step until an F step. While it is set, every step must leave the reader
        // silent, and the table is not brought back to the front.
        bool away = false;
        for (QChar step : steps) {
            if (step == 'H')
                press(w, "cmdHit");
            else if (step == 'S')
                press(w, "cmdStand");
            else if (step == 'T')
                w->rules().dealer.fire();
            else if (step == 'A')
                QVERIFY(away = elsewhere.bringToFront());
            else if (step == 'F')
                away = false;
            // Delivers each step's effects, including boxes closed by the OK timer, before the
            // silence or presence check.
            RecordedMessages::runEventLoop();
            if (away)
                QCOMPARE(p.reader.heard, QStringList());
            else
                QVERIFY(present(w));
        }
        // Compared once after all steps, so the order across steps and boxes is checked as a
        // whole.
        QTRY_COMPARE(p.reader.heard, heard);
        checkStillSaid(p.reader);
        // Each scripted card must have been drawn, so a row with spare cards fails here.
        QCOMPARE(p.random.remaining(), 0);
    }

    void aTwoPlayerHandIsHeardInTheOrderItIsSeen_data()
    {
        QTest::addColumn<QList<int>>("cards");
        // Characters other than 1 and 2 press Stand.
        QTest::addColumn<QString>("steps"); // 1 P1 Hit, 2 P2 Hit, S Stand
        QTest::addColumn<QStringList>("heard");

        // P2's Hit deals 2 + 3. P1's first Hit deals 4 + 5 = 9, and three more Hits add 2, 3 and 1
        // for 11, 14 and 15, with no box.
        QTest::newRow("P1's fourth Hit: the fifth card")
            << QList<int>{2, 3, 4, 5, 2, 3, 1} << "21111"
            << QStringList{"P2 draws a two and a three: 5.", "P1 draws a four and a five: 9.", "P1 draws a two: 11.",
                           "P1 draws a three: 14.", "P1 draws a one: 15."};
        // P2 reaches 2 + 2 + 3 + 3 + 3 = 13 on the fifth card, and the row expects a P2 win box.
        QTest::newRow("P2's fourth Hit: the fifth card wins")
            << QList<int>{2, 3, 2, 2, 3, 3, 3} << "12222"
            << QStringList{"P1 draws a two and a three: 5.", "P2 draws a two and a two: 4.", "P2 draws a three: 7.",
                           "P2 draws a three: 10.", "P2 draws a three: 13.", "alert P2 wins!"};
        // P1's 9 + 8 makes 17, P2's ace brings 5 + 11 = 16, and P1's nine makes 26.
        QTest::newRow("P1's bust on a later Hit")
            << QList<int>{2, 3, 4, 5, 8, 11, 9} << "21121"
            << QStringList{"P2 draws a two and a three: 5.", "P1 draws a four and a five: 9.", "P1 draws an eight: 17.",
                           "P2 draws an ace: 16.", "P1 draws a nine: 26.", "alert P1 busts!"};
        // Only two cards are queued. P2's first Hit deals two aces for 22, and the bust box ends
        // the hand.
        QTest::newRow("P2's bust on the deal")
            << QList<int>{11, 11} << "2" << QStringList{"P2 draws an ace and an ace: 22.", "alert P2 busts!"};
        // Stand weighs P1's 10 + 9 = 19 against P2's 10 + 8 = 18.
        QTest::newRow("P1 wins at Stand")
            << QList<int>{10, 9, 10, 8} << "12S"
            << QStringList{"P1 draws a ten and a nine: 19.", "P2 draws a ten and an eight: 18.", "alert P1 wins!"};
        // A third card is heard before the box it brings, for each player's own words.
        QTest::newRow("P1's third card makes 21")
            << QList<int>{2, 3, 10, 5, 6} << "211"
            << QStringList{"P2 draws a two and a three: 5.", "P1 draws a ten and a five: 15.", "P1 draws a six: 21.",
                           "alert P1 hit 21! Congratulations!"};
        QTest::newRow("P1's third card busts")
            << QList<int>{2, 3, 10, 5, 9} << "211"
            << QStringList{"P2 draws a two and a three: 5.", "P1 draws a ten and a five: 15.", "P1 draws a nine: 24.",
                           "alert P1 busts!"};
        QTest::newRow("P2's third card makes 21")
            << QList<int>{2, 3, 10, 5, 6} << "122"
            << QStringList{"P1 draws a two and a three: 5.", "P2 draws a ten and a five: 15.", "P2 draws a six: 21.",
                           "alert P2 wins hit 21! Congratulations!"};
        QTest::newRow("P2's third card busts")
            << QList<int>{2, 3, 10, 5, 9} << "122"
            << QStringList{"P1 draws a two and a three: 5.", "P2 draws a ten and a five: 15.", "P2 draws a nine: 24.",
                           "alert P2 bust!"};
    }

    void aTwoPlayerHandIsHeardInTheOrderItIsSeen()
    {
        QFETCH(QList<int>, cards);
        QFETCH(QString, steps);
        QFETCH(QStringList, heard);

        Program p;
        auto *w = static_cast<TwoPlayerWindow *>(p.window("frmtw2players"));
        QVERIFY(present(w));
        press(w, "cmdStart");
        QTRY_COMPARE(p.reader.heard, QStringList{"Click Stand when BOTH players are ready!"});
        p.reader.heard.clear();

        for (int card : cards)
            p.random.card(card);
        for (QChar step : steps) {
            // Any character other than 1 or 2 presses Stand.
            press(w, step == '1' ? "cmdHit" : step == '2' ? "cmdHit2" : "cmdStand");
            // The window is brought back after each press, so a box between presses does not leave
            // it inactive.
            QVERIFY(present(w));
        }
        QTRY_COMPARE(p.reader.heard, heard);
        checkStillSaid(p.reader);
        QCOMPARE(p.random.remaining(), 0);
    }

    void aSpinIsHeardInTheOrderItIsSeen_data()
    {
        QTest::addColumn<QString>("window");
        // Typed into the cash control after the start's readings have been cleared, so the new
        // text is not expected in heard.
        QTest::addColumn<QString>("cash"); // before the spin
        QTest::addColumn<QList<int>>("digits");
        // Applied through underEachBox, so the ticks happen while each box stands.
        QTest::addColumn<int>("remarksUnderEachBox"); // ticks of the remark timer
        QTest::addColumn<QStringList>("heard");

        for (const char *window : {"frmluckyslots", "frmluckyslots2"}) {
            // From $1 a spin with no match leaves $0.95, so a spin costs five cents here.
            QTest::addRow("%s, no match", window)
                << window << "1" << QList<int>{1, 2, 3} << 0 << QStringList{"Reels: 1, 2, 3. Cash: $0.95."};
            // The remark fired under the box comes first in the entry heard after OK. The pair
            // pays to $11, and the next reading is $10.95.
            QTest::addRow("%s, a pair, a remark under the box", window)
                << window << "1" << QList<int>{5, 5, 2} << 1
                << QStringList{"Reels: 5, 5, 2.", "alert Congratulations!",
                               "Good luck! Cash: $11. You can buy me a pizza with that! Cash: $10.95."};
        }
        // Three eights bring two boxes. Cash goes from $1 to $11 between them and to $111 after
        // the second.
        QTest::newRow("three equal: two boxes, the money between them")
            << "frmluckyslots" << "1" << QList<int>{8, 8, 8} << 0
            << QStringList{"Reels: 8, 8, 8.", "alert Congratulations!", "Cash: $11. You can buy me a pizza with that!",
                           "alert Congratulations!", "Cash: $111. OH! *smiles*"};
        // From $0.05, a losing spin leaves $0 and brings the out-of-luck box.
        QTest::newRow("the last nickel")
            << "frmluckyslots" << "0.05" << QList<int>{1, 2, 3} << 0
            << QStringList{"Reels: 1, 2, 3. Cash: $0.", "alert Outta luck!"};
    }

    void aSpinIsHeardInTheOrderItIsSeen()
    {
        QFETCH(QString, window);
        QFETCH(QString, cash);
        QFETCH(QList<int>, digits);
        QFETCH(int, remarksUnderEachBox);
        QFETCH(QStringList, heard);

        Program p;
        auto *w = static_cast<SlotsWindow *>(p.window(window));
        QVERIFY(present(w));
        press(w, "cmdstart");
        QTRY_COMPARE(p.reader.heard, QStringList({"Hey!", "Cash: $1."}));
        p.reader.heard.clear();
        // Sets the cash through the rules' control state, after the log is cleared.
        w->rules().cash.setText(cash);

        // Runs inside the OK timer's tick, between its two event-loop runs, so the remarks fired
        // here are made while the box still stands.
        p.underEachBox = [&] {
            for (int i = 0; i < remarksUnderEachBox; ++i)
                w->rules().tmrspeech.fire();
        };
        for (int digit : digits)
            p.random.digit(digit);
        press(w, "cmdspin");
        // The rows expect the spin's outcome after three ticks of the reels' timer. Any boxes the
        // outcome opens are closed by the OK timer during these event-loop runs.
        for (int i = 0; i < 3; ++i) {
            w->rules().tmrslots.fire();
            RecordedMessages::runEventLoop();
        }
        QVERIFY(present(w));
        QTRY_COMPARE(p.reader.heard, heard);
        checkStillSaid(p.reader);

        // Restart fills the purse again, and says so.
        p.reader.heard.clear();
        // Restart is called on the rules directly, not through a button.
        w->rules().restartClicked();
        QTRY_COMPARE(p.reader.heard, QStringList{"Cash: $1."});
    }

    // The lines that speak to the player are heard as they change, after
    // what is being said.
    void theRemarksAreSpokenAsTheyChange_data()
    {
        QTest::addColumn<QString>("window");
        // Queued in order, one index for each remark the steps draw.
        QTest::addColumn<QList<int>>("remarks"); // the dealer's, by index
        // P present the window, G start the game, C Clear Cards, R a tick of
        // the supervisor's remark timer, h hide the window for another, S choose
        // a song, s Stop Music, T the next theme (Red & Black, Multi-Coloured,
        // Standard).
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("heard");

        // Three Clear Cards draw remarks 3, 3 and 15. The repeated 3 leaves the text as it was, so
        // only two new remarks are heard.
        QTest::newRow("KOV's welcome, then a new remark at each Clear Cards")
            << "frmtw" << QList<int>{3, 3, 15} << "PGCCC"
            << QStringList{"Cash: $1000. Welcome to KOV's 21! I'll be your Dealer today!", "I hate that zero card!",
                           "This game is addicting!"};
        // Eleven ticks of the remark timer yield two heard remarks after the opening lines.
        QTest::newRow("the supervisor's Hey! as the machine first comes up, then his schedule")
            << "frmluckyslots" << QList<int>{} << "PG" + QString(11, 'R')
            << QStringList{"Hey!", "Cash: $1.", "Good luck!", "I hope you enjoy this mini-game!"};
        // Twenty ticks pass while the machine is hidden; only the remark showing when it is
        // presented again is heard.
        QTest::newRow("a hidden machine's remarks: only the last is news")
            << "frmluckyslots2" << QList<int>{} << "PGh" + QString(20, 'R') + "P"
            << QStringList{"Hey!", "Cash: $1.", "Pizza is good. Do you agree?"};
        // Three theme changes add nothing to heard after the welcome.
        QTest::newRow("a theme recolours KOV's remark: it is not read again")
            << "frmtw" << QList<int>{} << "PGTTT"
            << QStringList{"Cash: $1000. Welcome to KOV's 21! I'll be your Dealer today!"};
        // S chooses a song and its title is heard, s stops it and adds nothing, and the second S
        // brings the title again.
        QTest::newRow("the song's title as it is chosen, nothing as it stops")
            << "frmtw" << QList<int>{} << "PSGsS"
            << QStringList{"How Many More Times - Led Zeppelin", "Cash: $1000. Welcome to KOV's 21! I'll be your Dealer today!",
                           "How Many More Times - Led Zeppelin"};
        QTest::newRow("the two-player table's line as it first comes up")
            << "frmtw2players" << QList<int>{} << "PG" << QStringList{"Click Stand when BOTH players are ready!"};
    }

    void theRemarksAreSpokenAsTheyChange()
    {
        QFETCH(QString, window);
        QFETCH(QList<int>, remarks);
        QFETCH(QString, steps);
        QFETCH(QStringList, heard);

        Program p;
        // Steps cast w to the window type they need, and each row uses only steps that suit its
        // window.
        QWidget *w = p.window(window);
        ElsewhereWindow elsewhere;
        for (int remark : remarks)
            p.random.remark(remark);
        for (QChar step : steps) {
            if (step == 'P') {
                QVERIFY(present(w));
            } else if (step == 'G') {
                // The slots windows name their start button cmdstart, the tables cmdStart.
                w->findChild<QPushButton *>(window.startsWith(QLatin1String("frmluckyslots")) ? "cmdstart"
                                                                                               : "cmdStart")
                    ->click();
            } else if (step == 'C') {
                static_cast<OnePlayerWindow *>(w)->rules().clearClicked();
            } else if (step == 'T') {
                // next is static, so it persists across rows and tests. Which theme a T step picks
                // depends on how many T steps ran before it.
                static const char *const themes[] = {"mnurb", "mnumc", "mnustandrd"};
                static int next = 0;
                w->findChild<QAction *>(themes[next++ % 3])->trigger();
            } else if (step == 'S' || step == 's') {
                w->findChild<QAction *>(step == 'S' ? "mnuhmmt" : "mnustop")->trigger();
            } else if (step == 'R') {
                // Fires the remark timer once, directly.
                static_cast<SlotsWindow *>(w)->rules().tmrspeech.fire();
            } else if (step == 'h') {
                // Hiding the window and activating another keeps the machine off screen while its
                // remark changes.
                w->hide();
                QVERIFY(elsewhere.bringToFront());
            }
            RecordedMessages::runEventLoop();
        }
        QTRY_COMPARE(p.reader.heard, heard);
        // Each queued remark index must have been drawn.
        QCOMPARE(p.random.remaining(), 0);
    }

    // Spin is disabled while the reels turn, and Qt moves the focus on; a
    // keyboard player finds it on Spin again when the reels stop.
    void theKeyboardStaysOnSpin_data()
    {
        QTest::addColumn<QString>("how"); // how the player spins
        QTest::addColumn<bool>("restart"); // Restart enabled, as after a first Restart
        QTest::addColumn<QList<int>>("digits");
        // An object name, or "(nothing)" when no widget has focus.
        QTest::addColumn<QString>("focusAfter"); // where the focus is when the reels stop

        QTest::newRow("Space, no match") << "Space" << false << QList<int>{1, 2, 3} << "cmdspin";
        QTest::newRow("Space, a pair and its box") << "Space" << false << QList<int>{5, 5, 2} << "cmdspin";
        QTest::newRow("Space, Restart on") << "Space" << true << QList<int>{1, 2, 3} << "cmdspin";
        // The player went on from where Qt put the focus: he stays there.
        QTest::newRow("Space, then Tab on during the spin") << "Space Tab" << true << QList<int>{1, 2, 3} << "cmdRestart";
        QTest::newRow("Space, then a click in the clock and Shift+Tab back during the spin")
            << "Space clock Backtab" << true << QList<int>{1, 2, 3} << "cmdRestart";
        // A mouse player sees what he always saw.
        QTest::newRow("a click") << "click" << false << QList<int>{1, 2, 3} << "(nothing)";
    }

    void theKeyboardStaysOnSpin()
    {
        QFETCH(QString, how);
        QFETCH(bool, restart);
        QFETCH(QList<int>, digits);
        QFETCH(QString, focusAfter);

        Program p;
        auto *w = static_cast<SlotsWindow *>(p.window("frmluckyslots"));
        QVERIFY(present(w));
        // Return on the freshly presented machine is expected to start it and leave the focus on
        // Spin, as checked two lines on.
        QTest::keyClick(w, Qt::Key_Return);
        RecordedMessages::runEventLoop();
        auto *cmdspin = w->findChild<QPushButton *>("cmdspin");
        QCOMPARE(QApplication::focusWidget(), cmdspin);
        // Enables Restart through the rules' control state rather than by clicking anything.
        if (restart)
            w->rules().cmdRestart.enable();

        // Two rounds check that Space finds Spin again. A row whose focus ends elsewhere stops
        // after the first round.
        for (int round = 0; round < 2; ++round) {
            // Digits are queued afresh each round, so a row that stops after one round has none
            // left over for the remaining() check.
            for (int digit : digits)
                p.random.digit(digit);
            if (how == QLatin1String("click"))
                QTest::mouseClick(cmdspin, Qt::LeftButton);
            else
                QTest::keyClick(cmdspin, Qt::Key_Space);
            RecordedMessages::runEventLoop();
            // While the reels turn, Spin is disabled and must not hold the focus.
            QVERIFY(!cmdspin->isEnabled());
            QVERIFY(QApplication::focusWidget() != cmdspin);
            // The leading space matters: " Tab" matches "Space Tab" but not "Backtab", whose t is
            // lowercase and follows "Back".
            if (how.contains(QLatin1String(" Tab")))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (how.contains(QLatin1String("clock")))
                QTest::mouseClick(w->findChild<QLineEdit *>("txttime"), Qt::LeftButton);
            if (how.contains(QLatin1String("Backtab")))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            // Three ticks of the reels' timer end the spin, with any box closed by the OK timer.
            for (int i = 0; i < 3; ++i) {
                w->rules().tmrslots.fire();
                RecordedMessages::runEventLoop();
            }
            QVERIFY(present(w));
            QVERIFY(cmdspin->isEnabled());
            QWidget *focus = QApplication::focusWidget();
            // focusWidget can be null; "(nothing)" names that case, which the mouse-click row
            // expects.
            QCOMPARE(focus ? focus->objectName() : QStringLiteral("(nothing)"), focusAfter);
            // Only when the focus returned to Spin does a second Space spin follow.
            if (focusAfter != QLatin1String("cmdspin"))
                break;
            // Space alone spins again.
        }
        QCOMPARE(p.random.remaining(), 0);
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

    // The reader listens where the platform's own bridge does, behind the
    // clock's filter, as in the real program.
    void theClockIsNeverReadOutButStillTold()
    {
        QFETCH(QString, window);
        QFETCH(QString, start);

        Program p;
        QWidget *w = p.window(window);
        QVERIFY(present(w));
        press(w, start);
        // Each window type keeps tmrtime in its own rules; the slots windows are the remaining
        // case.
        auto *txttime = w->findChild<QLineEdit *>(QStringLiteral("txttime"));
        GameTimer *tmrtime = nullptr;
        if (auto *one = dynamic_cast<OnePlayerWindow *>(w))
            tmrtime = &one->rules().tmrtime;
        else if (auto *two = dynamic_cast<TwoPlayerWindow *>(w))
            tmrtime = &two->rules().tmrtime;
        else
            tmrtime = &static_cast<SlotsWindow *>(w)->rules().tmrtime;
        // Checked after the cast chain, which does not use txttime.
        QVERIFY(txttime);

        // Ticks with the focus elsewhere, then in the box itself.
        tmrtime->fire();
        // The focus is then put in the clock box, so the next ticks change it while it is focused.
        txttime->setFocus();
        QVERIFY(txttime->hasFocus());
        RecordedMessages::runEventLoop();
        p.reader.events.clear();
        p.reader.heard.clear();
        // Three more ticks make four in all, and the box is expected to read " 4", with a leading
        // space.
        for (int i = 0; i < 3; ++i)
            tmrtime->fire();
        RecordedMessages::runEventLoop();
        QCOMPARE(txttime->text(), QStringLiteral(" 4"));
        // No accessibility event for the clock box reaches the reader while it counts.
        QCOMPARE(p.reader.eventsOf("txttime"), QStringList());
        QCOMPARE(p.reader.heard, QStringList());

        // Where Am I: the reader asks the box for its text and gets the count.
        QAccessibleInterface *box = QAccessible::queryAccessibleInterface(txttime);
        QVERIFY(box && box->textInterface());
        // Asking the text interface directly still returns the current count.
        QCOMPARE(box->textInterface()->text(0, box->textInterface()->characterCount()), QStringLiteral(" 4"));
        // The accessible name is fixed, whatever count the box shows.
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Game Time"));

        // What the player types is still echoed.
        QTest::keyClick(txttime, Qt::Key_7);
        // A typed key still produces a TextInserted event for the box; the message lists the box's
        // events if it does not.
        QVERIFY2(p.reader.eventsOf("txttime").contains("txttime: TextInserted"),
                 qPrintable(p.reader.eventsOf("txttime").join(", ")));
    }

    // A reader busy elsewhere reaches a notice late and reads its words then:
    // a notice keeps them for a minute; a window keeps a bounded number of
    // notices, however much a minute brings, each with the newest words.
    void aNoticeKeepsItsWordsForALateReader()
    {
        // Static, so the captureless lambda can read it. The test advances it by hand, where 60000
        // is the minute the comment above speaks of.
        static qint64 now = 0;
        ui::setNoticeClock([] { return now; });
        // qScopeGuard restores the default notice clock when the test returns, even after a failed
        // check.
        auto restore = qScopeGuard([] { ui::setNoticeClock(nullptr); });

        Program p;
        auto *w = static_cast<OnePlayerWindow *>(p.window("frmtw"));
        QVERIFY(present(w));
        GameEvents &events = w->rules().events;
        // Emits the remark signal directly and delivers it, without the game choosing a remark.
        auto say = [&](const QString &words) {
            emit events.remarkChanged(words);
            RecordedMessages::runEventLoop();
        };
        say(QStringLiteral("first"));
        // 59999 after "first" is still under the minute, so "first" is still read alongside
        // "second".
        now += 59999;
        say(QStringLiteral("second"));
        QCOMPARE(p.reader.wordsNow(2), QStringList({"first", "second"}));
        now += 1;
        // Now 60000 after "first", so its notice is reused for "third" and only two notice widgets
        // exist.
        say(QStringLiteral("third")); // the first is a minute old: its notice serves again
        QCOMPARE(p.reader.wordsNow(1), QStringList{"third"});
        QCOMPARE(w->findChildren<QWidget *>(QStringLiteral("announcement")).size(), 2);

        // A busy minute: two hundred things said.
        QStringList said;
        // Two hundred remarks 100 apart span 20000, well within a minute, so no notice ages out
        // during the burst.
        for (int i = 0; i < 200; ++i) {
            now += 100;
            said << QStringLiteral("word %1").arg(i);
            say(said.last());
        }
        const qsizetype kept = w->findChildren<QWidget *>(QStringLiteral("announcement")).size();
        // At most sixteen notice widgets may remain after the burst; the message shows the count
        // if there are more.
        QVERIFY2(kept <= 16, qPrintable(QString::number(kept)));
        // The kept notices hold the newest words: if 16 are kept, "word 184" through "word 199".
        QCOMPARE(p.reader.wordsNow(int(kept)), said.mid(said.size() - kept));
        // announcements records everything said: the three earlier words, then all 200.
        QCOMPARE(p.reader.announcements.mid(3), said);
    }

    // A box that only shows a value: whatever a reader asks of it is the whole
    // value; a change it is not in is told whole and heard by no one; in it,
    // the game's rewrites are not read out; leaving it says nothing.
    void aValueBoxIsReadWholeAndQuiet_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("box");
        // Only the clock box is listed for the slots windows; the tables also list their two
        // totals.
        for (const char *window : {"frmtw", "frmtw2players", "frmluckyslots", "frmluckyslots2"}) {
            QTest::addRow("%s, the clock", window) << window << "txttime";
            if (!QByteArray(window).startsWith("frmluckyslots")) {
                QTest::addRow("%s, the top total", window) << window << "dealervalue";
                QTest::addRow("%s, the bottom total", window) << window << "uservalue";
            }
        }
    }

    void aValueBoxIsReadWholeAndQuiet()
    {
        QFETCH(QString, window);
        QFETCH(QString, box);

        Program p;
        QWidget *w = p.window(window);
        QVERIFY(present(w));
        press(w, window.startsWith(QLatin1String("frmluckyslots")) ? "cmdstart" : "cmdStart");
        // The rules-side state behind the chosen box; setting its text changes what the box shows.
        ControlState *state = nullptr;
        if (auto *one = dynamic_cast<OnePlayerWindow *>(w))
            state = box == QLatin1String("txttime")       ? &one->rules().txttime
                    : box == QLatin1String("dealervalue") ? &one->rules().table.dealervalue
                                                          : &one->rules().table.uservalue;
        else if (auto *two = dynamic_cast<TwoPlayerWindow *>(w))
            state = box == QLatin1String("txttime")       ? &two->rules().txttime
                    : box == QLatin1String("dealervalue") ? &two->rules().table.dealervalue
                                                          : &two->rules().table.uservalue;
        else
            state = &static_cast<SlotsWindow *>(w)->rules().txttime;
        auto *edit = w->findChild<QLineEdit *>(box);
        QVERIFY(edit && !edit->hasFocus());
        // A first value with the box unfocused; its records are cleared so that only the next
        // change is checked.
        state->setText(QStringLiteral(" 4"));
        RecordedMessages::runEventLoop();
        p.reader.textChanges.clear();
        p.reader.heard.clear();

        // Elsewhere: the whole old and new text, from its start.
        state->setText(QStringLiteral(" 43"));
        RecordedMessages::runEventLoop();
        // The change is reported from offset 0, with old " 4" removed and " 43" inserted, rather
        // than as one appended "3".
        QCOMPARE(p.reader.textChanges, QStringList{box + QStringLiteral(": at 0 -' 4' +' 43'")});
        QCOMPARE(p.reader.heard, QStringList());

        // Every way a reader reads the box gives the whole value.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(edit);
        QAccessibleTextInterface *text = iface->textInterface();
        QVERIFY(text);
        QCOMPARE(text->text(0, text->characterCount()), QStringLiteral(" 43"));
        // The offsets include -2, outside the text, and 3, its end; each still returns the whole
        // line, from 0 to 3.
        for (int offset : {-2, 0, 1, 2, 3}) {
            int start = -1, end = -1;
            QCOMPARE(text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end), QStringLiteral(" 43"));
            QCOMPARE(start, 0);
            QCOMPARE(end, 3);
        }

        // In the box, a click's selection and all: the rewrites say nothing, and
        // nor does leaving it. (The one-player totals take no click.)
        if (!edit->isEnabled())
            return;
        QTest::mouseClick(edit, Qt::LeftButton);
        QVERIFY(edit->hasFocus());
        edit->selectAll();
        RecordedMessages::runEventLoop();
        p.reader.events.clear();
        p.reader.textChanges.clear();
        // A rewrite while the box has focus and a selection, which must add no text change.
        state->setText(QStringLiteral(" 102"));
        RecordedMessages::runEventLoop();
        QCOMPARE(p.reader.textChanges, QStringList());
        edit->selectAll();
        p.reader.events.clear();
        // The hasFocus check stops further moves once the focus has left the box.
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->isEnabled() && edit->hasFocus())
                b->setFocus(Qt::TabFocusReason);
        RecordedMessages::runEventLoop();
        QVERIFY(!edit->hasFocus());
        // Leaving the box must produce no selection event for it.
        QCOMPARE(p.reader.eventsOf(box).filter(QStringLiteral("Selection")), QStringList());
        QCOMPARE(p.reader.heard, QStringList());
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
        // Before any deal the two-player totals show nothing, so the expected value is empty.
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

        // A separate reader and ProgramFixture without Program's OK timer; nothing here may open a
        // box.
        ScreenReaderLog reader;
        ProgramFixture program;
        WindowSet &ws = program.windows;
        QWidget *w = window == QLatin1String("frmtw")           ? static_cast<QWidget *>(ws.frmtw())
                     : window == QLatin1String("frmtw2players") ? static_cast<QWidget *>(ws.frmtw2players())
                     : window == QLatin1String("frmluckyslots") ? static_cast<QWidget *>(ws.frmluckyslots())
                                                                : static_cast<QWidget *>(ws.frmluckyslots2());
        w->findChild<QPushButton *>(window.startsWith(QLatin1String("frmluckyslots")) ? "cmdstart" : "cmdStart")
            ->click();
        if (window == QLatin1String("frmtw")) {
            // Cards 2 + 3 = 5 for the player and 10 + 4 = 14 for the dealer bring no box, giving
            // the expected " 5" and " 14".
            program.random.cards({2, 3, 10, 4});
            w->findChild<QPushButton *>("cmdHit")->click();
        }
        // The control is looked up by name as a plain QWidget; its type is decided below by
        // whether it has a text interface.
        QWidget *c = w->findChild<QWidget *>(control);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(c);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), name);
        // The "$" beside the cash says nothing the cash's name does not: a
        // reader's review passes it by, though it shows.
        if (QWidget *dollarsign = w->findChild<QWidget *>(QStringLiteral("dollarsign"))) {
            // Showing the window makes the dollar sign visible on screen, so the invisible state
            // checked next is the accessibility layer's own.
            w->show();
            QVERIFY(dollarsign->isVisible());
            // The sign shows on screen yet is reported invisible to accessibility, so a reader's
            // review skips it.
            QVERIFY(QAccessible::queryAccessibleInterface(dollarsign)->state().invisible);
        }
        // Controls with a text interface are read through it; otherwise the control is taken as a
        // QLabel and its text is compared.
        if (iface->textInterface())
            QCOMPARE(iface->textInterface()->text(0, iface->textInterface()->characterCount()), value);
        else
            QCOMPARE(static_cast<QLabel *>(c)->text(), value);
    }
};

// Creates the application object that the windows, boxes and accessibility queries need, then runs
// every private slot as a test.
QTEST_MAIN(ScreenReaderTest)
#include "tst_screenreader.moc"
