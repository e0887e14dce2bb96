#pragma once

#include "cardtable.h"
#include "controlstate.h"
#include "gameevents.h"
#include "timers.h"

#include <QObject>
#include <QString>
#include <array>

class MessageService;
class RandomSource;

// The two-player table: P1 and P2 share one mouse and play hands of 21 against
// each other, each with a Hit button of their own. There is no dealer and no
// money. P1's hand lies in the bottom row of the card table (total box
// `uservalue`), P2's in the top row (total box `dealervalue`).
class TwoPlayerRules : public QObject
{
    Q_OBJECT
public:
    TwoPlayerRules(RandomSource &random, MessageService &messages, QObject *parent = nullptr);

    // The window's creation step: a fresh shuffle of chance and empty hands.
    void load();

    void startClicked();
    void p1HitClicked();
    void p2HitClicked();
    void standClicked();
    void clearClicked();
    void clockTick();

    // P1's cards, slots a to e of the bottom row; 0 also marks a slot not dealt yet.
    int p1card1 = 0, p1card2 = 0, p1card3 = 0, p1card4 = 0, p1card5 = 0;
    // P2's cards, slots a to e of the top row.
    int p2card1 = 0, p2card2 = 0, p2card3 = 0, p2card4 = 0, p2card5 = 0;
    int p1total = 0;
    int p1hits = 0; // P1 Hit clicks since the last Clear Cards, 0 to 4
    int p2total = 0;
    int p2hits = 0;
    // Ticks since Start Game. It runs for as long as the window lives, so it is
    // wide enough never to wrap in any sitting.
    qint64 gametime = 0;
    int p2hashit = 0; // 1 once P2 has hit in this hand
    int p1hashit = 0;

    CardTable table;
    // Each player's cards, the judged hands and the table's line, as they come.
    GameEvents events;
    GameTimer tmrtime{QStringLiteral("tmrtime"), 1300};

    ControlState cmdStart{QStringLiteral("cmdStart"), {true, true, QStringLiteral("Start Game")}};
    ControlState cmdHit2{QStringLiteral("cmdHit2"), {false, true, QStringLiteral("P2 Hit")}};
    ControlState txttime{QStringLiteral("txttime"), {true, true, QString()}};
    ControlState cmdStand{QStringLiteral("cmdStand"), {false, true, QStringLiteral("Stand")}};
    ControlState cmdClear{QStringLiteral("cmdClear"), {false, true, QStringLiteral("Clear Cards")}};
    ControlState lblstand{QStringLiteral("lblstand"),
                          {true, true, QStringLiteral("Click Stand when BOTH players are ready!")}};
    ControlState cmdHit{QStringLiteral("cmdHit"), {false, true, QStringLiteral("P1 Hit")}};
    ControlState title{QStringLiteral("title"), {true, true, QStringLiteral("KOV's 21!")}};

private:
    // When a hand is checked: after the deal, the third card or the fourth card.
    enum Stage { Deal, Third, Fourth, kStages };

    // One player's side of the table, as seen from that player: the same Hit
    // steps run for P1 and for P2 with the sides exchanged.
    struct Seat
    {
        QString player; // "P1" or "P2"
        std::array<int *, CardTable::kSlots> cards;
        int *total;
        int *hits;
        int *hashit;
        const int *otherHashit;
        CardTable::Row row;
        ControlState *totalBox;
        ControlState *ownHit;
        ControlState *otherHit;
        // How this player's announcements are worded, stage by stage.
        struct Check
        {
            QString at21;
            bool otherPlaysOnAfter21; // a 21 leaves the other player's Hit alone
            QString over21;
        };
        std::array<Check, kStages> checks;
        void (TwoPlayerRules::*judgeFifthCard)();
    };

    Seat p1Seat();
    Seat p2Seat();

    void hitClicked(const Seat &seat);
    void drawInto(const Seat &seat, int slot);
    void sumHand(const Seat &seat);
    void sayDrawn(const Seat &seat);
    void checkHand(const Seat &seat, Stage stage);
    // The message that judges a hand, then the hand ended.
    void judge(const QString &result);
    void fifthCard(const Seat &seat);
    void judgeP1FifthCard();
    void judgeP2FifthCard();

    RandomSource &m_random;
    MessageService &m_messages;
};
