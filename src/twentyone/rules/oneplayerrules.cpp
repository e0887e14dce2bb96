/*
 * Runs the one-player table. Each Hit click deals from hitcount: the opening two cards for each
 * side on the first click, then one player card per click up to five. The dealer's third to fifth
 * cards come on ticks of the `dealer` timer, counted by dealerdraws. A settlement on tmrcheck
 * judges the hand once both userstood and dealerdone are 1, and dealerdone is kept in step with
 * whether the dealer timer runs. Every judged outcome goes through judge(), money changes go
 * through changeCash(), and the table's counters and card slots are the state all of these share;
 * clearClicked() resets them for the next hand.
 */
#include "oneplayerrules.h"

#include "cardvalue.h"
#include "jukebox.h"
#include "messages.h"
#include "moneytext.h"
#include "numberdisplay.h"
#include "randomsource.h"

// clearClicked() shows one of these, picked at random, each time the table is cleared; chatline
// holds the index picked.
const QStringList OnePlayerRules::remarks = {
    QStringLiteral("I love this game!"),
    QStringLiteral("Good move!"),
    QStringLiteral("How often do you eat pizza?"),
    QStringLiteral("I hate that zero card!"),
    QStringLiteral("I haven't had a pizza in ages! It's been 5 minutes already!"),
    QStringLiteral("I wonder what my bear is doing..."),
    QStringLiteral("This seems like a good day for pizza, what do you think?"),
    QStringLiteral("You should try out the restaurant in the next room! It's terrific!"),
    QStringLiteral("Yawn...this game tires me out..."),
    QStringLiteral("I hope I get an 85 in Mr. Vells' class..."),
    QStringLiteral("Have I mentioned pizza yet?"),
    QStringLiteral("I once heard of a pizza with peanut butter on it. Doesn't sound bad."),
    QStringLiteral("It's a good thing I finished all my labs so I can play this game now :)"),
    QStringLiteral("2x + 10y = 20...sorry math exam coming up..."),
    QStringLiteral("Well I should be going...ahh may as well play another hand."),
    QStringLiteral("This game is addicting!"),
    QStringLiteral("Excellent move..."),
    QStringLiteral("Hmm...hit or stay..."),
    QStringLiteral("They should serve pizza while we play."),
    QStringLiteral("I smell pizza. After this game I'm going to order one."),
    QStringLiteral("It seems to me I'm excellent at this game..."),
};

// load(), songChosen() and stopMusic() walk this list, so a player missing from it is never
// stopped when another song is chosen; the names must match songTitle() and the song table the
// jukebox uses.
const QStringList OnePlayerRules::songPlayers = {
    QStringLiteral("song1"), QStringLiteral("songhmmt"), QStringLiteral("songls"),
    QStringLiteral("songro")};

// A name that is not one of the four gets an empty title, which songChosen() shows as a blank song
// label.
QString OnePlayerRules::songTitle(const QString &player)
{
    if (player == QLatin1String("song1"))
        return QStringLiteral("KOV's Song");
    if (player == QLatin1String("songhmmt"))
        return QStringLiteral("How Many More Times - Led Zeppelin");
    if (player == QLatin1String("songls"))
        return QStringLiteral("The Lemon Song - Led Zeppelin");
    if (player == QLatin1String("songro"))
        return QStringLiteral("Ramble On - Led Zeppelin");
    return {};
}

OnePlayerRules::OnePlayerRules(RandomSource &random, MessageService &messages, Jukebox &jukebox,
                               QObject *parent)
    : QObject(parent), m_random(random), m_messages(messages), m_jukebox(jukebox)
{
    // The clock, the dealer's draws, the settlement and the dealer-done mirror each run from their
    // own timer.
    connect(&tmrtime, &GameTimer::timeout, this, &OnePlayerRules::clockTick);
    connect(&dealer, &GameTimer::timeout, this, &OnePlayerRules::dealerTick);
    connect(&tmrcheck, &ReactiveTimer::timeout, this, &OnePlayerRules::settlementTick);
    connect(&tmrdealercheck, &ReactiveTimer::timeout, this, &OnePlayerRules::dealerCheckTick);

    // dealerdone follows the dealer timer; the settlement looks again whenever
    // something it waits on may have changed, or a message it waited behind closed.
    connect(&dealer, &GameTimer::activeChanged, &tmrdealercheck, &ReactiveTimer::poke);
    connect(&m_messages, &MessageService::closed, &tmrcheck, &ReactiveTimer::poke);
    // Started once here and not stopped in this file; from then on the pokes from the dealer timer
    // and from setDealerdone() decide when the mirror check runs.
    tmrdealercheck.start();
    events.speakThrough(lblkovspeech);
}

