/*
 * Tests the rules of one Lucky Slots window on their own, with the digits drawn, the messages
 * shown and the beeps all scripted or recorded. Each test builds one or two Game objects that wire
 * SlotsRules to the shared ScriptedRandom and RecordedMessages. A Game also counts beeps, logs
 * every cash write and lists the reel timer to come due under each message. The tests call the
 * click handlers and fire timers by hand. They then compare control texts, enabled and visible
 * states, timer activity and the recorded messages. init resets the shared random and messages
 * before each test.
 */
#include "slotsrules.h"

#include "recordedmessages.h"
#include "scriptedrandom.h"

#include <QtTest>

namespace {

// Message and speech texts shared by the data rows and the checks.
const QString kCongratulations = QStringLiteral("Congratulations!");
const QString kOuttaLuck = QStringLiteral("Outta luck!");
const QString kPizza = QStringLiteral("You can buy me a pizza with that!");
const QString kSmiles = QStringLiteral("OH! *smiles*");

// One slot window's game with its outside world scripted: the digits it
// draws, the messages it shows and the beeps it makes.
struct Game
{
    // The beep callback and the cash hook write beeps and cashWrites, which are declared before
    // rules and so are built before it.
    explicit Game(ScriptedRandom &random, RecordedMessages &messages)
        : rules(random, messages, [this] { ++beeps; }), m_messages(messages)
    {
        // Every change of the cash label is kept, so a triple's two payouts show as "11" then
        // "111".
        QObject::connect(&rules.cash, &ControlState::changed, [this] { cashWrites << rules.cash.text(); });
        // The reels come due under every message, as when the player is slow to press OK.
        messages.ticksWhileOpen << &rules.tmrslots;
    }
    // Takes the reel timer back out of the shared RecordedMessages, which outlives this Game.
    ~Game() { m_messages.ticksWhileOpen.removeAll(&rules.tmrslots); }

    // Lines up the three reels and plays one whole spin.
    void spin(ScriptedRandom &random, int a, int b, int c)
    {
        // The digits go in before the click so the three reel ticks draw them in order; the third
        // tick settles the spin and raises any messages.
        random.digits({a, b, c});
        rules.spinClicked();
        for (int i = 0; i < 3; ++i)
            rules.tmrslots.fire();
    }

    // One per drawn reel, counted through the callback given to the rules.
    int beeps = 0;
    QStringList cashWrites;
    SlotsRules rules;

private:
    RecordedMessages &m_messages;
};

} // namespace

// Tests of one window's rules, or of two windows sharing random and messages; each test makes its
// own Game objects.
class SlotsRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { GameTimer::setClockDriven(false); }
    // Each test starts with nothing lined up and no message recorded.
    void init()
    {
        random = ScriptedRandom();
        // take empties the recorded messages, and the whileOpen hook left by the previous test is
        // cleared.
        messages.take();
        messages.whileOpen = nullptr;
    }

    void freshWindowWaitsForStart();
    void startGivesADollarAndStartsRemarksAndClock();
    void spinPaysForNeighbouringReels_data();
    void spinPaysForNeighbouringReels();
    void twentyLosingSpinsRunOutOfMoneyUntilRestart();
    void restartFromIdleSetsTheMoneyToADollar();
    void remarksFollowTheirSchedule();
    void winSilencesRemarksUntilTheNextSpin();
    void restartDuringASpinLetsItFinishOnTheNewMoney();
    void spinClickBeforeTheThirdReelStartsTheSpinOver_data();
    void spinClickBeforeTheThirdReelStartsTheSpinOver();
    void reelsHoldStillWhileAnyMessageIsOpen();
    void twoWindowsKeepSeparateState();
    void clockCountsOnPastTheSixteenBitLimit();
    void instructionsChangeNothing();

private:
    ScriptedRandom random;
    RecordedMessages messages;
};

