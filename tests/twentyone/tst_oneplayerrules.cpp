/*
 * Checks the one-player twenty-one rules object without any window. Each test builds a Table whose
 * ScriptedRandom hands out the card values and remark numbers the test queued, whose
 * RecordedMessages logs every message and runs hooks while it is open, and whose RecordingJukebox
 * logs song calls. Tests queue cards, then drive the rules through act() or play(). These call the
 * click handlers or fire the dealer's timer, then pump the event loop so queued reactions run. The
 * checks read the rules' public state afterwards: cash text, button states, timers, totals and
 * which card pictures the CardTable flags as shown. Data rows encode a hand as a card list and a
 * step string, and expect each message as "text | cash | buttons".
 */
#include "oneplayerrules.h"
#include "recordedmessages.h"
#include "recordingjukebox.h"
#include "scriptedrandom.h"

#include <QtTest>

// A colour as a failed comparison names it.
char *toString(const Colour &colour)
{
    // Colour() with no value, as the themes rows use for a speech line with no colour set, prints
    // as none. A valid one prints its three channels, so a failed QCOMPARE names both sides.
    if (!colour.isValid())
        return qstrdup("none");
    return QTest::toString(
        QStringLiteral("rgb(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue()));
}

// Drives the one-player table without a window: scripted cards, recorded
// messages, and the dealer's timer ticked by hand.
class OnePlayerRulesTest : public QObject
{
    Q_OBJECT

    struct Table
    {
        ScriptedRandom random;
        RecordedMessages messages;
        RecordingJukebox jukebox;
        // Declared after the three fakes because members are built in declaration order, and the
        // rules take references to all three in their constructor.
        OnePlayerRules rules{random, messages, jukebox};

        // Each message as the player sees it: "text | cash | buttons" at the
        // moment it is open.
        QStringList seen;
        // The buttons after each step of play().
        QStringList trace;

        Table()
        {
            // The dealer's draws and the clock come due under every message, as
            // they do when the player is slow to press OK.
            messages.ticksWhileOpen = {&rules.dealer, &rules.tmrtime};
            // The lambda captures this, so a Table must stay where it was built. A test that sets
            // its own whileOpen hook replaces this one, so seen stays empty for it and it checks
            // messages.texts instead.
            messages.whileOpen = [this](const QString &text) {
                seen << QStringLiteral("%1 | %2 | %3").arg(text, rules.cash.text(), buttons());
            };
            // load() then startClicked(): every Table test begins on a started game with 1000 cash
            // and Hit enabled, as startGameOpensTheTable checks.
            rules.load();
            rules.startClicked();
        }
        // Lets the queued reactions (dealer-done mirror, settlement) run.
        void settle()
        {
            // One reaction may queue the next (the mirror, then the settlement).
            for (int i = 0; i < 4; ++i)
                QCoreApplication::processEvents();
        }
        // One letter per step: H Hit, S Stand, T one firing of the dealer's timer, C Clear Cards.
        // Any other letter does nothing but still settles.
        void act(QChar step)
        {
            switch (step.toLatin1()) {
            case 'H': rules.hitClicked(); break;
            case 'S': rules.standClicked(); break;
            // Runs the dealer's timeout once, as if its interval had run out.
            case 'T': rules.dealer.fire(); break;
            case 'C': rules.clearClicked(); break;
            }
            // Settling after every step lets each step's queued reactions finish before the next
            // step starts, so trace and the checks see the state after the reactions.
            settle();
        }
        void play(const QString &steps)
        {
            for (QChar s : steps) {
                act(s);
                // One entry per step. wholeHands joins them with spaces, e.g. "HS- --- --C" for H,
                // S, T.
                trace << buttons();
            }
        }
        QString buttons() const
        {
            // Three characters in the order Hit, Stand, Clear: the letter when enabled, '-' when
            // not, e.g. "HS-" mid-hand and "--C" once the hand is over.
            return QStringLiteral("%1%2%3")
                .arg(rules.cmdHit.enabled() ? 'H' : '-')
                .arg(rules.cmdStand.enabled() ? 'S' : '-')
                .arg(rules.cmdClear.enabled() ? 'C' : '-');
        }
    };

private slots:
    // Runs once before any test, so the tests step the timers themselves through fire() and
    // clockTick(), as the class comment describes.
    void initTestCase() { GameTimer::setClockDriven(false); }

    void startGameOpensTheTable()
    {
        // Built by hand rather than through Table, whose constructor already presses Start, so the
        // state between load() and Start can be checked.
        ScriptedRandom random;
        RecordedMessages messages;
        RecordingJukebox jukebox;
        OnePlayerRules rules(random, messages, jukebox);
        rules.load();
        // load() seeds the random source exactly once.
        QCOMPARE(random.seeds, 1);
        QVERIFY(rules.cmdStart.enabled());
        QVERIFY(!rules.cmdHit.enabled() && !rules.cmdStand.enabled() && !rules.cmdClear.enabled());
        QVERIFY(!rules.dollarsign.visible() && !rules.txttime.visible());
        // The dealer says nothing before Start.
        QCOMPARE(rules.lblkovspeech.text(), QString());
        // The song players start on their own; the load silences all four in order.
        QCOMPARE(jukebox.calls, QStringList({"stop song1", "stop songhmmt", "stop songls", "stop songro"}));

        rules.startClicked();
        // Start sets the cash to 1000, shows the dollar sign and clock, starts the game clock and
        // opens the welcome line.
        QCOMPARE(rules.cash.text(), QStringLiteral("1000"));
        QVERIFY(rules.dollarsign.visible() && rules.txttime.visible());
        QVERIFY(!rules.cmdStart.enabled());
        QVERIFY(rules.cmdHit.enabled());
        QVERIFY(rules.tmrtime.isActive());
        QCOMPARE(rules.lblkovspeech.text(),
                 QStringLiteral("Welcome to KOV's 21! I'll be your Dealer today!"));
    }

    void firstHit_data()
    {
        // With the player's two cards first, the rows read {10, 11, 5, 6} as player 10 + 11 = 21
        // against dealer 5 + 6 = 11.
        QTest::addColumn<QList<int>>("cards"); // player's two, then the dealer's two
        // Each message with the cash and the buttons on screen while it is open:
        // the money moves only after OK, the player's 21 or bust takes Hit and
        // Stand away before its message, the dealer's opening only after.
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("buttons");
        // dealerDrawing is true exactly in the rows whose dealer opening is under 17, whatever the
        // player holds: 5 + 6 = 11 keeps drawing even after the player's 21.
        QTest::addColumn<bool>("dealerDrawing");
        // settlementArmed expects tmrcheck running, which these rows expect only when the dealer
        // stands on an opening of 17 to 20 and no dealer message came.
        QTest::addColumn<bool>("settlementArmed");

        // Both of the first two rows give the player 21, paying 100 after OK (1000 → 1100). Here
        // the dealer's 11 keeps drawing. In the next row the dealer stands on 17, which arms the
        // settlement instead.
        QTest::newRow("ten and ace") << QList<int>{10, 11, 5, 6}
            << QStringList{"You hit 21! Congratulations! | 1000 | ---"} << "1100" << "--C" << true << false;
        QTest::newRow("ace and ten") << QList<int>{11, 10, 10, 7}
            << QStringList{"You hit 21! Congratulations! | 1000 | ---"} << "1100" << "--C" << false << true;
        // 11 + 11 = 22 busts on the first hit. Its message lacks the exclamation mark that later
        // hits' "You bust!" carries, and it costs 50.
        QTest::newRow("two aces bust without a bang") << QList<int>{11, 11, 3, 4}
            << QStringList{"You bust | 1000 | ---"} << "950" << "--C" << true << false;
        // Both messages come, the player's first: +100, then −50 for the dealer's 21, 1000 → 1100
        // → 1050.
        QTest::newRow("both twenty-one") << QList<int>{10, 11, 11, 10}
            << QStringList{"You hit 21! Congratulations! | 1000 | ---", "Dealer wins! | 1100 | --C"} << "1050"
            << "--C" << false << false;
        // 22 each: −50 for the player's bust, then +100 for the dealer's, 1000 → 950 → 1050.
        QTest::newRow("both two aces") << QList<int>{11, 11, 11, 11}
            << QStringList{"You bust | 1000 | ---", "Dealer busts! | 950 | --C"} << "1050" << "--C" << false
            << false;
        // The dealer's message opens with Hit and Stand still enabled. They go only after OK, and
        // the dealer's 21 costs 50.
        QTest::newRow("dealer twenty-one") << QList<int>{5, 6, 10, 11}
            << QStringList{"Dealer wins! | 1000 | HS-"} << "950" << "--C" << false << false;
        QTest::newRow("dealer two aces") << QList<int>{5, 6, 11, 11}
            << QStringList{"Dealer busts! | 1000 | HS-"} << "1100" << "--C" << false << false;
        QTest::newRow("dealer stands on 17") << QList<int>{5, 6, 10, 7}
            << QStringList{} << "1000" << "HS-" << false << true;
        QTest::newRow("dealer stands on 20") << QList<int>{5, 6, 10, 10}
            << QStringList{} << "1000" << "HS-" << false << true;
        QTest::newRow("dealer draws on 16") << QList<int>{5, 6, 10, 6}
            << QStringList{} << "1000" << "HS-" << true << false;
        // Zeros count as cards worth nothing: both totals are 0, so the dealer draws and nothing
        // is decided.
        QTest::newRow("four zeros") << QList<int>{0, 0, 0, 0}
            << QStringList{} << "1000" << "HS-" << true << false;
    }

    void firstHit()
    {
        QFETCH(QList<int>, cards);
        QFETCH(QStringList, messages);
        QFETCH(QString, cash);
        QFETCH(QString, buttons);
        QFETCH(bool, dealerDrawing);
        QFETCH(bool, settlementArmed);

        Table t;
        for (int c : cards)
            t.random.card(c);
        // The first hit deals all four cards: two to each side.
        t.act('H');

        QCOMPARE(t.seen, messages);
        QCOMPARE(t.rules.cash.text(), cash);
        QCOMPARE(t.buttons(), buttons);
        QCOMPARE(t.rules.dealer.isActive(), dealerDrawing);
        QCOMPARE(t.rules.tmrcheck.isActive(), settlementArmed);
        // dealerdone is 1 exactly when the dealer's timer is no longer running after the first
        // hit.
        QCOMPARE(t.rules.dealerdone, qint16(dealerDrawing ? 0 : 1));
        QCOMPARE(int(t.rules.usertotal), cards[0] + cards[1]);
        QCOMPARE(int(t.rules.dealertotal), cards[2] + cards[3]);
        // Totals are written with a leading space, e.g. " 11" for 5 + 6.
        QCOMPARE(t.rules.table.uservalue.text(), QStringLiteral(" %1").arg(cards[0] + cards[1]));
        QCOMPARE(t.rules.table.dealervalue.text(), QStringLiteral(" %1").arg(cards[2] + cards[3]));
        // Every card dealt is on show once the click is over.
        QVERIFY(t.rules.table.flag(CardTable::Bottom, 0, cards[0]));
        QVERIFY(t.rules.table.flag(CardTable::Bottom, 1, cards[1]));
        QVERIFY(t.rules.table.flag(CardTable::Top, 0, cards[2]));
        QVERIFY(t.rules.table.flag(CardTable::Top, 1, cards[3]));
        // Every queued number was drawn, so the first hit took exactly four cards.
        QCOMPARE(t.random.remaining(), 0);
    }

    void aMessageOfTheFirstHitShowsTheOldTotalsAndOnlyZeros()
    {
        Table t;
        // Player 0 + 5, dealer 10 + 11 = 21: the dealer's 21 opens a message during the hit.
        t.random.cards({0, 5, 10, 11});
        QStringList seen;
        // Replaces the seen logger. While the message is up, both boxes still read " 0" from
        // before the hit, and only the zero card is flagged as shown.
        t.messages.whileOpen = [&](const QString &) {
            const CardTable &table = t.rules.table;
            seen << table.uservalue.text() << table.dealervalue.text();
            QVERIFY(table.flag(CardTable::Bottom, 0, 0));  // the zero is on show at once
            QVERIFY(!table.flag(CardTable::Bottom, 1, 5)); // the five only after OK
            QVERIFY(!table.flag(CardTable::Top, 0, 10));
            QVERIFY(!table.flag(CardTable::Top, 1, 11));
        };
        t.act('H');
        QCOMPARE(t.messages.texts, QStringList{"Dealer wins!"});
        QCOMPARE(seen, QStringList({" 0", " 0"}));
        // After OK the rest of the hand appears and the boxes take the new totals.
        QVERIFY(t.rules.table.flag(CardTable::Bottom, 1, 5));
        QCOMPARE(t.rules.table.uservalue.text(), QStringLiteral(" 5"));
        QCOMPARE(t.rules.table.dealervalue.text(), QStringLiteral(" 21"));
    }

    void thePlayersTwentyOneShowsOverAnEmptyDealerBox()
    {
        Table t;
        t.random.cards({10, 11, 3, 4});
        QString dealerBox = QStringLiteral("unset");
        // Records the dealer's box while the player's 21 message is open. The test expects it
        // empty there, though firstHit finds it filled once the click is over.
        t.messages.whileOpen = [&](const QString &) { dealerBox = t.rules.table.dealervalue.text(); };
        t.act('H');
        QCOMPARE(dealerBox, QString());
    }

    void laterHits_data()
    {
        // The player's first two cards, then the dealer's two, then the player's later cards, one
        // per Hit after the first.
        QTest::addColumn<QList<int>>("cards"); // player 2, dealer 2, then one per later Hit
        QTest::addColumn<int>("hits");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("buttons");

        // Each message with the cash and the buttons on screen while it is open.
        QTest::newRow("second hit to 21") << QList<int>{5, 6, 10, 6, 10} << 2
            << QStringList{"You hit 21! Congratulations! | 1000 | ---"} << "1100" << "--C";
        // 10 + 6 + 10 = 26 busts on the second hit. Later busts read "You bust!" with the mark.
        // Each bust costs 50 and each 21 pays 100, once OK is pressed.
        QTest::newRow("second hit busts") << QList<int>{10, 6, 10, 6, 10} << 2
            << QStringList{"You bust! | 1000 | ---"} << "950" << "--C";
        // 5 + 5 + 5 + 6 = 21 after three hits: the first hit deals the player two cards, each
        // later hit one.
        QTest::newRow("third hit to 21") << QList<int>{5, 5, 10, 6, 5, 6} << 3
            << QStringList{"You hit 21! Congratulations! | 1000 | ---"} << "1100" << "--C";
        QTest::newRow("third hit busts") << QList<int>{5, 5, 10, 6, 5, 9} << 3
            << QStringList{"You bust! | 1000 | ---"} << "950" << "--C";
        QTest::newRow("three hits below 21") << QList<int>{2, 3, 10, 6, 4, 5} << 3
            << QStringList{} << "1000" << "HS-";
        // 0 + 0 + 0 + 0 = 0 over four slots: no message, and Hit and Stand stay on.
        QTest::newRow("zero takes a slot and adds nothing") << QList<int>{0, 0, 10, 6, 0, 0} << 3
            << QStringList{} << "1000" << "HS-";
    }

    void laterHits()
    {
        QFETCH(QList<int>, cards);
        QFETCH(int, hits);
        QFETCH(QStringList, messages);
        QFETCH(QString, cash);
        QFETCH(QString, buttons);
        Table t;
        for (int c : cards)
            t.random.card(c);
        for (int i = 0; i < hits; ++i)
            t.act('H');
        QCOMPARE(t.seen, messages);
        QCOMPARE(t.rules.cash.text(), cash);
        QCOMPARE(t.buttons(), buttons);
        int total = 0;
        // The player's cards sit at indexes 0 and 1, then at 4, 5, … after the dealer's two, so i
        // = 2 maps to 4. With {5, 6, 10, 6, 10} and two hits: 5 + 6 + 10 = 21.
        for (int i = 0; i < hits + 1; ++i)
            total += cards[i < 2 ? i : i + 2];
        QCOMPARE(int(t.rules.usertotal), total);
        // A 21 or bust on a later hit stops the dealer's timer.
        if (!messages.isEmpty())
            QVERIFY(!t.rules.dealer.isActive());
    }

    void zeroCardsShowTheirFaceAtOnce()
    {
        Table t;
        t.random.cards({0, 0, 10, 6, 0, 0, 0});
        // Four hits on zeros fill all five bottom slots. The dealer's 10 + 6 keeps drawing but is
        // never ticked, so no card is queued for it.
        t.play("HHHH");
        for (int slot = 0; slot < 5; ++slot)
            QVERIFY(t.rules.table.flag(CardTable::Bottom, slot, 0));
        // Each zero is flagged at once, and the total stays at 0.
        QCOMPARE(t.rules.usertotal, qint16(0));
        QCOMPARE(t.rules.table.uservalue.text(), QStringLiteral(" 0"));
    }

    void theDealerWaitsBehindThePlayersMessage()
    {
        // 21 on the second Hit while the dealer is drawing: the dealer does not
        // draw on top of the message, and after OK the Hit stops the dealer.
        Table t;
        t.random.cards({5, 6, 10, 6, 10});
        t.act('H');
        QVERIFY(t.rules.dealer.isActive());
        bool dealerRanWhileOpen = false;
        // Fires the dealer's timer from inside the open message. dealerdraws staying 0 shows that
        // the tick drew nothing while the message was up.
        t.messages.whileOpen = [&](const QString &) {
            QVERIFY(t.rules.dealer.isActive());
            t.rules.dealer.fire();
            QCoreApplication::processEvents();
            dealerRanWhileOpen = t.rules.dealerdraws != 0;
        };
        t.act('H');
        QVERIFY(!dealerRanWhileOpen);
        // After OK the player's 21 has stopped the dealer, and the 21 paid 100.
        QVERIFY(!t.rules.dealer.isActive());
        QCOMPARE(t.messages.texts, QStringList{"You hit 21! Congratulations!"});
        QCOMPARE(t.rules.cash.text(), QStringLiteral("1100"));
    }

    void fifthCard_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<int>>("cards"); // in the order the steps draw them
        // Each message with the cash and the buttons on screen while it is open:
        // Hit and Stand go before the fifth card's message, the money after it.
        QTest::addColumn<QStringList>("atFifthCard");
        // In "to 21": H deals 2, 3 to the player and 2, 3 to the dealer. T draws the dealer's 4
        // (9). Three more hits give the player 4, 5 and 7: 2 + 3 + 4 + 5 + 7 = 21 on the fifth
        // card.
        QTest::addColumn<QString>("cashAtFifthCard");

        // Dealer opening 2 + 3, drawing on; the player's fifth card after one dealer tick.
        QTest::newRow("to 21: paid at once") << "HTHHH" << QList<int>{2, 3, 2, 3, 4, 4, 5, 7}
            << QStringList{"You win! Congratulations! | 1000 | ---"} << "1100";
        // 2 + 3 + 4 + 5 + 6 = 20 with the dealer at 9 and still drawing: no message. Clear stays
        // off because nothing is decided.
        QTest::newRow("to 20 while the dealer still draws: no message") << "HTHHH"
            << QList<int>{2, 3, 2, 3, 4, 4, 5, 6} << QStringList{} << "1000";
        // 5 + 5 + 4 + 5 + 6 = 25 busts on the fifth card and costs 50.
        QTest::newRow("over 21") << "HTHHH" << QList<int>{5, 5, 2, 3, 4, 4, 5, 6}
            << QStringList{"You bust! | 1000 | ---"} << "950";
        // The dealer's fifth card is out (dealerdraws 3) at 2+3+4+4+2 = 15, still drawing.
        QTest::newRow("to 19 over the dealer's five cards") << "HTTTHHH"
            << QList<int>{2, 3, 2, 3, 4, 4, 2, 4, 5, 5} << QStringList{"You win! Congratulations! | 1000 | ---"}
            << "1100";
        // 2 + 3 + 3 + 3 + 3 = 14 against the dealer's five-card 15: the dealer wins at the fifth
        // card, though its timer still runs.
        QTest::newRow("below the dealer's five cards") << "HTTTHHH"
            << QList<int>{2, 3, 2, 3, 4, 4, 2, 3, 3, 3} << QStringList{"Dealer Wins! | 1000 | ---"} << "950";
    }

    void fifthCard()
    {
        QFETCH(QString, steps);
        QFETCH(QList<int>, cards);
        QFETCH(QStringList, atFifthCard);
        QFETCH(QString, cashAtFifthCard);

        Table t;
        for (int c : cards)
            t.random.card(c);
        t.play(steps);
        QCOMPARE(t.seen, atFifthCard);
        QCOMPARE(t.rules.cash.text(), cashAtFifthCard);
        // In every row the player's turn ends on the fifth card: userstood is 1 and the settlement
        // is armed, whether or not a message came.
        QVERIFY(!t.rules.cmdHit.enabled() && !t.rules.cmdStand.enabled());
        QCOMPARE(t.rules.cmdClear.enabled(), !atFifthCard.isEmpty());
        QCOMPARE(t.rules.userstood, qint16(1));
        QVERIFY(t.rules.tmrcheck.isActive());
        QCOMPARE(t.random.remaining(), 0);
    }

    void wholeHands_data()
    {
        // H Hit, S Stand, T a tick of the dealer's timer, C Clear Cards (which
        // draws the dealer's remark from the next number lined up).
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<int>>("cards");
        // Each message with the cash and the buttons on screen while it is open.
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("cash");
        // Hit, Stand and Clear Cards after each step.
        QTest::addColumn<QString>("buttons");

        // 10 + 8 = 18 stands. T draws 3 onto the dealer's 16, making 19, which beats 18 at once:
        // 1000 → 950.
        QTest::newRow("stand at 18, dealer stands at 19") << "HST" << QList<int>{10, 8, 10, 6, 3}
            << QStringList{"Dealer Wins | 1000 | ---"} << "950" << "HS- --- --C";
        // 16 + 5 = 21 on the tick shows "Dealer Wins!" without moving cash. The settlement's
        // "Dealer Wins" then charges the single 50.
        QTest::newRow("stand at 18, dealer draws to 21: wins twice, charged once") << "HST"
            << QList<int>{10, 8, 10, 6, 5} << QStringList{"Dealer Wins! | 1000 | ---", "Dealer Wins | 1000 | --C"}
            << "950" << "HS- --- --C";
        // 16 + 10 = 26: the dealer's bust message comes, but cash stays at 1000.
        QTest::newRow("stand at 18, dealer busts: nobody is paid") << "HST"
            << QList<int>{10, 8, 10, 6, 10} << QStringList{"Dealer busts! | 1000 | ---"} << "1000" << "HS- --- --C";
        // The dealer's 2 + 3 takes 4, 3, 3 on three ticks, reaching five cards at 15. The fourth
        // tick stops it, and 18 beats 15 for 100.
        QTest::newRow("stand at 18, dealer out of cards at 15") << "HSTTTT"
            << QList<int>{10, 8, 2, 3, 4, 3, 3} << QStringList{"You Win! | 1000 | ---"} << "1100"
            << "HS- --- --- --- --- --C";
        QTest::newRow("tie after stand") << "HST" << QList<int>{10, 8, 10, 6, 2}
            << QStringList{"Tie! | 1000 | ---"} << "1000" << "HS- --- --C";
        // The second hit takes 15 to 17. Stand ties the dealer's standing 17 at once, with no
        // tick.
        QTest::newRow("dealer stands on 17, player hits to 17: tie at once") << "HHS"
            << QList<int>{10, 5, 10, 7, 2} << QStringList{"Tie! | 1000 | ---"} << "1000" << "HS- HS- --C";
        QTest::newRow("stand on an opening of 17 beats it") << "HS" << QList<int>{10, 8, 10, 7}
            << QStringList{"You Win! | 1000 | ---"} << "1100" << "HS- --C";
        // 2 + 3 + 4 + 5 + 7 = 21 on the fifth card pays 100. Two ticks take the dealer's 5 to 15,
        // then 19. The settlement's "You Win!" pays again: 1000 → 1100 → 1200.
        QTest::newRow("fifth card 21, dealer ends at 19: paid twice") << "HHHHTT"
            << QList<int>{2, 3, 2, 3, 4, 5, 7, 10, 4}
            << QStringList{"You win! Congratulations! | 1000 | ---", "You Win! | 1100 | --C"} << "1200"
            << "HS- HS- HS- --C --C --C";
        // The dealer's 16 + 5 = 21 shows its win without moving cash. The settlement then calls 21
        // against 21 a tie, so the first 100 stays.
        QTest::newRow("fifth card 21, dealer draws to 21: tie after its win") << "HHHHT"
            << QList<int>{2, 3, 10, 6, 4, 5, 7, 5}
            << QStringList{"You win! Congratulations! | 1000 | ---", "Dealer Wins! | 1100 | --C",
                           "Tie! | 1100 | --C"}
            << "1100" << "HS- HS- HS- --C --C";
        QTest::newRow("fifth card 21, dealer busts") << "HHHHT" << QList<int>{2, 3, 10, 6, 4, 5, 7, 10}
            << QStringList{"You win! Congratulations! | 1000 | ---", "Dealer busts! | 1100 | --C"} << "1100"
            << "HS- HS- HS- --C --C";
        QTest::newRow("fifth card 19 over the dealer's five cards") << "HTTTHHHT"
            << QList<int>{2, 3, 2, 3, 4, 4, 2, 4, 5, 5}
            << QStringList{"You win! Congratulations! | 1000 | ---", "You Win! | 1100 | --C"} << "1200"
            << "HS- HS- HS- HS- HS- HS- --C --C";
        // 14 under the dealer's 15 costs 50 at the fifth card, and 50 again when the fourth tick
        // ends the dealer: 1000 → 950 → 900.
        QTest::newRow("fifth card under the dealer's five cards: charged twice") << "HTTTHHHT"
            << QList<int>{2, 3, 2, 3, 4, 4, 2, 3, 3, 3}
            << QStringList{"Dealer Wins! | 1000 | ---", "Dealer Wins | 950 | --C"} << "900"
            << "HS- HS- HS- HS- HS- HS- --C --C";
        // 20 against the dealer's 9 + 9 = 18 once it stands: one win, paid by the settlement.
        QTest::newRow("fifth card to 20 while the dealer draws; dealer stands at 18") << "HTHHHT"
            << QList<int>{2, 3, 2, 3, 4, 4, 5, 6, 9} << QStringList{"You Win! | 1000 | ---"} << "1100"
            << "HS- HS- HS- HS- --- --C";
        // The dealer's 21 or bust on its timer ends the player's turn after its message.
        QTest::newRow("dealer 21 on its timer while the player can hit") << "HT"
            << QList<int>{5, 6, 10, 6, 5} << QStringList{"Dealer Wins! | 1000 | HS-"} << "1000" << "HS- --C";
        // In both rows the tick's 21 or bust leaves cash at 1000 and ends the player's turn: Hit
        // and Stand go, and Clear comes.
        QTest::newRow("dealer busts on its timer while the player can hit") << "HT"
            << QList<int>{5, 6, 10, 6, 9} << QStringList{"Dealer busts! | 1000 | HS-"} << "1000" << "HS- --C";
        QTest::newRow("player 21 first, dealer draws on and busts") << "HT"
            << QList<int>{10, 11, 10, 6, 9}
            << QStringList{"You hit 21! Congratulations! | 1000 | ---", "Dealer busts! | 1100 | --C"} << "1100"
            << "--C --C";
        // 5 + 5 + 4 + 4 + 9 = 27: the bust stops the dealer at 2 + 3, so the two ticks draw
        // nothing and no card is queued for them.
        QTest::newRow("fifth-card bust stops the dealer: nothing more") << "HHHHTT"
            << QList<int>{5, 5, 2, 3, 4, 4, 9}
            << QStringList{"You bust! | 1000 | ---"} << "950" << "HS- HS- HS- --C --C --C";
        // Only a Hit takes Clear Cards away again.
        QTest::newRow("the next hand's first Hit takes Clear Cards away") << "HCH"
            << QList<int>{10, 11, 2, 3, 0, 2, 3, 10, 6}
            << QStringList{"You hit 21! Congratulations! | 1000 | ---"} << "1100" << "--C H-C HS-";
    }

    void wholeHands()
    {
        QFETCH(QString, steps);
        QFETCH(QList<int>, cards);
        QFETCH(QStringList, messages);
        QFETCH(QString, cash);
        QFETCH(QString, buttons);

        Table t;
        // Card values and remark numbers share one queue, taken in step order. In the last row,
        // the 0 after the first four cards is the remark that Clear draws, and the next four are
        // the new hand.
        for (int c : cards)
            t.random.card(c);
        t.play(steps);
        QCOMPARE(t.seen, messages);
        QCOMPARE(t.rules.cash.text(), cash);
        // Compares the buttons after every step, not only at the end.
        QCOMPARE(t.trace.join(QLatin1Char(' ')), buttons);
        QCOMPARE(t.random.remaining(), 0);
    }

    void theDealersTimeline()
    {
        Table t;
        t.random.cards({10, 8, 2, 3, 4, 3, 3});
        t.act('H');
        QVERIFY(t.rules.dealer.isActive());
        // The dealer draws every 2000 units of its timer once started.
        QCOMPARE(t.rules.dealer.interval(), 2000);
        // The first three ticks add 4, 3 and 3 to the dealer's 2 + 3. The fourth draws nothing,
        // resets dealerdraws to 0 and stops the timer at 15.
        const int expectedDraws[] = {1, 2, 3, 0};
        const int expectedTotals[] = {9, 12, 15, 15};
        for (int tick = 0; tick < 4; ++tick) {
            t.act('T');
            QCOMPARE(int(t.rules.dealerdraws), expectedDraws[tick]);
            QCOMPARE(int(t.rules.dealertotal), expectedTotals[tick]);
            // The box is written at every tick, the closing one too.
            QCOMPARE(t.rules.table.dealervalue.text(), QStringLiteral(" %1").arg(expectedTotals[tick]));
        }
        // The first drawn card, the 4, sits in top slot 2, after the two opening cards.
        QVERIFY(t.rules.table.flag(CardTable::Top, 2, 4));
        QVERIFY(!t.rules.dealer.isActive());
        QCOMPARE(t.rules.dealerdone, qint16(1));
        // Standing afterwards settles at once against the dealer's 15.
        t.act('S');
        QCOMPARE(t.messages.texts, QStringList{"You Win!"});
    }

    void aSettlementWaitsForAnOpenMessage()
    {
        // The dealer's 21 after Stand: its message is open while the dealer is
        // already stopped, so the settlement is due; it must wait for OK and
        // come once, with nothing stacked on the open box.
        Table t;
        t.random.cards({10, 8, 10, 6, 5});
        t.play("HS");
        int depth = 0;
        int deepest = 0;
        // Pumps events and fires the dealer five times while the box is up. depth counts nesting,
        // so a deepest of 2 would mean a second message opened inside the first.
        t.messages.whileOpen = [&](const QString &) {
            ++depth;
            deepest = std::max(deepest, depth);
            // What the event loop would do while the box is up.
            for (int i = 0; i < 5; ++i) {
                QCoreApplication::processEvents();
                t.rules.dealer.fire();
            }
            --depth;
        };
        t.act('T');
        QCOMPARE(deepest, 1);
        // The tick's 21 message, then the settlement's own, which charges the one 50 and leaves
        // tmrcheck stopped.
        QCOMPARE(t.messages.texts, QStringList({"Dealer Wins!", "Dealer Wins"}));
        QCOMPARE(t.rules.cash.text(), QStringLiteral("950"));
        QVERIFY(!t.rules.tmrcheck.isActive());
    }

    void theSettlementNeverRunsInsideTheClickThatArmedIt()
    {
        Table t;
        t.random.cards({10, 8, 10, 7});
        // Called directly, without settle(). 18 against the standing 17 would settle, yet no
        // message appears until events are processed.
        t.rules.hitClicked();
        t.rules.standClicked();
        QVERIFY(t.messages.texts.isEmpty());
        t.settle();
        QCOMPARE(t.messages.texts, QStringList{"You Win!"});
    }

    void clearCardsStopsADrawingDealerWithoutAWord()
    {
        Table t;
        // Player 10 + 11 = 21 pays 100. The dealer's 2 + 3 keeps drawing, and 7 is queued for the
        // Clear's remark.
        t.random.cards({10, 11, 2, 3}).remark(7);
        t.act('H');
        QVERIFY(t.rules.dealer.isActive());
        // Drops the player's 21 message so the check below sees only what Clear does.
        t.messages.texts.clear();
        t.rules.clearClicked();
        // Clear stops the dealer, but dealerdone turns 1 only once events are processed.
        QCOMPARE(t.rules.dealerdone, qint16(0));
        t.settle();
        QVERIFY(!t.rules.dealer.isActive());
        QCOMPARE(t.rules.dealerdone, qint16(1));
        QVERIFY(t.messages.texts.isEmpty());
        // Clear leaves Hit and Clear enabled for the next hand.
        QCOMPARE(t.buttons(), QStringLiteral("H-C"));
        // The remark is picked by the queued number 7.
        QCOMPARE(t.rules.lblkovspeech.text(), OnePlayerRules::remarks.at(7));
        for (CardTable::Row row : {CardTable::Top, CardTable::Bottom})
            for (int slot = 0; slot < 5; ++slot)
                QVERIFY(t.rules.table.shown(row, slot).isEmpty());
        QCOMPARE(t.rules.table.uservalue.text(), QString());
        QCOMPARE(t.rules.table.dealervalue.text(), QString());
        // The 100 won before Clear stays.
        QCOMPARE(t.rules.cash.text(), QStringLiteral("1100"));
    }

    void anIdleSettlementChangesNothingInLaterHands()
    {
        Table t;
        // A fifth-card bust leaves the settlement armed and idle ...
        t.random.cards({5, 5, 2, 3, 4, 4, 9}).remark(0).cards({10, 8, 10, 7});
        t.play("HHHH");
        QVERIFY(t.rules.tmrcheck.isActive());
        t.play("C");
        // Clear leaves the settlement timer running.
        QVERIFY(t.rules.tmrcheck.isActive());
        QCOMPARE(t.messages.take(), QStringList{"You bust!"});
        // ... and the next hand is judged once, as usual.
        t.play("HS");
        QCOMPARE(t.messages.take(), QStringList{"You Win!"});
        // 950 after the bust, plus 100 for 18 over the standing 17.
        QCOMPARE(t.rules.cash.text(), QStringLiteral("1050"));
        // A later dealer tick finds nothing to judge: no second message.
        t.play("T");
        QVERIFY(t.messages.texts.isEmpty());
    }

    void clearingInTheGapDropsTheOldSettlement()
    {
        // After the dealer's 21 on its timer Clear Cards is usable before the
        // settlement has run; a Clear there means no settlement of the old hand.
        Table t;
        t.random.cards({10, 8, 10, 6, 5}).remark(3);
        t.play("HS");
        // Called directly, without settle(), so the settlement queued behind the dealer's 21 has
        // not yet run when Clear is pressed.
        t.rules.dealerTick();
        QVERIFY(t.rules.cmdClear.enabled());
        // The settlement is queued behind the tick; the player clears first.
        t.rules.clearClicked();
        t.settle();
        QCOMPARE(t.messages.texts, QStringList{"Dealer Wins!"});
        // Nothing is charged: the tick's message moves no cash, and the cleared hand is never
        // settled.
        QCOMPARE(t.rules.cash.text(), QStringLiteral("1000"));
    }

    void aLongHandLeavesNothingForTheNextOne()
    {
        Table t;
        // Five cards each: the dealer stands on its fifth card (18, its draw
        // count left at 3), the player fills the hand to 18 as well: a tie.
        t.random.cards({2, 3, 2, 3, 4, 4, 5, 4, 4, 5}).remark(0);
        t.play("HTTTHHHC");
        QCOMPARE(t.messages.take(), QStringList{"Tie!"});

        // The next hand shows its own four cards and nothing of the last one.
        t.random.cards({10, 8, 10, 6});
        t.play("H");
        const auto onShow = [&] {
            QStringList names;
            for (CardTable::Row row : {CardTable::Top, CardTable::Bottom})
                for (int slot = 0; slot < CardTable::kSlots; ++slot)
                    for (int v : t.rules.table.shown(row, slot))
                        names << CardTable::pictureName(row, slot, v);
            return names;
        };
        // Top row first, then bottom: only the new hand's 10 and 6 for the dealer and 10 and 8 for
        // the player are on show.
        QCOMPARE(onShow(), QStringList({"dealer10a", "dealer6b", "crd10", "crd8b"}));
        // The third to fifth card fields of both hands are back to 0.
        for (qint16 card : {t.rules.usercard3, t.rules.usercard4, t.rules.usercard5, t.rules.dealercard3,
                            t.rules.dealercard4, t.rules.dealercard5})
            QCOMPARE(card, qint16(0));

        // The dealer counts its draws afresh: its first tick draws the third card.
        t.random.card(3);
        // 10 + 6 + 3 = 19, shown in top slot 2.
        t.play("T");
        QCOMPARE(t.rules.dealertotal, qint16(19));
        QCOMPARE(onShow(), QStringList({"dealer10a", "dealer6b", "dealer3c", "crd10", "crd8b"}));
        t.play("S");
        // 18 under 19.
        QCOMPARE(t.messages.take(), QStringList{"Dealer Wins"});
        QCOMPARE(t.random.remaining(), 0);
    }

    void clearCardsTwiceGivesTwoRemarks()
    {
        Table t;
        // 11 + 11 for each side: the player's bust costs 50 and the dealer's pays 100, 1000 → 950
        // → 1050. Two remark numbers are queued, one for each Clear.
        t.random.cards({11, 11, 11, 11}).remark(20).remark(13);
        t.act('H');
        QCOMPARE(t.rules.cash.text(), QStringLiteral("1050"));
        t.act('C');
        QCOMPARE(t.rules.lblkovspeech.text(), QStringLiteral("It seems to me I'm excellent at this game..."));
        // chatline holds the remark number the first Clear drew.
        QCOMPARE(t.rules.chatline, qint16(20));
        t.act('C');
        QCOMPARE(t.rules.lblkovspeech.text(), QStringLiteral("2x + 10y = 20...sorry math exam coming up..."));
        QCOMPARE(t.buttons(), QStringLiteral("H-C"));
        // A second Clear changes only the remark: buttons and cash are as after the first.
        QCOMPARE(t.rules.cash.text(), QStringLiteral("1050"));
    }

    void moneyGoesBelowZeroAndPlayGoesOn()
    {
        Table t;
        // 21 hands, each the player's 22 against the dealer's 7: 1000 − 21 × 50 = −50.
        for (int hand = 0; hand < 21; ++hand) {
            t.random.cards({11, 11, 3, 4}).remark(0);
            t.play("HC");
        }
        QCOMPARE(t.rules.cash.text(), QStringLiteral("-50"));
        // Cash below zero does not take Hit away.
        QVERIFY(t.rules.cmdHit.enabled());
    }

    void theClockKeepsCountingPastSixteenBits()
    {
        Table t;
        // 32767 is the largest value of a signed 16-bit integer. Two ticks past it, the text reads
        // 32769.
        t.rules.gametime = 32766;
        t.rules.clockTick();
        QCOMPARE(t.rules.txttime.text(), QStringLiteral(" 32767"));
        t.rules.clockTick();
        t.rules.clockTick();
        QCOMPARE(t.rules.txttime.text(), QStringLiteral(" 32769"));
    }

    void themes_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<Colour>("window");
        QTest::addColumn<Colour>("userBox");
        QTest::addColumn<Colour>("dealerBox");
        // pile names the group of three deck pictures that should show: 0 for deck to deck3, 1 for
        // deck4 to deck6, 2 for deck7 to deck9.
        QTest::addColumn<int>("pile");
        QTest::addColumn<int>("portrait");
        // An invalid Colour() means the speech line's foreground is left unset.
        QTest::addColumn<Colour>("speech");

        QTest::newRow("Standard") << 0 << Colour(0, 128, 0) << Colour(0, 128, 0) << Colour(0, 128, 0)
                                  << 0 << 0 << Colour();
        QTest::newRow("Red & Black") << 1 << Colour(255, 0, 0) << Colour(255, 0, 0)
                                     << Colour(255, 0, 0) << 1 << 1 << Colour();
        QTest::newRow("Multi-Coloured") << 2 << Colour(0, 0, 255) << Colour(0, 255, 0)
                                        << Colour(255, 255, 0) << 2 << 2 << Colour(255, 255, 0);
    }

    void themes()
    {
        QFETCH(int, theme);
        QFETCH(Colour, window);
        QFETCH(Colour, userBox);
        QFETCH(Colour, dealerBox);
        QFETCH(int, pile);
        QFETCH(int, portrait);
        QFETCH(Colour, speech);

        Table t;
        // Mid-hand: the theme must leave the game alone.
        t.random.cards({5, 6, 10, 6});
        t.act('H');
        const QString cash = t.rules.cash.text();
        const QString speechText = t.rules.lblkovspeech.text();
        const QString buttons = t.buttons();

        OnePlayerRules &r = t.rules;
        r.multiColouredTheme(); // from another look, so every setting must change back
        switch (theme) {
        case 0: r.standardTheme(); break;
        case 1: r.redBlackTheme(); break;
        case 2: r.multiColouredTheme(); break;
        }
        QCOMPARE(r.frmtw.background(), window);
        QCOMPARE(r.table.uservalue.background(), userBox);
        QCOMPARE(r.table.dealervalue.background(), dealerBox);
        const ControlState *piles[] = {&r.deck, &r.deck2, &r.deck3, &r.deck4, &r.deck5,
                                       &r.deck6, &r.deck7, &r.deck8, &r.deck9};
        for (int i = 0; i < 9; ++i)
            QCOMPARE(piles[i]->visible(), i / 3 == pile);
        const ControlState *portraits[] = {&r.kov, &r.kovrb, &r.kovmc};
        // Exactly one portrait shows per theme.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(portraits[i]->visible(), i == portrait);
        QCOMPARE(r.lblkovspeech.foreground(), speech);

        // Cash, speech, buttons, the running dealer and the player's 5 + 6 are as before the theme
        // change.
        QCOMPARE(r.cash.text(), cash);
        QCOMPARE(r.lblkovspeech.text(), speechText);
        QCOMPARE(t.buttons(), buttons);
        QVERIFY(r.dealer.isActive());
        QCOMPARE(r.table.uservalue.text(), QStringLiteral(" 11"));
        QVERIFY(r.table.flag(CardTable::Bottom, 0, 5));
    }

    void songs()
    {
        Table t;
        // Drops the four stops recorded by load() in the Table constructor.
        t.jukebox.calls.clear();
        t.rules.songChosen(QStringLiteral("songls"));
        // Every song is named on each choice, in a fixed order, with play only for the chosen one.
        QCOMPARE(t.jukebox.calls,
                 QStringList({"stop song1", "stop songhmmt", "play songls", "stop songro"}));
        QCOMPARE(t.rules.lblsong.text(), QStringLiteral("The Lemon Song - Led Zeppelin"));
        t.jukebox.calls.clear();
        t.rules.songChosen(QStringLiteral("song1"));
        QCOMPARE(t.jukebox.calls,
                 QStringList({"play song1", "stop songhmmt", "stop songls", "stop songro"}));
        QCOMPARE(t.rules.lblsong.text(), QStringLiteral("KOV's Song"));
        t.jukebox.calls.clear();
        // Stopping names all four songs and clears the title line.
        t.rules.stopMusic();
        QCOMPARE(t.jukebox.calls,
                 QStringList({"stop song1", "stop songhmmt", "stop songls", "stop songro"}));
        QCOMPARE(t.rules.lblsong.text(), QString());
    }
};

// The rules need no widgets, so the test runs on a core application without a GUI.
QTEST_GUILESS_MAIN(OnePlayerRulesTest)
#include "tst_oneplayerrules.moc"