void OnePlayerRules::load()
{
    // Each window seeds its random source once, so the cards differ from one run to the next.
    m_random.seedFromClock();
    hitcount = 0;
    usertotal = 0;
    dealertotal = 0;
    dealerdraws = 0;
    // The players start on their own; silence them until a song is chosen.
    for (const QString &player : songPlayers)
        m_jukebox.stop(player);
}

// Card values are summed straight into the totals, so a card counts as the number draw returns and
// the zero card adds nothing.
int OnePlayerRules::draw() { return cards::draw(m_random); }

void OnePlayerRules::changeCash(double amount)
{
    // The balance has no numeric field: the label text is read, money::add works out the new text,
    // and that text is both shown and announced.
    cash.setText(money::add(cash.text(), amount));
    emit events.cashChanged(cash.text());
}

void OnePlayerRules::setDealerdone(qint16 value)
{
    // Both timers are poked so the mirror check and the settlement look again at once, rather than
    // waiting for something else to change.
    dealerdone = value;
    tmrdealercheck.poke();
    tmrcheck.poke();
}

std::array<int, 5> OnePlayerRules::userRow() const
{
    // Empty slots read as 0 here just like the zero card, so the table tells the two apart only
    // through showZero().
    return {usercard1, usercard2, usercard3, usercard4, usercard5};
}

std::array<int, 5> OnePlayerRules::dealerRow() const
{
    return {dealercard1, dealercard2, dealercard3, dealercard4, dealercard5};
}

void OnePlayerRules::startClicked()
{
    cmdHit.enable();
    dollarsign.show();
    cash.show();
    // Every game starts with 1000; Start is disabled right after, so a second click cannot put the
    // balance back.
    cash.setText(QStringLiteral("1000"));
    emit events.cashChanged(cash.text());
    cmdStart.disable();
    txttime.show();
    tmrtime.start();
    lblkovspeech.setText(QStringLiteral("Welcome to KOV's 21! I'll be your Dealer today!"));
}

void OnePlayerRules::clockTick()
{
    ++gametime;
    txttime.setText(numberDisplay(gametime));
}

void OnePlayerRules::playerCheck(const QString &bustMessage)
{
    // The two checks are separate ifs; a total below 21 passes both and the hand goes on. Example:
    // cards 10 and 11 give 21, which pays 100 and ends the player's side.
    if (usertotal == 21) {
        cmdHit.disable();
        cmdStand.disable();
        judge(QStringLiteral("You hit 21! Congratulations!"));
        changeCash(100);
        cmdClear.enable();
        dealer.stop();
    }
    // Over 21 costs 50. Both outcomes stop the dealer timer and leave Clear as the only way on.
    if (usertotal > 21) {
        cmdHit.disable();
        cmdStand.disable();
        judge(bustMessage);
        changeCash(-50);
        cmdClear.enable();
        dealer.stop();
    }
}