// A new window shows only Start enabled, no money and no reels, with every timer stopped.
void SlotsRulesTest::freshWindowWaitsForStart()
{
    Game game(random, messages);
    SlotsRules &r = game.rules;

    QVERIFY(r.cmdstart.enabled());
    QCOMPARE(r.cmdstart.text(), QStringLiteral("Start &Game"));
    QVERIFY(!r.cmdspin.enabled());
    QCOMPARE(r.cmdspin.text(), QStringLiteral("&Spin"));
    QVERIFY(!r.cmdRestart.enabled());
    QCOMPARE(r.cmdRestart.text(), QStringLiteral("Restart"));
    QCOMPARE(r.cash.text(), QString());
    QVERIFY(!r.dollarsign.visible());
    QCOMPARE(r.dollarsign.text(), QStringLiteral("$"));
    for (ControlState *reel : {&r.slot1, &r.slot2, &r.slot3})
        QCOMPARE(reel->text(), QString());
    QCOMPARE(r.speech.text(), QStringLiteral("Hey!"));
    QCOMPARE(r.title.text(), QStringLiteral("LUCKY SLOTS"));
    QCOMPARE(r.lblme.text(), QStringLiteral("Supervisor: KOV"));
    QCOMPARE(r.lbltime.text(), QStringLiteral("Game Time"));
    QCOMPARE(r.txttime.text(), QString());
    QCOMPARE(r.prizelist.text(), QStringLiteral("PRIZES") + QString(16, QLatin1Char(' '))
                                     + QStringLiteral("2 in a row = $10") + QString(2, QLatin1Char(' '))
                                     + QStringLiteral("3 in a row = $100"));
    QVERIFY(!r.tmrslots.isActive());
    QVERIFY(!r.tmrspeech.isActive());
    QVERIFY(!r.tmrtime.isActive());
    QCOMPARE(r.tmrslots.interval(), 1100);
    QCOMPARE(r.tmrspeech.interval(), 1300);
    QCOMPARE(r.tmrtime.interval(), 1300);
}

// Start alone raises no message and leaves the reel timer stopped until Spin.
void SlotsRulesTest::startGivesADollarAndStartsRemarksAndClock()
{
    Game game(random, messages);
    SlotsRules &r = game.rules;
    r.startClicked();

    QCOMPARE(r.cash.text(), QStringLiteral("1"));
    QVERIFY(r.dollarsign.visible());
    QVERIFY(r.cmdspin.enabled());
    QVERIFY(!r.cmdstart.enabled());
    QVERIFY(!r.cmdRestart.enabled());
    QVERIFY(r.tmrspeech.isActive());
    QVERIFY(r.tmrtime.isActive());
    QVERIFY(!r.tmrslots.isActive());
    QVERIFY(messages.take().isEmpty());
}

// Each row starts from $1. With 4 4 7, Congratulations opens over "1", then the prize writes "11"
// and the nickel "10.95". With 8 8 8, messages open over "1" and then "11", and the writes are
// "11" and "111" with no nickel.
void SlotsRulesTest::spinPaysForNeighbouringReels_data()
{
    QTest::addColumn<QList<int>>("reels");
    QTest::addColumn<QStringList>("shown");
    // The money on screen while each message is open, then each write of it.
    QTest::addColumn<QStringList>("cashWhileOpen");
    QTest::addColumn<QStringList>("cashWrites");
    QTest::addColumn<QString>("speech");
    QTest::addColumn<bool>("remarksRunning");

    // A triple also meets the pair rule, so it brings two messages.
    const QStringList once{kCongratulations};
    const QStringList twice{kCongratulations, kCongratulations};
    QTest::newRow("3 7 3: outer reels alike are no match")
        << QList<int>{3, 7, 3} << QStringList{} << QStringList{} << QStringList{"0.95"}
        << QStringLiteral("Hey!") << true;
    QTest::newRow("1 2 3: nothing alike") << QList<int>{1, 2, 3} << QStringList{} << QStringList{}
                                          << QStringList{"0.95"} << QStringLiteral("Hey!") << true;
    QTest::newRow("4 4 7: left pair pays 9.95") << QList<int>{4, 4, 7} << once << QStringList{"1"}
                                                << QStringList{"11", "10.95"} << kPizza << false;
    QTest::newRow("7 4 4: right pair pays 9.95") << QList<int>{7, 4, 4} << once << QStringList{"1"}
                                                 << QStringList{"11", "10.95"} << kPizza << false;
    QTest::newRow("5 5 2 from a dollar leaves 10.95")
        << QList<int>{5, 5, 2} << once << QStringList{"1"} << QStringList{"11", "10.95"} << kPizza
        << false;
    QTest::newRow("8 8 8: triple pays 110 and no nickel")
        << QList<int>{8, 8, 8} << twice << QStringList{"1", "11"} << QStringList{"11", "111"}
        << kSmiles << false;
    QTest::newRow("0 0 0: zeros are a triple too")
        << QList<int>{0, 0, 0} << twice << QStringList{"1", "11"} << QStringList{"11", "111"}
        << kSmiles << false;
}

