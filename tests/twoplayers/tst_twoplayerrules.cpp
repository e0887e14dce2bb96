/*
 * Tests the two-player rules without any window. Each case builds TwoPlayerRules over two fakes: a
 * ScriptedRandom that is handed the card values the next Hit clicks will draw, and a
 * RecordedMessages box that keeps every announced text. The Table helper loads the rules and
 * presses Start Game. It then turns a short script of clicks into direct calls on the rules' click
 * handlers, and it refuses a click on a disabled control or a lined-up card that is never drawn.
 * Cases compare the recorded messages, the on/off state of the four play controls, both total
 * boxes, the shown card pictures and the game clock, which the tests advance only by calling
 * fire() on tmrtime.
 */
#include "cardvalue.h"
#include "recordedmessages.h"
#include "scriptedrandom.h"
#include "timers.h"
#include "twoplayerrules.h"

#include <QtTest>

namespace {

// A table set up as the players find it after Start Game, with chance and the
// message box under the test's control.
struct Table
{
    // Declared before rules, so both fakes are constructed before rules is built from them and are
    // destroyed after it.
    ScriptedRandom random;
    RecordedMessages messages;
    TwoPlayerRules rules{random, messages};

    Table()
    {
        // The clock ticks on under every message.
        messages.ticksWhileOpen = {&rules.tmrtime};
        // load() comes before startClicked(), the same order the single-case tests use. Afterwards
        // P1 Hit and P2 Hit are on, Stand and Clear Cards are off, and the clock runs.
        rules.load();
        rules.startClicked();
    }

    // Plays a script of clicks separated by ';': "P1 11 10" clicks P1 Hit with
    // the cards it will draw, likewise "P2 ..."; "Stand" and "Clear". Each
    // button must be usable when its click comes. Gives what went wrong, if anything.
    QString play(const QString &script)
    {
        // SkipEmptyParts lets an empty script or a trailing ';' play nothing. The announcement
        // tests pass an empty before-script this way.
        const QStringList steps = script.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &step : steps) {
            // simplified() trims the spaces left around each ';', so "P1 5 5; P1 11" yields the
            // word lists P1,5,5 and then P1,11.
            QStringList words = step.simplified().split(QLatin1Char(' '));
            const QString click = words.takeFirst();
            // Cards are lined up before the click so its handler draws them in script order.
            // QString::toInt gives 0 for a word that is not a number.
            for (const QString &card : words)
                random.card(card.toInt());
            // A word that matches none of the four clicks leaves button null, and the script is
            // rejected below.
            ControlState *button = click == QLatin1String("P1")      ? &rules.cmdHit
                                   : click == QLatin1String("P2")    ? &rules.cmdHit2
                                   : click == QLatin1String("Stand") ? &rules.cmdStand
                                   : click == QLatin1String("Clear") ? &rules.cmdClear
                                                                     : nullptr;
            if (!button)
                return QStringLiteral("unknown click \"%1\"").arg(click);
            // The handlers are called directly rather than through a widget, so this check is the
            // only thing that stops a script from clicking a control the player could not press.
            if (!button->enabled())
                return QStringLiteral("\"%1\" is off when the script clicks it").arg(step.trimmed());
            // Dispatch is by the address picked above. Anything that is not one of the first three
            // pointers must be cmdClear.
            if (button == &rules.cmdHit)
                rules.p1HitClicked();
            else if (button == &rules.cmdHit2)
                rules.p2HitClicked();
            else if (button == &rules.cmdStand)
                rules.standClicked();
            else
                rules.clearClicked();
        }
        // A card left over means a click drew fewer cards than the script gave it. For example,
        // "P1 11 10 5" as a first click leaves one card.
        if (random.remaining() != 0)
            return QStringLiteral("%1 lined-up card(s) were never drawn").arg(random.remaining());
        // An empty string means success; PLAY and the data-driven tests only check isEmpty().
        return {};
    }

    // P1 Hit, P2 Hit, Stand, Clear Cards as "on"/"off".
    QString buttons() const
    {
        // Same order as every "buttons" column: P1 Hit, P2 Hit, Stand, Clear Cards.
        QStringList words;
        for (const ControlState *b : {&rules.cmdHit, &rules.cmdHit2, &rules.cmdStand, &rules.cmdClear})
            words << (b->enabled() ? QStringLiteral("on") : QStringLiteral("off"));
        return words.join(QLatin1Char(' '));
    }