void OnePlayerRules::hitClicked()
{
    // Stand is enabled before the checks, so a 21 or a bust on this same click can still disable
    // it again.
    cmdStand.enable();
    cmdClear.disable();
    ++hitcount;

    // Only the first four clicks draw: the fourth disables Hit, and playerCheck() may disable it
    // sooner, so hitcount stays at 4 or below until Clear sets it back to 0.
    if (hitcount == 1) {
        // The opening: two cards each. The boxes keep the old totals until the
        // closing steps, so a message of this click shows over " 0".
        usercard1 = draw();
        CardTable::showTotal(table.uservalue, usertotal);
        usercard2 = draw();
        CardTable::showTotal(table.uservalue, usertotal);
        if (usercard1 == 0)
            table.showZero(CardTable::Bottom, 0);
        if (usercard2 == 0)
            table.showZero(CardTable::Bottom, 1);
        // Example: cards 7 and 9 give a usertotal of 16, which is then checked for 21 and for a
        // bust.
        usertotal = usercard1 + usercard2;
        // Each card is heard before what it brings: a message, the money.
        emit events.cardsDrawn(QStringLiteral("You"), {usercard1, usercard2}, usertotal);
        playerCheck(QStringLiteral("You bust"));

        // The dealer's opening is dealt and judged even when the player's hand
        // has already ended above.
        dealercard1 = draw();
        if (dealercard1 == 0)
            table.showZero(CardTable::Top, 0);
        CardTable::showTotal(table.dealervalue, dealertotal);
        dealercard2 = draw();
        if (dealercard2 == 0)
            table.showZero(CardTable::Top, 1);
        CardTable::showTotal(table.dealervalue, dealertotal);
        dealertotal = dealercard1 + dealercard2;
        emit events.cardsDrawn(QStringLiteral("KOV"), {dealercard1, dealercard2}, dealertotal);
        // A dealer opening of 21 costs the player 50, and an opening over 21 pays 100.
        if (dealertotal == 21) {
            judge(QStringLiteral("Dealer wins!"));
            dealer.stop();
            changeCash(-50);
            cmdHit.disable();
            cmdClear.enable();
            cmdStand.disable();
        }
        if (dealertotal > 21) {
            judge(QStringLiteral("Dealer busts!"));
            dealer.stop();
            changeCash(100);
            cmdHit.disable();
            cmdStand.disable();
            cmdClear.enable();
        }
        // Below 17 the dealer keeps drawing on its timer. From 17 to 20 it stands at once and the
        // settlement is armed. Example: 10 and 8 give 18, so dealerdone becomes 1, and the
        // settlement waits only for the player to stand.
        if (dealertotal < 17)
            dealer.start();
        if (dealertotal >= 17 && dealertotal < 21) {
            dealer.stop();
            setDealerdone(1);
            tmrcheck.start();
        }
    } else if (hitcount == 2) {
        usercard3 = draw();
        if (usercard3 == 0)
            table.showZero(CardTable::Bottom, 2);
        usertotal = usercard1 + usercard2 + usercard3;
        emit events.cardsDrawn(QStringLiteral("You"), {usercard3}, usertotal);
        playerCheck(QStringLiteral("You bust!"));
    } else if (hitcount == 3) {
        usercard4 = draw();
        if (usercard4 == 0)
            table.showZero(CardTable::Bottom, 3);
        usertotal = usercard1 + usercard2 + usercard3 + usercard4;
        emit events.cardsDrawn(QStringLiteral("You"), {usercard4}, usertotal);
        playerCheck(QStringLiteral("You bust!"));
    } else if (hitcount == 4) {
        usercard5 = draw();
        if (usercard5 == 0)
            table.showZero(CardTable::Bottom, 4);
        usertotal = usercard1 + usercard2 + usercard3 + usercard4 + usercard5;
        emit events.cardsDrawn(QStringLiteral("You"), {usercard5}, usertotal);
        cmdHit.disable();
        cmdStand.disable();
        // The fifth card ends the player's side. Exactly 21 wins outright; under 21 wins when the
        // dealer has made its third timer draw and the player is above it. Example: player 19
        // against the dealer's 18 after three draws pays 100.
        if (usertotal == 21 || (usertotal > dealertotal && usertotal < 21 && dealerdraws == 3)) {
            judge(QStringLiteral("You win! Congratulations!"));
            changeCash(100);
            cmdClear.enable();
        }
        if (usertotal > 21) {
            judge(QStringLiteral("You bust!"));
            changeCash(-50);
            dealer.stop();
            cmdClear.enable();
        }
        // With the dealer ahead after its third timer draw, the player loses 50.
        if (dealertotal > usertotal && dealerdraws == 3) {
            judge(QStringLiteral("Dealer Wins!"));
            changeCash(-50);
            cmdClear.enable();
        }
        // The settlement judges this hand as well once the dealer is done,
        // whatever was paid above.
        userstood = 1;
        tmrcheck.start();
    }

    // Every click ends by showing both totals and both rows; until here the boxes still show the
    // totals from before the click.
    CardTable::showTotal(table.uservalue, usertotal);
    CardTable::showTotal(table.dealervalue, dealertotal);
    table.scan(CardTable::Bottom, userRow());
    table.scan(CardTable::Top, dealerRow());
}