void SlotsRulesTest::spinPaysForNeighbouringReels()
{
    QFETCH(QList<int>, reels);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, cashWhileOpen);
    QFETCH(QStringList, cashWrites);
    QFETCH(QString, speech);
    QFETCH(bool, remarksRunning);

    Game game(random, messages);
    SlotsRules &r = game.rules;
    r.startClicked();
    // Drops Start's write of "1" so only the spin's writes are compared.
    game.cashWrites.clear();
    QStringList seenCash;
    // Runs for each open message: it keeps the cash then shown and requires Spin to be off, so a
    // prize lands only after OK.
    messages.whileOpen = [&](const QString &) {
        seenCash << r.cash.text();
        QVERIFY(!r.cmdspin.enabled());
    };

    random.digits({reels[0], reels[1], reels[2]});
    r.spinClicked();
    QVERIFY(!r.cmdspin.enabled());
    QVERIFY(r.tmrslots.isActive());
    ControlState *shownReels[] = {&r.slot1, &r.slot2, &r.slot3};
    // After tick n the first n reels show their digits and the rest stay blank, with one beep per
    // tick.
    for (int step = 1; step <= 3; ++step) {
        r.tmrslots.fire();
        QCOMPARE(r.spinstep, step);
        QCOMPARE(game.beeps, step);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(shownReels[i]->text(), i < step ? QString::number(reels[i]) : QString());
    }
    messages.whileOpen = nullptr;

    QCOMPARE(messages.take(), shown);
    QCOMPARE(seenCash, cashWhileOpen);
    QCOMPARE(game.cashWrites, cashWrites);
    QCOMPARE(r.speech.text(), speech);
    QCOMPARE(r.tmrspeech.isActive(), remarksRunning);
    QVERIFY(r.cmdspin.enabled());
    QVERIFY(!r.cmdRestart.enabled());

    // The reel timer runs on; its later ticks only count, drawing and saying nothing.
    for (int i = 0; i < 4; ++i)
        r.tmrslots.fire();
    QVERIFY(r.tmrslots.isActive());
    // Three drawing ticks plus four idle ones make spinstep 7.
    QCOMPARE(r.spinstep, 7);
    QCOMPARE(game.beeps, 3);
    QCOMPARE(game.cashWrites, cashWrites);
    QVERIFY(messages.take().isEmpty());
    // Exactly the three scripted digits were drawn.
    QCOMPARE(random.remaining(), 0);
}

