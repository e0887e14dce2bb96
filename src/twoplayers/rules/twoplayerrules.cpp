#include "twoplayerrules.h"

#include "cardvalue.h"
#include "messages.h"
#include "numberdisplay.h"
#include "randomsource.h"

#include <numeric>

TwoPlayerRules::TwoPlayerRules(RandomSource &random, MessageService &messages, QObject *parent)
    : QObject(parent), m_random(random), m_messages(messages)
{
    connect(&tmrtime, &GameTimer::timeout, this, &TwoPlayerRules::clockTick);
    events.speakThrough(lblstand);
}

void TwoPlayerRules::load()
{
    m_random.seedFromClock();
    p1hits = 0;
    p1total = 0;
    p2total = 0;
    p2hits = 0;
}

void TwoPlayerRules::startClicked()
{
    cmdHit.enable();
    cmdHit2.enable();
    // Start Game serves once in the life of the window.
    cmdStart.disable();
    tmrtime.start();
}

void TwoPlayerRules::clockTick()
{
    ++gametime;
    txttime.setText(numberDisplay(gametime));
}

TwoPlayerRules::Seat TwoPlayerRules::p1Seat()
{
    const QString hit21 = QStringLiteral("P1 hit 21! Congratulations!");
    const QString busts = QStringLiteral("P1 busts!");
    return Seat{
        QStringLiteral("P1"),
        {&p1card1, &p1card2, &p1card3, &p1card4, &p1card5},
        &p1total, &p1hits, &p1hashit, &p2hashit,
        CardTable::Bottom, &table.uservalue, &cmdHit, &cmdHit2,
        // P2 may play on when P1 makes 21 with a drawn card, not with the deal.
        {{{hit21, false, busts}, {hit21, true, busts}, {hit21, true, busts}}},
        &TwoPlayerRules::judgeP1FifthCard,
    };
}

TwoPlayerRules::Seat TwoPlayerRules::p2Seat()
{
    const QString hit21 = QStringLiteral("P2 hit 21! Congratulations!");
    const QString busts = QStringLiteral("P2 busts!");
    return Seat{
        QStringLiteral("P2"),
        {&p2card1, &p2card2, &p2card3, &p2card4, &p2card5},
        &p2total, &p2hits, &p2hashit, &p1hashit,
        CardTable::Top, &table.dealervalue, &cmdHit2, &cmdHit,
        // The table's announcer words P2's third card differently.
        {{{hit21, false, busts},
          {QStringLiteral("P2 wins hit 21! Congratulations!"), false, QStringLiteral("P2 bust!")},
          {hit21, false, busts}}},
        &TwoPlayerRules::judgeP2FifthCard,
    };
}

void TwoPlayerRules::p1HitClicked() { hitClicked(p1Seat()); }

void TwoPlayerRules::p2HitClicked() { hitClicked(p2Seat()); }

void TwoPlayerRules::hitClicked(const Seat &seat)
{
    *seat.hashit = 1;
    // Stand waits until both players have taken their cards.
    if (*seat.otherHashit == 1)
        cmdStand.enable();
    cmdClear.disable();

    ++*seat.hits;
    switch (*seat.hits) {
    case 1:
        drawInto(seat, 0);
        // The box keeps the total from before the deal until the deal is judged.
        CardTable::showTotal(*seat.totalBox, *seat.total);
        drawInto(seat, 1);
        sumHand(seat);
        sayDrawn(seat);
        checkHand(seat, Deal);
        break;
    case 2:
        drawInto(seat, 2);
        sumHand(seat);
        sayDrawn(seat);
        checkHand(seat, Third);
        break;
    case 3:
        drawInto(seat, 3);
        sumHand(seat);
        sayDrawn(seat);
        checkHand(seat, Fourth);
        break;
    case 4:
        fifthCard(seat);
        break;
    default:
        // A hand holds five cards; the Hit button is off long before this.
        break;
    }

    // The new total and the new faces appear only once any announcement is closed.
    CardTable::showTotal(*seat.totalBox, *seat.total);
    table.scan(seat.row, {*seat.cards[0], *seat.cards[1], *seat.cards[2], *seat.cards[3],
                          *seat.cards[4]});
}