void OnePlayerRules::judge(const QString &result)
{
    // Every judged outcome passes through here, so the message and the handEnded event always come
    // as a pair and in this order.
    m_messages.show(result);
    emit events.handEnded(result);
}

void OnePlayerRules::standClicked()
{
    // Standing pays nothing by itself; the settlement acts only once the dealer is also done.
    userstood = 1;
    cmdHit.disable();
    cmdStand.disable();
    tmrcheck.start();
}

void OnePlayerRules::clearClicked()
{
    // Cash and gametime are left as they are; only the hand is reset.
    cmdHit.enable();
    dealer.stop();
    table.clear();
    hitcount = 0;
    usertotal = 0;
    dealertotal = 0;
    usercard1 = usercard2 = usercard3 = usercard4 = usercard5 = 0;
    dealercard1 = dealercard2 = dealercard3 = dealercard4 = dealercard5 = 0;
    dealerdraws = 0;
    // Through setDealerdone() rather than a plain assignment, so both timers are poked with the
    // reset value.
    setDealerdone(0);
    userstood = 0;
    chatline = qint16(m_random.choose(int(remarks.size())));
    lblkovspeech.setText(remarks.at(chatline));
}

void OnePlayerRules::dealerTick()
{
    // The dealer never draws on top of an open message; it draws on a later tick.
    if (m_messages.isOpen())
        return;

    // dealerdraws 1 to 3 fill dealercard3 to dealercard5. A tick skipped above does not count, so
    // the same slot is drawn on the next tick. Example: an opening of 14 plus a 5 gives 19, which
    // dealerChecks() turns into a stand.
    ++dealerdraws;
    if (dealerdraws == 1) {
        dealercard3 = draw();
        if (dealercard3 == 0)
            table.showZero(CardTable::Top, 2);
        dealertotal = dealercard1 + dealercard2 + dealercard3;
        emit events.cardsDrawn(QStringLiteral("KOV"), {dealercard3}, dealertotal);
        dealerChecks();
    } else if (dealerdraws == 2) {
        dealercard4 = draw();
        if (dealercard4 == 0)
            table.showZero(CardTable::Top, 3);
        dealertotal = dealercard1 + dealercard2 + dealercard3 + dealercard4;
        emit events.cardsDrawn(QStringLiteral("KOV"), {dealercard4}, dealertotal);
        dealerChecks();
    } else if (dealerdraws == 3) {
        dealercard5 = draw();
        if (dealercard5 == 0)
            table.showZero(CardTable::Top, 4);
        dealertotal = dealercard1 + dealercard2 + dealercard3 + dealercard4 + dealercard5;
        emit events.cardsDrawn(QStringLiteral("KOV"), {dealercard5}, dealertotal);
        dealerChecks();
    } else if (dealerdraws == 4) {
        // Out of cards: the dealer stops with what it holds.
        dealerdraws = 0;
        dealer.stop();
    }
    table.scan(CardTable::Top, dealerRow());
    CardTable::showTotal(table.dealervalue, dealertotal);
}

void OnePlayerRules::dealerChecks()
{
    // Like the dealer part of the opening: 21 and over 21 each end the hand, and 17 to 20 makes
    // the dealer stand.
    if (dealertotal == 21) {
        dealer.stop();
        judge(QStringLiteral("Dealer Wins!"));
        cmdHit.disable();
        cmdStand.disable();
        cmdClear.enable();
    }
    if (dealertotal > 21) {
        judge(QStringLiteral("Dealer busts!"));
        dealer.stop();
        cmdHit.disable();
        cmdStand.disable();
        cmdClear.enable();
    }
    // Example: a total of 20 stops the timer, marks the dealer done and arms the settlement.
    if (dealertotal >= 17 && dealertotal < 21) {
        dealer.stop();
        setDealerdone(1);
        tmrcheck.start();
    }
}