// A dollar at a nickel a spin lasts 20 losing spins, and 1 2 1 always loses because only
// neighbouring reels count. The labels drop a trailing zero, as in "0.9".
void SlotsRulesTest::twentyLosingSpinsRunOutOfMoneyUntilRestart()
{
    Game game(random, messages);
    SlotsRules &r = game.rules;
    r.startClicked();

    const QStringList expected{"0.95", "0.9", "0.85", "0.8", "0.75", "0.7", "0.65",
                               "0.6",  "0.55", "0.5", "0.45", "0.4", "0.35", "0.3",
                               "0.25", "0.2", "0.15", "0.1", "0.05", "0"};
    // These start true so the checks below also fail if the hook never ran.
    bool spinWhileBroke = true;
    bool restartWhileBroke = true;
    QString cashWhileBroke;
    messages.whileOpen = [&](const QString &) {
        cashWhileBroke = r.cash.text();
        spinWhileBroke = r.cmdspin.enabled();
        restartWhileBroke = r.cmdRestart.enabled();
    };
    QStringList labels;
    for (int i = 0; i < 20; ++i) {
        game.spin(random, 1, 2, 1);
        labels << r.cash.text();
        // Only the twentieth spin empties the purse and brings Outta luck!, after which Spin stays
        // off and Restart on.
        QCOMPARE(messages.take(), i < 19 ? QStringList{} : QStringList{kOuttaLuck});
        QCOMPARE(r.cmdspin.enabled(), i < 19);
        QCOMPARE(r.cmdRestart.enabled(), i == 19);
    }
    messages.whileOpen = nullptr;
    QCOMPARE(labels, expected);
    // "Outta luck!" comes up over the empty purse, before the buttons change.
    QCOMPARE(cashWhileBroke, QStringLiteral("0"));
    QVERIFY(!spinWhileBroke);
    QVERIFY(!restartWhileBroke);

    // Restart refills to $1 and enables Spin while Restart itself stays enabled.
    r.restartClicked();
    QCOMPARE(r.cash.text(), QStringLiteral("1"));
    QVERIFY(r.cmdspin.enabled());
    QVERIFY(r.cmdRestart.enabled());
    // Nothing else is reset.
    QCOMPARE(r.slot1.text(), QStringLiteral("1"));
    QCOMPARE(r.slot2.text(), QStringLiteral("2"));
    QCOMPARE(r.slot3.text(), QStringLiteral("1"));
    QCOMPARE(r.speech.text(), QStringLiteral("Hey!"));
    QVERIFY(r.tmrspeech.isActive());
    QVERIFY(r.tmrtime.isActive());

    // A fresh dollar loses a nickel again with no message.
    game.spin(random, 6, 2, 9);
    QCOMPARE(r.cash.text(), QStringLiteral("0.95"));
    QVERIFY(messages.take().isEmpty());
}

// Worked through: 20 losses empty the purse and Restart gives 1. 2 2 2 makes 111, 3 1 3 loses to
// 110.95, and 8 8 8 makes 220.95. Restart then drops it back to 1, whatever was won.
void SlotsRulesTest::restartFromIdleSetsTheMoneyToADollar()
{
    Game game(random, messages);
    SlotsRules &r = game.rules;
    r.startClicked();
    for (int i = 0; i < 20; ++i)
        game.spin(random, 1, 2, 3);
    r.restartClicked();
    game.spin(random, 2, 2, 2);
    game.spin(random, 3, 1, 3);
    game.spin(random, 8, 8, 8);
    QCOMPARE(r.cash.text(), QStringLiteral("220.95"));
    messages.take();

    r.restartClicked();
    QCOMPARE(r.cash.text(), QStringLiteral("1"));
    QVERIFY(r.cmdspin.enabled());
    QVERIFY(r.cmdRestart.enabled());
    // The supervisor stays silenced by the last win.
    QCOMPARE(r.speech.text(), kSmiles);
    QVERIFY(!r.tmrspeech.isActive());
}

// The expected remarks by tick; between entries the previous remark holds.
void SlotsRulesTest::remarksFollowTheirSchedule()
{
    const QMap<int, QString> schedule{
        {1, "Good luck!"},
        {11, "I hope you enjoy this mini-game!"},
        {20, "Pizza is good. Do you agree?"},
        {30, "I love a good chuckle now and then!"},
        {40, "Visit Quib's!"},
        {50, "You haven't won yet?!?!"},
        {60, "Come on! I haven't got all day!"},
        {70, "You are trying my patience..."},
        {80, "Soo...tired..."},
        {90, "zzz..."},
        {100, QString(11, QLatin1Char('z')) + QStringLiteral("....")},
        {110, QLatin1Char('Z') + QString(19, QLatin1Char('z')) + QStringLiteral("....")},
        {120, QString(34, QLatin1Char('Z')) + QString(5, QLatin1Char('!'))},
        {130, QString()},
    };

    Game game(random, messages);
    SlotsRules &r = game.rules;
    QSignalSpy changes(&r.speech, &ControlState::changed);
    r.startClicked();
    QString expected = QStringLiteral("Hey!");
    for (int tick = 1; tick <= 200; ++tick) {
        r.tmrspeech.fire();
        // value keeps the previous text for ticks with no entry, so after 130 the remark stays
        // empty.
        expected = schedule.value(tick, expected);
        QCOMPARE(r.speechticks, tick);
        QVERIFY2(r.speech.text() == expected, qPrintable(QStringLiteral("tick %1: %2").arg(tick).arg(r.speech.text())));
    }
    // One change per scheduled remark, and none from Start or from the 186 ticks without an entry.
    QCOMPARE(changes.count(), schedule.size());
    QVERIFY(messages.take().isEmpty());
}

