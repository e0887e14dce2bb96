/*
 * Drives each kind of table through scripted clicks and ticks with no window: the one-player game,
 * the two-player game and the slots. It checks the exact order of GameEvents signals, interleaved
 * with the message boxes the rules show. Table builds the rules object for a kind and logs every
 * GameEvents signal and every shown box as one line of text. It also maps single step letters to
 * rule calls. Each data row queues all random choices up front, and the test replays the step
 * string with the event loop spun after each step. It then compares the log and requires that
 * every queued choice was used.
 */
#include "gameevents.h"
#include "jukebox.h"
#include "oneplayerrules.h"
#include "recordedmessages.h"
#include "scriptedrandom.h"
#include "slotsrules.h"
#include "twoplayerrules.h"

#include <QtTest>

#include <functional>
#include <memory>

// What each table tells its listeners, in the order it happens among the
// messages its handlers show, with no window: a listener of these alone (the
// screen reader's announcer, the keyboard keeper) follows the whole game.
class GameEventsTest : public QObject
{
    Q_OBJECT

    struct SilentJukebox final : Jukebox
    {
        // Sound calls do nothing, so the one-player rules can be built without audio.
        void play(const QString &) override {}
        void stop(const QString &) override {}
    };

    // One table of any kind, its events and messages written into one log.
    struct Table
    {
        ScriptedRandom random;
        RecordedMessages messages;
        SilentJukebox jukebox;
        QStringList log;
        // rules is declared after random, messages, jukebox and log, so it is destroyed before
        // them while they still exist.
        std::unique_ptr<QObject> rules;
        // Points into the rules object, so it is valid only as long as rules holds it.
        GameEvents *events = nullptr;
        // Maps one step letter to one rule call; a letter missing from a table's switch does
        // nothing.
        std::function<void(QChar)> act;

        explicit Table(const QString &kind)
        {
            // Logs each box text as it is shown, so its place among the signal lines is checked
            // too.
            messages.whileOpen = [this](const QString &text) { log << QStringLiteral("box ") + text; };
            if (kind == QLatin1String("frmtw")) {
                auto *r = new OnePlayerRules(random, messages, jukebox);
                rules.reset(r);
                events = &r->events;
                r->load();
                act = [r](QChar step) {
                    switch (step.toLatin1()) {
                    case 'G': r->startClicked(); break;
                    case 'H': r->hitClicked(); break;
                    case 'S': r->standClicked(); break;
                    // T fires the dealer's timer at once, standing in for one tick of its clock.
                    case 'T': r->dealer.fire(); break;
                    case 'C': r->clearClicked(); break;
                    case 'b': r->multiColouredTheme(); break;
                    }
                };
            } else if (kind == QLatin1String("frmtw2players")) {
                auto *r = new TwoPlayerRules(random, messages);
                rules.reset(r);
                events = &r->events;
                r->load();
                act = [r](QChar step) {
                    switch (step.toLatin1()) {
                    case 'G': r->startClicked(); break;
                    case '1': r->p1HitClicked(); break;
                    case '2': r->p2HitClicked(); break;
                    case 'S': r->standClicked(); break;
                    case 'C': r->clearClicked(); break;
                    }
                };
            } else {
                // Any kind other than the two names above builds SlotsRules, and these rules get
                // no load() call.
                auto *r = new SlotsRules(random, messages, {});
                rules.reset(r);
                events = &r->events;
                act = [r](QChar step) {
                    switch (step.toLatin1()) {
                    case 'G': r->startClicked(); break;
                    case 's': r->spinClicked(); break;
                    case 'R': r->reelTick(); break;
                    case 'r': r->speechTick(); break;
                    case 'X': r->restartClicked(); break;
                    }
                };
            }
            // events is the context object, so each connection ends when the rules that own events
            // are destroyed.
            QObject::connect(events, &GameEvents::cardsDrawn, events,
                             [this](const QString &who, const QList<int> &cards, int total) {
                                 QStringList values;
                                 for (int card : cards)
                                     values << QString::number(card);
                                 // The result reads like "cards You 10 11 = 21": the first arg
                                 // fills who and the card values, and the second fills the total.
                                 log << QStringLiteral("cards %1 %2 = %3").arg(who, values.join(QLatin1Char(' ')))
                                            .arg(total);
                             });
            QObject::connect(events, &GameEvents::handEnded, events,
                             [this](const QString &result) { log << QStringLiteral("hand ") + result; });
            QObject::connect(events, &GameEvents::cashChanged, events,
                             [this](const QString &cash) { log << QStringLiteral("cash ") + cash; });
            QObject::connect(events, &GameEvents::remarkChanged, events,
                             [this](const QString &remark) { log << QStringLiteral("remark ") + remark; });
            QObject::connect(events, &GameEvents::spinEnded, events, [this](const QStringList &reels) {
                log << QStringLiteral("spin ") + reels.join(QLatin1Char(' '));
            });
        }
    };

private slots:
    // Runs before any table is built, so the timers move only on the steps that fire or tick them.
    void initTestCase() { GameTimer::setClockDriven(false); }

    void eachTableTellsWhatHappensInOrder_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QList<int>>("chances"); // cards, digits or remarks, as the table asks
        QTest::addColumn<int>("of"); // 12 for a card, 10 for a digit, 21 for a remark
        // frmtw: G Start Game, H Hit, S Stand, T a dealer's tick, C Clear Cards,
        // b a theme; frmtw2players: G, 1 P1 Hit, 2 P2 Hit, S, C; the slots: G,
        // s Spin, R a reel's tick, r a remark's tick, X Restart.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("remarkAtFirst"); // what the table's line says when it is made
        QTest::addColumn<QStringList>("told");