    // Whether the card picture of that name is on show.
    bool shown(const QString &picture) const
    {
        // Walks both rows, every slot and every value until a picture name matches, then reports
        // that picture's flag. An unknown name is a mistake in the test itself, so qFatal ends the
        // run instead of answering false.
        for (CardTable::Row row : {CardTable::Top, CardTable::Bottom})
            for (int slot = 0; slot < CardTable::kSlots; ++slot)
                for (int v = 0; v < cards::kValues; ++v)
                    if (CardTable::pictureName(row, slot, v) == picture)
                        return rules.table.flag(row, slot, v);
        qFatal("no card picture is called %s", qPrintable(picture));
    }

    int flagsSet() const
    {
        // Adds up the shown entries of every slot in both rows. After a ten-card deal this gives
        // 10, and after Clear Cards it gives 0.
        int n = 0;
        for (CardTable::Row row : {CardTable::Top, CardTable::Bottom})
            for (int slot = 0; slot < CardTable::kSlots; ++slot)
                n += int(rules.table.shown(row, slot).size());
        return n;
    }
};

} // namespace

// Plays a script on a table and stops the test with what went wrong.
#define PLAY(table, script)                                                                        \
    do {                                                                                           \
        const QString fault = (table).play(QStringLiteral(script));                                \
        QVERIFY2(fault.isEmpty(), qPrintable(fault));                                              \
    } while (false)

class TestTwoPlayerRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Applied once, before any case creates rules and their tmrtime.
        GameTimer::setClockDriven(false);
    }

    // Checks the state after load() alone: one reseed, only Start Game usable, empty clock and
    // total boxes, and a stopped timer with a 1300 interval.
    void creationReseedsAndOnlyStartGameIsUsable()
    {
        ScriptedRandom random;
        RecordedMessages messages;
        TwoPlayerRules rules(random, messages);
        rules.load();

        QCOMPARE(random.seeds, 1);
        QVERIFY(rules.cmdStart.enabled());
        for (const ControlState *off : {&rules.cmdHit, &rules.cmdHit2, &rules.cmdStand, &rules.cmdClear})
            QVERIFY2(!off->enabled(), qPrintable(off->objectName()));
        QCOMPARE(rules.txttime.text(), QString());
        QCOMPARE(rules.table.uservalue.text(), QString());
        QCOMPARE(rules.table.dealervalue.text(), QString());
        QVERIFY(!rules.tmrtime.isActive());
        QCOMPARE(rules.tmrtime.interval(), 1300);

        // The clock waits for Start Game.
        rules.tmrtime.fire();
        // A fire() before Start Game leaves the clock text empty.
        QCOMPARE(rules.txttime.text(), QString());
    }

    // Three fire() calls give " 3", so the clock shows its tick count with a leading space, as the
    // totals do.
    void startGameOpensBothHitsAndRunsTheClockOnce()
    {
        ScriptedRandom random;
        RecordedMessages messages;
        TwoPlayerRules rules(random, messages);
        rules.load();
        rules.startClicked();

        QVERIFY(rules.cmdHit.enabled());
        QVERIFY(rules.cmdHit2.enabled());
        QVERIFY(!rules.cmdStart.enabled());
        QVERIFY(!rules.cmdStand.enabled());
        QVERIFY(!rules.cmdClear.enabled());
        QVERIFY(rules.tmrtime.isActive());
        for (int i = 0; i < 3; ++i)
            rules.tmrtime.fire();
        QCOMPARE(rules.txttime.text(), QStringLiteral(" 3"));
        QCOMPARE(random.seeds, 1); // Start Game does not reseed
    }

    // Columns: the click script, every expected message in order, the final state of the four
    // controls, and the text of the P1 and P2 total boxes. A value of 11 is the ace, and two of
    // them make 22, a bust.
    void handsPlayOut_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("buttons"); // P1 Hit, P2 Hit, Stand, Clear Cards
        QTest::addColumn<QString>("p1box");
        QTest::addColumn<QString>("p2box");

        // Only Clear Cards is usable, which is the state after a hand is over.
        const QString allOff = QStringLiteral("off off off on");
        // No message at all is expected.
        const QStringList none;

        // The deal.
        QTest::newRow("P1 dealt ace and ten hits 21")
            << "P1 11 10" << QStringList{"P1 hit 21! Congratulations!"} << allOff << " 21" << "";
        QTest::newRow("P1 dealt two aces busts at 22")
            << "P1 11 11" << QStringList{"P1 busts!"} << allOff << " 22" << "";
        QTest::newRow("P2 dealt ace and ten hits 21")
            << "P2 10 11" << QStringList{"P2 hit 21! Congratulations!"} << allOff << "" << " 21";
        QTest::newRow("P2 dealt two aces busts")
            << "P2 11 11" << QStringList{"P2 busts!"} << allOff << "" << " 22";
        // P2's 3+4=7 stays in its box, and P1's dealt 21 ends play for both players.
        QTest::newRow("P1 dealt 21 after P2 has hit stops P2 too")
            << "P2 3 4; P1 11 10" << QStringList{"P1 hit 21! Congratulations!"} << allOff << " 21" << " 7";
        // 0+0 shows as " 0", not blank. With only P1 having played, Stand stays off.
        QTest::newRow("two zero cards make a total of 0")
            << "P1 0 0" << none << "on on off off" << " 0" << "";

        // The third card.
        QTest::newRow("P1 reaches 21 with the third card, P2 may play on")
            << "P1 5 5; P1 11" << QStringList{"P1 hit 21! Congratulations!"} << "off on off on" << " 21" << "";
        QTest::newRow("P1 goes over with the third card")
            << "P1 10 10; P1 5" << QStringList{"P1 busts!"} << allOff << " 25" << "";
        // Messages are compared letter for letter, so each path's own wording is fixed by these
        // rows.
        QTest::newRow("P2 reaches 21 with the third card")
            << "P2 5 5; P2 11" << QStringList{"P2 wins hit 21! Congratulations!"} << allOff << "" << " 21";
        QTest::newRow("P2 goes over with the third card")
            << "P2 10 10; P2 2" << QStringList{"P2 bust!"} << allOff << "" << " 22";

        // The fourth card.
        QTest::newRow("P1 reaches 21 with the fourth card, P2 may play on")
            << "P1 5 5; P1 5; P1 6" << QStringList{"P1 hit 21! Congratulations!"} << "off on off on" << " 21" << "";
        QTest::newRow("P1 goes over with the fourth card")
            << "P1 5 5; P1 5; P1 7" << QStringList{"P1 busts!"} << allOff << " 22" << "";
        QTest::newRow("P2 reaches 21 with the fourth card")
            << "P2 5 5; P2 5; P2 6" << QStringList{"P2 hit 21! Congratulations!"} << allOff << "" << " 21";
        QTest::newRow("P2 goes over with the fourth card")
            << "P2 5 5; P2 5; P2 7" << QStringList{"P2 busts!"} << allOff << "" << " 22";

        // P1 at 21 with a drawn card while P2 plays on.
        QTest::newRow("P2 playing on after P1's 21 brings Stand back")
            << "P1 5 5; P1 11; P2 4 5" << QStringList{"P1 hit 21! Congratulations!"} << "off on on off"
            << " 21" << " 9";
        // P1 at 21 against 5+4=9: Stand adds no message, and the 21 announcement stays the only
        // one.
        QTest::newRow("Stand with P1 at 21 against a lower hand says nothing")
            << "P1 5 5; P1 11; P2 4 5; Stand" << QStringList{"P1 hit 21! Congratulations!"} << allOff
            << " 21" << " 9";

        // Stand.
        QTest::newRow("Stand at 20 against 19: P1 wins")
            << "P1 10 10; P2 10 9; Stand" << QStringList{"P1 wins!"} << allOff << " 20" << " 19";
        // 10+9=19 against 10+10=20.
        QTest::newRow("Stand at 19 against 20: P2 wins")
            << "P1 10 9; P2 10 10; Stand" << QStringList{"P2 wins!"} << allOff << " 19" << " 20";
        QTest::newRow("Stand at 18 each: tie")
            << "P1 9 9; P2 10 8; Stand" << QStringList{"Tie!"} << allOff << " 18" << " 18";
        // 2+3+4=9 against 5+6=11, so Stand compares totals, not the number of cards.
        QTest::newRow("Stand compares hands of different sizes")
            << "P1 2 3; P1 4; P2 5 6; Stand" << QStringList{"P2 wins!"} << allOff << " 9" << " 11";

        // P1's fifth card giving 19 against P2's 17.
        QTest::newRow("P1's fifth card 19 against 17 after one P2 click: no verdict")
            << "P2 8 9; P1 5 5; P1 4; P1 4; P1 1" << none << "off on off on" << " 19" << " 17";
        // P1's 5+5+4+4+1=19 against P2's 17 brings a verdict only after exactly three P2 clicks;
        // after one, two or four there is none.
        QTest::newRow("P1's fifth card 19 against 17 after two P2 clicks: no verdict")
            << "P2 8 8; P2 1; P1 5 5; P1 4; P1 4; P1 1" << none << "off on off on" << " 19" << " 17";
        QTest::newRow("P1's fifth card 19 against 17 after three P2 clicks: P1 wins")
            << "P2 5 5; P2 5; P2 2; P1 5 5; P1 4; P1 4; P1 1" << QStringList{"P1 wins! Congratulations!"}
            << allOff << " 19" << " 17";
        QTest::newRow("P1's fifth card 19 against 17 after four P2 clicks: no verdict")
            << "P1 5 5; P1 4; P1 4; P2 5 5; P2 5; P2 1; P2 1; P1 1" << none << allOff << " 19" << " 17";
        // 5+5+4+4+3=21 wins even against P2's 19.
        QTest::newRow("P1's fifth card making 21 wins whatever P2 holds")
            << "P2 10 9; P1 5 5; P1 4; P1 4; P1 3" << QStringList{"P1 wins! Congratulations!"} << allOff
            << " 21" << " 19";
        // 5+5+4+4+5=23 busts whatever P2's 2+3=5 is.
        QTest::newRow("P1's fifth card going over busts")
            << "P2 2 3; P1 5 5; P1 4; P1 4; P1 5" << QStringList{"P1 busts!"} << allOff << " 23" << " 5";
        // P1's five cards 5+5+4+2+2=18 lose to P2's four cards 5+5+5+4=19.
        QTest::newRow("P1's fifth card below P2's four cards: P2 wins")
            << "P2 5 5; P2 5; P2 4; P1 5 5; P1 4; P1 2; P1 2" << QStringList{"P2 wins!"} << allOff
            << " 18" << " 19";
        // 5+5+4+4+0=18 fills P1's five slots. P1 Hit closes, but P2 Hit stays on with no hand yet.
        QTest::newRow("P1's fifth card a zero fills the hand without a verdict")
            << "P1 5 5; P1 4; P1 4; P1 0" << none << "off on off on" << " 18" << "";

        // P2's fifth card.
        QTest::newRow("P2's fifth card 19 against 18: P2 wins, P1 may play on")
            << "P1 9 9; P2 5 5; P2 5; P2 2; P2 2" << QStringList{"P2 wins!"} << "on off off on" << " 18" << " 19";
        // P2's 5+5+5+2+5=22 busts, and P1 at 9+9=18 still has P1 Hit.
        QTest::newRow("P2's fifth card going over: P2 bust")
            << "P1 9 9; P2 5 5; P2 5; P2 2; P2 5" << QStringList{"P2 bust!"} << "on off off on" << " 18" << " 22";
        // 5+5+5+2+4=21.
        QTest::newRow("P2's fifth card making exactly 21 wins")
            << "P1 9 9; P2 5 5; P2 5; P2 2; P2 4" << QStringList{"P2 wins! Congratulations!"} << "on off off on"
            << " 18" << " 21";
        // P2's 5+5+5+2+3=20 is below P1's 21, so only P1's earlier message is recorded.
        QTest::newRow("P2's fifth card below P1's 21 says nothing and leaves P1 alone")
            << "P1 5 5; P1 11; P2 5 5; P2 5; P2 2; P2 3" << QStringList{"P1 hit 21! Congratulations!"}
            << allOff << " 21" << " 20";
        // P1's click to 2+2+3=7 after P2's fifth-card win brings Stand back and takes Clear Cards
        // away.
        QTest::newRow("P1 plays on after P2's fifth card and Stand comes back")
            << "P1 2 2; P2 5 5; P2 5; P2 2; P2 2; P1 3" << QStringList{"P2 wins!"} << "on off on off"
            << " 7" << " 19";

        // Clear Cards.
        QTest::newRow("after Clear Cards the next click deals two cards again")
            << "P1 11 10; Clear; P1 2 3" << QStringList{"P1 hit 21! Congratulations!"} << "on on off off"
            << " 5" << "";
    }

    // Each row runs on a fresh Table, so rows cannot affect one another.
    void handsPlayOut()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, messages);
        QFETCH(QString, buttons);
        QFETCH(QString, p1box);
        QFETCH(QString, p2box);

        Table t;
        const QString fault = t.play(script);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(t.messages.texts, messages);
        QCOMPARE(t.buttons(), buttons);
        QCOMPARE(t.rules.table.uservalue.text(), p1box);
        QCOMPARE(t.rules.table.dealervalue.text(), p2box);
        // Start Game is pressed once per table and never comes back during a hand.
        QVERIFY(!t.rules.cmdStart.enabled());
    }

    // P2's fifth card reaching 21 announces a win without touching P1's numbers.
    void p2FifthCardLeavesP1sHandAlone()
    {
        Table t;
        PLAY(t, "P1 5 5; P1 11; P2 5 5; P2 5; P2 2; P2 4");
        QCOMPARE(t.messages.take(), (QStringList{"P1 hit 21! Congratulations!", "P2 wins! Congratulations!"}));
        // p1hits counts P1's two clicks, not its three cards.
        QCOMPARE(t.rules.p1card5, 0);
        QCOMPARE(t.rules.p1total, 21);
        QCOMPARE(t.rules.p1hits, 2);
        // Slot 4 is the fifth slot of the bottom row, and it shows no picture.
        QCOMPARE(t.rules.table.shown(CardTable::Bottom, 4), QList<int>());
        QCOMPARE(t.rules.table.uservalue.text(), QStringLiteral(" 21"));
    }

    void cardsShowInTheirSlots()
    {
        Table t;
        // P1 draws 11, 1, 0, 5, 3 and P2 draws 2, 3, 4, 0, 6 into slots a to e, giving totals of
        // 20 and 15. P1's slot-a names carry no letter, unlike P2's.
        PLAY(t, "P1 11 1; P2 2 3; P1 0; P2 4; P1 5; P2 0; P2 6; P1 3");
        for (const char *name : {"crdace", "crd1b", "crd0c", "crd5d", "crd3e", "dealer2a", "dealer3b",
                                 "dealer4c", "dealer0d", "dealer6e"})
            QVERIFY2(t.shown(QString::fromLatin1(name)), name);
        // Exactly ten means no other picture flag was set by the deal.
        QCOMPARE(t.flagsSet(), 10);
        QVERIFY(t.messages.texts.isEmpty());
        QCOMPARE(t.rules.p1total, 20);
        QCOMPARE(t.rules.p2total, 15);
    }

    // standHistory lists only the times Stand actually flips; a changed signal that leaves it as
    // it was adds nothing.
    void standWaitsForBothPlayers_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("standHistory"); // every change of Stand, in order

        QTest::newRow("P1 alone never opens Stand") << "P1 2 3; P1 2; P1 2" << "";
        QTest::newRow("P2 alone never opens Stand") << "P2 2 3; P2 2; P2 2" << "";
        QTest::newRow("P2's first click after P1 opens Stand") << "P1 2 3; P2 2 3" << "on";
        QTest::newRow("P1's first click after P2 opens Stand") << "P2 2 3; P2 2; P1 2 3" << "on";
        QTest::newRow("later clicks leave Stand open") << "P1 2 3; P2 2 3; P1 2; P2 2" << "on";
        // P2's dealt 21 opens Stand and closes it again within the same click.
        QTest::newRow("the opening click's own 21 closes it again") << "P1 2 3; P1 2; P2 11 10" << "on off";
        QTest::newRow("the opening click's own bust closes it again") << "P2 2 3; P1 11 11" << "on off";
        // P1's five cards of 2, totalling 10, fill the hand with no verdict, and P2's deal still
        // opens Stand.
        QTest::newRow("a full P1 hand then P2's deal opens Stand")
            << "P1 2 2; P1 2; P1 2; P1 2; P2 2 3" << "on";
    }

    void standWaitsForBothPlayers()
    {
        QFETCH(QString, script);
        QFETCH(QString, standHistory);

        Table t;
        QStringList history;
        // Stand is off after Start Game, so the first recorded flip is always "on".
        bool last = t.rules.cmdStand.enabled();
        connect(&t.rules.cmdStand, &ControlState::changed, this, [&] {
            if (t.rules.cmdStand.enabled() != last) {
                last = t.rules.cmdStand.enabled();
                history << (last ? QStringLiteral("on") : QStringLiteral("off"));
            }
        });
        const QString fault = t.play(script);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(history.join(QLatin1Char(' ')), standHistory);
    }

    // Records what the player sees while the last announcement is open: the total box of the
    // player who clicked, and which card pictures are already up.
    void whatShowsWhileAMessageIsOpen_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("box"); // the total box of the player who clicked last
        QTest::addColumn<QString>("boxWhileOpen");
        QTest::addColumn<QString>("boxAfter");
        QTest::addColumn<QStringList>("shownWhileOpen");
        QTest::addColumn<QStringList>("hiddenWhileOpen"); // and shown after OK

        // While P1's dealt 21 is open, the box reads " 0" and neither card shows. Both cards and "
        // 21" appear after OK.
        QTest::newRow("P1's deal of 21")
            << "P1 11 10" << "uservalue" << " 0" << " 21" << QStringList{} << QStringList{"crdace", "crd10b"};
        QTest::newRow("P2's deal of 21 after a hand was cleared")
            << "P2 2 3; P1 4 5; Stand; Clear; P2 10 11" << "dealervalue" << " 0" << " 21" << QStringList{}
            << QStringList{"dealer10a", "dealeraceb"};
        // Under the message the box still shows 5+5=10 with two cards up; the ace and 21 follow
        // after OK.
        QTest::newRow("P1's third card making 21")
            << "P1 5 5; P1 11" << "uservalue" << " 10" << " 21" << QStringList{"crd5", "crd5b"}
            << QStringList{"crdacec"};
        QTest::newRow("P2's fourth card going over")
            << "P2 5 5; P2 5; P2 9" << "dealervalue" << " 15" << " 24"
            << QStringList{"dealer5a", "dealer5b", "dealer5c"} << QStringList{"dealer9d"};
        // P1's fifth card 0 leaves 18 both while the message is open and after it, with all five
        // pictures already up.
        QTest::newRow("P1's fifth card a zero that wins")
            << "P2 2 2; P2 2; P2 2; P1 5 5; P1 4; P1 4; P1 0" << "uservalue" << " 18" << " 18"
            << QStringList{"crd5", "crd5b", "crd4c", "crd4d", "crd0e"} << QStringList{};
        QTest::newRow("P2's fifth card a zero that wins")
            << "P1 2 2; P2 5 5; P2 5; P2 4; P2 0" << "dealervalue" << " 19" << " 19"
            << QStringList{"dealer5a", "dealer5b", "dealer5c", "dealer4d", "dealer0e"} << QStringList{};
        // P2's 5+5+5+2=17 shows under the message; the fifth card, a 2, and the total of 19 only
        // appear after OK.
        QTest::newRow("P2's fifth card that wins")
            << "P1 9 9; P2 5 5; P2 5; P2 2; P2 2" << "dealervalue" << " 17" << " 19"
            << QStringList{"dealer5a", "dealer2d"} << QStringList{"dealer2e"};
    }

    void whatShowsWhileAMessageIsOpen()
    {
        QFETCH(QString, script);
        QFETCH(QString, box);
        QFETCH(QString, boxWhileOpen);
        QFETCH(QString, boxAfter);
        QFETCH(QStringList, shownWhileOpen);
        QFETCH(QStringList, hiddenWhileOpen);

        Table t;
        // Picks which total box to watch from the row's name.
        const ControlState &totalBox =
            box == QLatin1String("uservalue") ? t.rules.table.uservalue : t.rules.table.dealervalue;
        // Only the last click's message matters: earlier ones are looked at as well but
        // the record of the last one wins.
        QString seenBox;
        QStringList seenShown, seenHidden;
        // seenHidden gathers pictures expected to be up that are not, and seenShown gathers
        // pictures expected to be down that are up. Both must end empty.
        t.messages.whileOpen = [&](const QString &) {
            seenBox = totalBox.text();
            seenShown.clear();
            seenHidden.clear();
            for (const QString &p : shownWhileOpen)
                if (!t.shown(p))
                    seenHidden << p;
            for (const QString &p : hiddenWhileOpen)
                if (t.shown(p))
                    seenShown << p;
        };
        const QString fault = t.play(script);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // Ensures whileOpen ran at least once, so the observations below are about a real message.
        QVERIFY(!t.messages.texts.isEmpty());

        QCOMPARE(seenBox, boxWhileOpen);
        QVERIFY2(seenHidden.isEmpty(), qPrintable("not yet shown: " + seenHidden.join(", ")));
        QVERIFY2(seenShown.isEmpty(), qPrintable("shown too early: " + seenShown.join(", ")));
        QCOMPARE(totalBox.text(), boxAfter);
        // After OK every listed picture, early or late, is shown.
        for (const QString &p : shownWhileOpen + hiddenWhileOpen)
            QVERIFY2(t.shown(p), qPrintable(p));
    }

    void announcementsComeAtTheRightMoment_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("click"); // the click that announces
        QTest::addColumn<QString>("message");
        // P1 Hit, P2 Hit, Stand, Clear Cards while the message is open, then after OK.
        QTest::addColumn<QString>("buttonsWhileOpen");
        QTest::addColumn<QString>("buttonsAfter");

        // The state once a hand has ended.
        const QString over = QStringLiteral("off off off on");
        // Stand: a winner is named before the hand is closed; a tie only after.
        QTest::newRow("Stand, 20 against 19") << "P1 10 10; P2 10 9" << "Stand" << "P1 wins!" << "on on on off"
                                              << over;
        QTest::newRow("Stand, 19 against 20") << "P1 10 9; P2 10 10" << "Stand" << "P2 wins!" << "on on on off"
                                              << over;
        // A tie closes Hit and Stand and opens Clear Cards before its message.
        QTest::newRow("Stand, 18 each") << "P1 9 9; P2 10 8" << "Stand" << "Tie!" << "off off off on" << over;

        // A hand check closes its buttons, announces, and only then opens Clear Cards.
        QTest::newRow("P1 dealt 21") << "" << "P1 11 10" << "P1 hit 21! Congratulations!" << "off off off off"
                                     << over;
        QTest::newRow("P1 dealt two aces") << "P2 2 3" << "P1 11 11" << "P1 busts!" << "off off off off" << over;
        // Only P1 Hit closes under the message. P2 Hit stays on, and Clear Cards opens after OK.
        QTest::newRow("P1's third card making 21") << "P1 5 5" << "P1 11" << "P1 hit 21! Congratulations!"
                                                   << "off on off off" << "off on off on";
        QTest::newRow("P1's fourth card going over") << "P1 5 5; P1 5" << "P1 7" << "P1 busts!"
                                                     << "off off off off" << over;
        QTest::newRow("P2's third card making 21") << "P1 2 2; P2 5 5" << "P2 11"
                                                   << "P2 wins hit 21! Congratulations!" << "off off off off" << over;
        QTest::newRow("P2's fourth card going over") << "P2 5 5; P2 5" << "P2 9" << "P2 busts!"
                                                     << "off off off off" << over;

        // The fifth card closes the player's own Hit and Stand first; the other
        // Hit and Clear Cards follow the message.
        QTest::newRow("P1's fifth card 19 against P2's four cards")
            << "P2 5 5; P2 5; P2 2; P1 5 5; P1 4; P1 4" << "P1 1" << "P1 wins! Congratulations!"
            << "off on off off" << over;
        QTest::newRow("P1's fifth card making 21") << "P1 5 5; P1 4; P1 4" << "P1 3" << "P1 wins! Congratulations!"
                                                   << "off on off off" << over;
        QTest::newRow("P1's fifth card going over") << "P2 2 3; P1 5 5; P1 4; P1 4" << "P1 5" << "P1 busts!"
                                                    << "off on off off" << over;
        QTest::newRow("P1's fifth card below P2's four cards")
            << "P2 5 5; P2 5; P2 4; P1 5 5; P1 4; P1 2" << "P1 2" << "P2 wins!" << "off on off off" << over;
        // On P2's fifth card, P1 Hit stays on throughout.
        QTest::newRow("P2's fifth card 19 against 18") << "P1 9 9; P2 5 5; P2 5; P2 2" << "P2 2" << "P2 wins!"
                                                       << "on off off off" << "on off off on";
        QTest::newRow("P2's fifth card going over") << "P1 9 9; P2 5 5; P2 5; P2 2" << "P2 5" << "P2 bust!"
                                                    << "on off off off" << "on off off on";
        QTest::newRow("P2's fifth card making 21") << "P1 9 9; P2 5 5; P2 5; P2 2" << "P2 4"
                                                   << "P2 wins! Congratulations!" << "on off off off"
                                                   << "on off off on";
    }

    void announcementsComeAtTheRightMoment()
    {
        QFETCH(QString, before);
        QFETCH(QString, click);
        QFETCH(QString, message);
        QFETCH(QString, buttonsWhileOpen);
        QFETCH(QString, buttonsAfter);

        Table t;
        QString fault = t.play(before);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // The setup clicks must announce nothing, so the single message expected below comes from
        // the click alone.
        QVERIFY(t.messages.take().isEmpty());
        QString seen;
        // Set only after the setup, so the recorded control state belongs to the click's own
        // message.
        t.messages.whileOpen = [&](const QString &) { seen = t.buttons(); };
        fault = t.play(click);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(t.messages.texts, QStringList{message});
        QCOMPARE(seen, buttonsWhileOpen);
        QCOMPARE(t.buttons(), buttonsAfter);
    }

    void clearCardsEmptiesTheTableButKeepsTheClock()
    {
        Table t;
        for (int i = 0; i < 5; ++i)
            t.rules.tmrtime.fire();
        // P1 has 11+0=11 and P2 has 3+4+5=12, so Stand names P2.
        PLAY(t, "P1 11 0; P2 3 4; P2 5; Stand");
        t.rules.tmrtime.fire();
        PLAY(t, "Clear");

        QCOMPARE(t.flagsSet(), 0);
        QCOMPARE(t.rules.table.uservalue.text(), QString());
        QCOMPARE(t.rules.table.dealervalue.text(), QString());
        QCOMPARE(t.buttons(), QStringLiteral("on on off on"));
        QVERIFY(!t.rules.cmdStart.enabled());
        // Every card, total, hit count and hashit value is back to 0.
        for (int v : {t.rules.p1card1, t.rules.p1card2, t.rules.p1card3, t.rules.p1card4, t.rules.p1card5,
                      t.rules.p2card1, t.rules.p2card2, t.rules.p2card3, t.rules.p2card4, t.rules.p2card5,
                      t.rules.p1total, t.rules.p2total, t.rules.p1hits, t.rules.p2hits, t.rules.p1hashit,
                      t.rules.p2hashit})
            QCOMPARE(v, 0);

        // Five ticks, one under "P2 wins!", one more before the clear.
        QCOMPARE(t.rules.txttime.text(), QStringLiteral(" 7"));
        QVERIFY(t.rules.tmrtime.isActive());
        t.rules.tmrtime.fire();
        QCOMPARE(t.rules.txttime.text(), QStringLiteral(" 8"));

        // A new hand: Stand waits for both players again.
        PLAY(t, "P2 6 7");
        // After Clear Cards, one player's deal leaves Stand off again.
        QCOMPARE(t.buttons(), QStringLiteral("on on off off"));
    }

    // 32769 ticks pass 32767, the largest 16-bit signed value. Both the counter and the box must
    // keep the full count.
    void clockKeepsCountingPast32767()
    {
        Table t;
        for (int i = 0; i < 32769; ++i)
            t.rules.tmrtime.fire();
        QCOMPARE(t.rules.gametime, 32769);
        QCOMPARE(t.rules.txttime.text(), QStringLiteral(" 32769"));
    }

    void clockTicksOnWhileAMessageIsOpen()
    {
        Table t; // its clock ticks once under every message
        PLAY(t, "P1 11 10");
        // One tick under the 21 message gives " 1".
        QCOMPARE(t.rules.txttime.text(), QStringLiteral(" 1"));
    }
};

// Runs without a widget application, since the rules need no window.
QTEST_GUILESS_MAIN(TestTwoPlayerRules)
#include "tst_twoplayerrules.moc"