// Tick 1 of the five gives Good luck!. The pair win then stops the remark timer, so 20 further
// ticks leave the count at 5.
void SlotsRulesTest::winSilencesRemarksUntilTheNextSpin()
{
    Game game(random, messages);
    SlotsRules &r = game.rules;
    r.startClicked();
    for (int i = 0; i < 5; ++i)
        r.tmrspeech.fire();
    QCOMPARE(r.speech.text(), QStringLiteral("Good luck!"));

    game.spin(random, 4, 4, 7);
    QVERIFY(!r.tmrspeech.isActive());
    for (int i = 0; i < 20; ++i)
        r.tmrspeech.fire();
    QCOMPARE(r.speechticks, 5);
    QCOMPARE(r.speech.text(), kPizza);

    // The next Spin lets him speak again, at the next count of his schedule.
    random.digits({1});
    r.spinClicked();
    QVERIFY(r.tmrspeech.isActive());
    // Counting resumes at 6 rather than restarting at 1, so ticks 6 to 10 keep the pizza line and
    // tick 11 brings the next remark.
    for (int tick = 6; tick <= 10; ++tick) {
        r.tmrspeech.fire();
        QCOMPARE(r.speech.text(), kPizza);
    }
    r.tmrspeech.fire();
    QCOMPARE(r.speechticks, 11);
    QCOMPARE(r.speech.text(), QStringLiteral("I hope you enjoy this mini-game!"));
    // Uses up the scripted digit.
    r.tmrslots.fire();
}

// From 10.95, Restart interrupts a 9 0 1 spin after its first reel, and the purse shows 1 at once.
// The remaining ticks finish the spin, and the loss takes a nickel from the new dollar, leaving
// 0.95 with no message.
void SlotsRulesTest::restartDuringASpinLetsItFinishOnTheNewMoney()
{
    Game game(random, messages);
    SlotsRules &r = game.rules;
    r.startClicked();
    for (int i = 0; i < 20; ++i)
        game.spin(random, 1, 2, 3);
    r.restartClicked();
    game.spin(random, 5, 5, 2);
    QCOMPARE(r.cash.text(), QStringLiteral("10.95"));
    messages.take();

    random.digits({9, 0, 1});
    r.spinClicked();
    r.tmrslots.fire();
    r.restartClicked();
    QCOMPARE(r.cash.text(), QStringLiteral("1"));
    QVERIFY(r.cmdspin.enabled());
    r.tmrslots.fire();
    r.tmrslots.fire();
    QCOMPARE(r.slot3.text(), QStringLiteral("1"));
    QCOMPARE(r.cash.text(), QStringLiteral("0.95"));
    QVERIFY(messages.take().isEmpty());
    QVERIFY(r.cmdspin.enabled());
}

void SlotsRulesTest::spinClickBeforeTheThirdReelStartsTheSpinOver_data()
{
    QTest::addColumn<int>("reelsShown");
    QTest::newRow("after the first reel") << 1;
    QTest::newRow("after the second reel") << 2;
}