void OnePlayerRules::dealerCheckTick()
{
    // dealerdone is made to mirror the dealer timer: 1 while it is stopped, 0 while it runs. The
    // settlement is poked only when that value actually changes, so repeated pokes with nothing
    // new do no work.
    const qint16 mirrored = dealer.isActive() ? 0 : 1;
    if (dealerdone == mirrored)
        return;
    dealerdone = mirrored;
    tmrcheck.poke();
}

void OnePlayerRules::settlementTick()
{
    // One message at a time: a settlement that comes due behind an open
    // message waits for it to close (closed() pokes this timer again).
    if (m_messages.isOpen())
        return;
    // Both sides must be done. Example: the player stands on 19 while the dealer is still drawing,
    // and nothing is judged until the dealer timer stops.
    if (!(dealerdone == 1 && userstood == 1))
        return;

    // The player wins with the higher total at 21 or below. Example: 20 against 18 pays 100, and
    // the timer is stopped so the hand is judged once.
    if (usertotal > dealertotal && usertotal <= 21) {
        judge(QStringLiteral("You Win!"));
        changeCash(100);
        cmdClear.enable();
        tmrcheck.stop();
    } else if (dealertotal > usertotal && dealertotal <= 21) {
        judge(QStringLiteral("Dealer Wins"));
        changeCash(-50);
        cmdClear.enable();
        tmrcheck.stop();
    } else if (usertotal == dealertotal) {
        judge(QStringLiteral("Tie!"));
        cmdClear.enable();
        tmrcheck.stop();
    }
    // Otherwise one side is over 21: the settlement stays armed and idle.
}

void OnePlayerRules::applyTheme(const Colour &window, const Colour &userBox,
                                const Colour &dealerBox, int pile, int portrait,
                                const Colour &speech)
{
    // pile picks a group of three deck labels through i / 3. Example: pile 1 shows deck4 to deck6
    // and hides the other six. portrait shows exactly one of the three portraits.
    frmtw.setBackground(window);
    table.uservalue.setBackground(userBox);
    table.dealervalue.setBackground(dealerBox);
    ControlState *piles[] = {&deck, &deck2, &deck3, &deck4, &deck5, &deck6, &deck7, &deck8, &deck9};
    for (int i = 0; i < 9; ++i)
        piles[i]->setVisible(i / 3 == pile);
    ControlState *portraits[] = {&kov, &kovrb, &kovmc};
    for (int i = 0; i < 3; ++i)
        portraits[i]->setVisible(i == portrait);
    lblkovspeech.setForeground(speech);
}

// An invalid colour for the dealer's line means the desktop's button-text colour.
void OnePlayerRules::standardTheme()
{
    // Standard: green window and boxes, the first pile and portrait, and the desktop colour for
    // the dealer's line.
    const Colour green(0, 128, 0);
    applyTheme(green, green, green, 0, 0, Colour());
}

void OnePlayerRules::redBlackTheme()
{
    // Red & Black: the same layout in red, with the second pile and portrait.
    const Colour red(255, 0, 0);
    applyTheme(red, red, red, 1, 1, Colour());
}

void OnePlayerRules::multiColouredTheme()
{
    // Multi-Coloured is the only theme that gives the dealer's line a fixed colour instead of the
    // desktop one.
    applyTheme(Colour(0, 0, 255), Colour(0, 255, 0), Colour(255, 255, 0), 2, 2,
               Colour(255, 255, 0));
}

void OnePlayerRules::songChosen(const QString &player)
{
    // Every other player is stopped as the chosen one starts, so at most one song plays. An
    // unknown name stops all four.
    for (const QString &p : songPlayers) {
        if (p == player)
            m_jukebox.play(p);
        else
            m_jukebox.stop(p);
    }
    // The title shown is also what songChanged carries.
    lblsong.setText(songTitle(player));
    emit events.songChanged(lblsong.text());
}

void OnePlayerRules::stopMusic()
{
    // Stops every player and blanks the song label.
    for (const QString &p : songPlayers)
        m_jukebox.stop(p);
    lblsong.setText(QString());
}