        // The player's 10 and 11 make 21, paid from 1000 to 1100; the dealer's 11 and 11 then make
        // 22, a bust paid again to 1200.
        QTest::newRow("the player's 21 on the deal: each side's cards, then what they bring")
            << "frmtw" << QList<int>{10, 11, 11, 11} << 12 << "GH" << ""
            << QStringList{"cash 1000", "remark Welcome to KOV's 21! I'll be your Dealer today!",
                           "cards You 10 11 = 21", "box You hit 21! Congratulations!",
                           "hand You hit 21! Congratulations!", "cash 1100", "cards KOV 11 11 = 22",
                           "box Dealer busts!", "hand Dealer busts!", "cash 1200"};
        // The player stands on 10 + 8 = 18. The dealer starts at 2 + 3 = 5, and three ticks add 5,
        // 5 and 2 to reach 17, so the player wins 100.
        QTest::newRow("a settlement once the dealer stands: the box, the hand ended, the money")
            << "frmtw" << QList<int>{10, 8, 2, 3, 5, 5, 2} << 12 << "GHSTTT" << ""
            << QStringList{"cash 1000", "remark Welcome to KOV's 21! I'll be your Dealer today!",
                           "cards You 10 8 = 18", "cards KOV 2 3 = 5", "cards KOV 5 = 10", "cards KOV 5 = 15",
                           "cards KOV 2 = 17", "box You Win!", "hand You Win!", "cash 1100"};
        // Three hits of 5, 2 and 4 take the player from 10 to 21 on a fifth card. That one card is
        // settled twice, each time with its own box and a 100 payment.
        QTest::newRow("the player's fifth card, judged twice")
            << "frmtw" << QList<int>{5, 5, 10, 7, 5, 2, 4} << 12 << "GHHHH" << ""
            << QStringList{"cash 1000", "remark Welcome to KOV's 21! I'll be your Dealer today!",
                           "cards You 5 5 = 10", "cards KOV 10 7 = 17", "cards You 5 = 15", "cards You 2 = 17",
                           "cards You 4 = 21", "box You win! Congratulations!", "hand You win! Congratulations!",
                           "cash 1100", "box You Win!", "hand You Win!", "cash 1200"};
        // A theme only recolours the remark; the same remark again is no news.
        QTest::newRow("KOV's remarks: new words only")
            << "frmtw" << QList<int>{3, 3, 15} << 21 << "GCbCC" << ""
            << QStringList{"cash 1000", "remark Welcome to KOV's 21! I'll be your Dealer today!",
                           "remark I hate that zero card!", "remark This game is addicting!"};
        // Five cards are queued, and the log shows one third card: P2's 6 takes 15 to 21. Its box
        // and the end of the hand come right after that card.
        QTest::newRow("two players: a third card before its box, Stand judges")
            << "frmtw2players" << QList<int>{2, 3, 10, 5, 6} << 12 << "G122" << "Click Stand when BOTH players are ready!"
            << QStringList{"cards P1 2 3 = 5", "cards P2 10 5 = 15", "cards P2 6 = 21",
                           "box P2 wins hit 21! Congratulations!", "hand P2 wins hit 21! Congratulations!"};
        // Both players reach 18, and Stand settles it as a tie.
        QTest::newRow("two players: a tie at Stand")
            << "frmtw2players" << QList<int>{10, 8, 9, 9} << 12 << "G12S" << "Click Stand when BOTH players are ready!"
            << QStringList{"cards P1 10 8 = 18", "cards P2 9 9 = 18", "box Tie!", "hand Tie!"};
        // The win shows cash rising from 1 to 11, and only then the 0.05 spin cost taking it to
        // 10.95.
        QTest::newRow("a spin: the reels, then the win, the money and the remark it brings")
            << "frmluckyslots" << QList<int>{5, 5, 2} << 10 << "GrsRRR" << "Hey!"
            << QStringList{"cash 1", "remark Good luck!", "spin 5 5 2", "box Congratulations!", "cash 11",
                           "remark You can buy me a pizza with that!", "cash 10.95"};
        // A losing spin costs 0.05, and Restart puts the cash back to 1.
        QTest::newRow("a spin that loses, Restart")
            << "frmluckyslots" << QList<int>{1, 2, 3} << 10 << "GsRRRX" << "Hey!"
            << QStringList{"cash 1", "spin 1 2 3", "cash 0.95", "cash 1"};
    }

    void eachTableTellsWhatHappensInOrder()
    {
        QFETCH(QString, table);
        QFETCH(QList<int>, chances);
        QFETCH(int, of);
        QFETCH(QString, steps);
        QFETCH(QString, remarkAtFirst);
        QFETCH(QStringList, told);

        Table t(table);
        // Checked before any step, against the text the table's line has when it is made.
        QCOMPARE(t.events->remark(), remarkAtFirst);
        for (int chance : chances)
            t.random.choice(chance, of);
        for (QChar step : steps) {
            t.act(step);
            // Work that a step posts to the event loop runs before the next step, so its signals
            // land in order.
            RecordedMessages::runEventLoop();
        }
        QCOMPARE(t.log, told);
        // A leftover choice would mean the table drew fewer values than the row expected.
        QCOMPARE(t.random.remaining(), 0);
    }
};

QTEST_MAIN(GameEventsTest)
#include "tst_gameevents.moc"