// 20 losing 1 2 3 spins leave those reels shown, 60 beeps and an empty purse, then Restart. The
// interrupted spin draws one or two 6s. Restart and a new Spin reset spinstep to 0, but the reels
// keep their old digits until redrawn, so slot2 shows 6 or the earlier 2. The new 7 8 9 loses, and
// only its nickel is recorded as a cash write.
void SlotsRulesTest::spinClickBeforeTheThirdReelStartsTheSpinOver()
{
    QFETCH(int, reelsShown);

    Game game(random, messages);
    SlotsRules &r = game.rules;
    r.startClicked();
    for (int i = 0; i < 20; ++i)
        game.spin(random, 1, 2, 3);
    messages.take();
    r.restartClicked();
    game.cashWrites.clear();

    // The interrupted spin was heading for a pair.
    const QList<int> interrupted{6, 6};
    for (int i = 0; i < reelsShown; ++i)
        random.digit(interrupted[i]);
    r.spinClicked();
    for (int i = 0; i < reelsShown; ++i)
        r.tmrslots.fire();
    r.restartClicked();
    r.spinClicked();
    QCOMPARE(r.spinstep, 0);
    QCOMPARE(r.slot1.text(), QStringLiteral("6"));
    QCOMPARE(r.slot3.text(), QStringLiteral("3"));

    random.digits({7, 8, 9});
    r.tmrslots.fire();
    QCOMPARE(r.slot1.text(), QStringLiteral("7"));
    QCOMPARE(r.slot2.text(), reelsShown == 2 ? QStringLiteral("6") : QStringLiteral("2"));
    r.tmrslots.fire();
    r.tmrslots.fire();
    QCOMPARE(r.slot2.text(), QStringLiteral("8"));
    QCOMPARE(r.slot3.text(), QStringLiteral("9"));
    QVERIFY(messages.take().isEmpty());
    QCOMPARE(game.cashWrites, QStringList{"0.95"});
    // 60 beeps from the 20 earlier spins, one per interrupted reel and three for the new spin.
    QCOMPARE(game.beeps, 60 + reelsShown + 3);
}

// Two windows share one RecordedMessages; the first is left one reel into its spin while the
// second wins under the hook.
void SlotsRulesTest::reelsHoldStillWhileAnyMessageIsOpen()
{
    Game first(random, messages);
    Game second(random, messages);
    first.rules.startClicked();
    second.rules.startClicked();

    random.digits({2});
    first.rules.spinClicked();
    first.rules.tmrslots.fire();
    QCOMPARE(first.rules.spinstep, 1);

    bool looked = false;
    // The checks run once, under the first Congratulations only.
    messages.whileOpen = [&](const QString &text) {
        if (text != kCongratulations || looked)
            return;
        looked = true;
        // Neither window's reels move while the box is open: no count, no digit, no beep.
        first.rules.tmrslots.fire();
        // reelTick is called directly as well, not only through the timer.
        first.rules.reelTick();
        QCOMPARE(first.rules.spinstep, 1);
        QCOMPARE(first.rules.slot2.text(), QString());
        QCOMPARE(first.beeps, 1);
        second.rules.tmrslots.fire();
        // The second window's own reel tick under its own message leaves its count at 3.
        QCOMPARE(second.rules.spinstep, 3);
        QCOMPARE(second.beeps, 3);
        // The supervisor and the clock go on.
        first.rules.tmrspeech.fire();
        first.rules.tmrtime.fire();
        QCOMPARE(first.rules.speechticks, 1);
        // The clock text carries a leading space.
        QCOMPARE(first.rules.txttime.text(), QStringLiteral(" 1"));
    };
    second.spin(random, 3, 3, 5);
    messages.whileOpen = nullptr;
    QVERIFY(looked);
    QCOMPARE(messages.take(), QStringList{kCongratulations});
    QCOMPARE(second.rules.cash.text(), QStringLiteral("10.95"));

    // After OK the first window resumes at its second reel; 2 4 6 loses, leaving 0.95.
    random.digits({4, 6});
    first.rules.tmrslots.fire();
    QCOMPARE(first.rules.slot2.text(), QStringLiteral("4"));
    first.rules.tmrslots.fire();
    QCOMPARE(first.rules.cash.text(), QStringLiteral("0.95"));

    // The instructions hold the reels as well.
    random.digits({1});
    first.rules.spinClicked();
    // The reel tick fired under the instructions message is held too, so spinstep stays 0.
    messages.whileOpen = [&](const QString &) { first.rules.tmrslots.fire(); };
    first.rules.instructionsClicked();
    messages.whileOpen = nullptr;
    QCOMPARE(first.rules.spinstep, 0);
    first.rules.tmrslots.fire();
    QCOMPARE(first.rules.slot1.text(), QStringLiteral("1"));
    messages.take();
}