void TwoPlayerRules::sayDrawn(const Seat &seat)
{
    // The players hear this click's cards before any message they bring.
    const QList<int> drawn = *seat.hits == 1 ? QList<int>{*seat.cards[0], *seat.cards[1]}
                                             : QList<int>{*seat.cards[*seat.hits]};
    emit events.cardsDrawn(seat.player, drawn, *seat.total);
}

void TwoPlayerRules::drawInto(const Seat &seat, int slot)
{
    const int value = cards::draw(m_random);
    *seat.cards[slot] = value;
    // A zero card is on the table at once, before any announcement.
    if (value == 0)
        table.showZero(seat.row, slot);
}

void TwoPlayerRules::sumHand(const Seat &seat)
{
    *seat.total = std::accumulate(seat.cards.begin(), seat.cards.end(), 0,
                                  [](int sum, const int *card) { return sum + *card; });
}

void TwoPlayerRules::checkHand(const Seat &seat, Stage stage)
{
    const Seat::Check &check = seat.checks[stage];
    if (*seat.total == 21) {
        seat.ownHit->disable();
        if (!check.otherPlaysOnAfter21)
            seat.otherHit->disable();
        cmdStand.disable();
        judge(check.at21);
        cmdClear.enable();
    } else if (*seat.total > 21) {
        cmdHit.disable();
        cmdHit2.disable();
        cmdStand.disable();
        judge(check.over21);
        cmdClear.enable();
    }
}

void TwoPlayerRules::fifthCard(const Seat &seat)
{
    drawInto(seat, 4);
    sumHand(seat);
    sayDrawn(seat);
    seat.ownHit->disable();
    cmdStand.disable();
    (this->*seat.judgeFifthCard)();
    cmdClear.enable();
}

void TwoPlayerRules::judgeP1FifthCard()
{
    // P1 beats a P2 who holds four cards, and 21 beats anything.
    if (p1total == 21 || (p1total > p2total && p1total < 21 && p2hits == 3)) {
        judge(QStringLiteral("P1 wins! Congratulations!"));
        cmdHit2.disable();
    }
    if (p1total > 21) {
        judge(QStringLiteral("P1 busts!"));
        cmdHit2.disable();
    }
    if (p2total > p1total && p2hits == 3) {
        judge(QStringLiteral("P2 wins!"));
        cmdHit2.disable();
    }
}

void TwoPlayerRules::judgeP2FifthCard()
{
    // Five cards making exactly 21 win outright, as they do for P1. P1's hand
    // is not P2's to touch: P1 may still play on.
    if (p2total == 21) {
        judge(QStringLiteral("P2 wins! Congratulations!"));
        cmdHit2.disable();
    }
    if (p2total > 21)
        judge(QStringLiteral("P2 bust!"));
    if (p2total > p1total && p2total < 21)
        judge(QStringLiteral("P2 wins!"));
}

void TwoPlayerRules::judge(const QString &result)
{
    m_messages.show(result);
    emit events.handEnded(result);
}

void TwoPlayerRules::standClicked()
{
    // 20 is the best total that wins at Stand; a 21 was announced when it came.
    if (p1total > p2total && p1total < 21)
        judge(QStringLiteral("P1 wins!"));
    if (p2total > p1total && p2total < 21)
        judge(QStringLiteral("P2 wins!"));
    cmdHit.disable();
    cmdHit2.disable();
    cmdStand.disable();
    cmdClear.enable();
    if (p1total == p2total)
        judge(QStringLiteral("Tie!"));
}

void TwoPlayerRules::clearClicked()
{
    cmdHit.enable();
    cmdHit2.enable();
    table.clear();
    p1hits = 0;
    p1total = 0;
    p2total = 0;
    p2hits = 0;
    p1card1 = p1card2 = p1card3 = p1card4 = p1card5 = 0;
    p2card1 = p2card2 = p2card3 = p2card4 = p2card5 = 0;
    p1hashit = 0;
    p2hashit = 0;
}