// The first window loses a spin and gets three remark and clock ticks while the second is
// untouched. Then the second wins a triple while the first keeps its state. Good luck! shows
// because the first remark falls on tick 1.
void SlotsRulesTest::twoWindowsKeepSeparateState()
{
    Game first(random, messages);
    Game second(random, messages);

    first.rules.startClicked();
    first.spin(random, 1, 2, 3);
    for (int i = 0; i < 3; ++i) {
        first.rules.tmrspeech.fire();
        first.rules.tmrtime.fire();
    }
    QCOMPARE(first.rules.cash.text(), QStringLiteral("0.95"));
    QCOMPARE(second.rules.cash.text(), QString());
    QVERIFY(second.rules.cmdstart.enabled());
    QVERIFY(!second.rules.dollarsign.visible());
    QCOMPARE(second.rules.slot1.text(), QString());
    QCOMPARE(second.rules.speech.text(), QStringLiteral("Hey!"));
    QCOMPARE(second.rules.txttime.text(), QString());
    QVERIFY(!second.rules.tmrslots.isActive());
    QVERIFY(!second.rules.tmrspeech.isActive());

    second.rules.startClicked();
    second.spin(random, 7, 7, 7);
    second.rules.tmrtime.fire();
    QCOMPARE(second.rules.cash.text(), QStringLiteral("111"));
    QCOMPARE(first.rules.cash.text(), QStringLiteral("0.95"));
    QCOMPARE(first.rules.slot1.text(), QStringLiteral("1"));
    QCOMPARE(first.rules.speech.text(), QStringLiteral("Good luck!"));
    QVERIFY(first.rules.tmrspeech.isActive());
    QCOMPARE(first.rules.txttime.text(), QStringLiteral(" 3"));
    QCOMPARE(second.rules.txttime.text(), QStringLiteral(" 1"));
    // The second window's remark timer was never fired, so its count stays 0.
    QCOMPARE(second.rules.speechticks, 0);
    messages.take();
}

// A clock tick before Start shows nothing. gametime is then set just below 32767 to show the count
// and its text carry on past the signed 16-bit limit.
void SlotsRulesTest::clockCountsOnPastTheSixteenBitLimit()
{
    Game game(random, messages);
    SlotsRules &r = game.rules;
    r.tmrtime.fire();
    QCOMPARE(r.txttime.text(), QString());

    r.startClicked();
    r.tmrtime.fire();
    QCOMPARE(r.txttime.text(), QStringLiteral(" 1"));
    r.tmrtime.fire();
    QCOMPARE(r.txttime.text(), QStringLiteral(" 2"));

    r.gametime = 32766;
    const QStringList expected{" 32767", " 32768", " 32769"};
    for (const QString &text : expected) {
        r.tmrtime.fire();
        QCOMPARE(r.txttime.text(), text);
    }
    QCOMPARE(r.gametime, 32769);
}

// The instructions message is the same before and after Start, and the only cash writes are
// Start's "1" and the nickel.
void SlotsRulesTest::instructionsChangeNothing()
{
    const QString text = QStringLiteral(
        "Each Spin costs a nickel. You start with $1. If you get two numbers in a row you win $10. "
        "Three numbers in a row wins you $100! If you run out of money, you lose!");
    Game game(random, messages);
    SlotsRules &r = game.rules;
    r.instructionsClicked();
    QCOMPARE(messages.take(), QStringList{text});
    QVERIFY(r.cmdstart.enabled());
    QCOMPARE(r.cash.text(), QString());

    r.startClicked();
    game.spin(random, 2, 5, 9);
    r.instructionsClicked();
    QCOMPARE(messages.take(), QStringList{text});
    QCOMPARE(r.cash.text(), QStringLiteral("0.95"));
    QVERIFY(r.cmdspin.enabled());
    QVERIFY(!r.cmdRestart.enabled());
    QCOMPARE(game.cashWrites, (QStringList{"1", "0.95"}));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; the rules need no widgets.
QTEST_GUILESS_MAIN(SlotsRulesTest)
#include "tst_slotsrules.moc"
