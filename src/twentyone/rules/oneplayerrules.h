#pragma once

#include "cardtable.h"
#include "controlstate.h"
#include "gameevents.h"
#include "timers.h"

#include <QObject>
#include <QStringList>
#include <array>

class Jukebox;
class MessageService;
class RandomSource;

// The one-player table against the dealer KOV: the player's side of each hand
// on the clicks, the dealer's side on its own timer, and the settlement once
// both are done. Money lives only in the text of the cash label.
class OnePlayerRules : public QObject
{
    Q_OBJECT
public:
    OnePlayerRules(RandomSource &random, MessageService &messages, Jukebox &jukebox,
                   QObject *parent = nullptr);

    // The window's load step, once, when the window is created.
    void load();

    void startClicked();
    void hitClicked();
    void standClicked();
    void clearClicked();
    void clockTick();

    void dealerTick();
    void dealerCheckTick();
    void settlementTick();

    void standardTheme();
    void redBlackTheme();
    void multiColouredTheme();

    // The song commands, by player name, and "Stop Music".
    void songChosen(const QString &player);
    void stopMusic();

    static const QStringList remarks;
    static const QStringList songPlayers;
    static QString songTitle(const QString &player);

    // The hand. An empty slot and the zero card both hold 0.
    qint16 usercard1 = 0, usercard2 = 0, usercard3 = 0, usercard4 = 0, usercard5 = 0;
    qint16 dealercard1 = 0, dealercard2 = 0, dealercard3 = 0, dealercard4 = 0, dealercard5 = 0;
    qint16 usertotal = 0;
    qint16 dealertotal = 0;
    qint16 hitcount = 0;
    qint16 dealerdraws = 0;
    qint16 userstood = 0;
    qint16 dealerdone = 0;
    qint16 chatline = 0;
    // Wider than a 16-bit count so a table left open for days keeps counting.
    qint64 gametime = 0;

    CardTable table{CardTable::Totals::Disabled};
    // The cards, the money, the judged hands and KOV's remarks, as they come.
    GameEvents events;

    GameTimer tmrtime{QStringLiteral("tmrtime"), 1300};
    GameTimer dealer{QStringLiteral("dealer"), 2000};
    ReactiveTimer tmrcheck{QStringLiteral("tmrcheck")};
    ReactiveTimer tmrdealercheck{QStringLiteral("tmrdealercheck")};

    ControlState frmtw{QStringLiteral("frmtw")}; // the window's own background
    ControlState cmdStart{QStringLiteral("cmdStart"), {true, true, QStringLiteral("Start Game")}};
    ControlState cmdHit{QStringLiteral("cmdHit"), {false, true, QStringLiteral("Hit")}};
    ControlState cmdStand{QStringLiteral("cmdStand"), {false, true, QStringLiteral("Stand")}};
    ControlState cmdClear{QStringLiteral("cmdClear"), {false, true, QStringLiteral("Clear Cards")}};
    ControlState cash{QStringLiteral("cash")};
    ControlState dollarsign{QStringLiteral("dollarsign"), {true, false, QStringLiteral("$")}};
    ControlState lblkovspeech{QStringLiteral("lblkovspeech")};
    ControlState txttime{QStringLiteral("txttime"), {true, false, QString()}};
    ControlState lblsong{QStringLiteral("lblsong")};

    // The three deck piles and the three portraits that the themes swap in place.
    ControlState deck{QStringLiteral("deck")}, deck2{QStringLiteral("deck2")},
        deck3{QStringLiteral("deck3")};
    ControlState deck4{QStringLiteral("deck4"), {true, false, {}}},
        deck5{QStringLiteral("deck5"), {true, false, {}}},
        deck6{QStringLiteral("deck6"), {true, false, {}}};
    ControlState deck7{QStringLiteral("deck7"), {true, false, {}}},
        deck8{QStringLiteral("deck8"), {true, false, {}}},
        deck9{QStringLiteral("deck9"), {true, false, {}}};
    ControlState kov{QStringLiteral("kov")};
    ControlState kovrb{QStringLiteral("kovrb"), {true, false, {}}};
    ControlState kovmc{QStringLiteral("kovmc"), {true, false, {}}};

private:
    int draw();
    // The message that judges a hand, then the hand ended.
    void judge(const QString &result);
    void changeCash(double amount);
    void setDealerdone(qint16 value);
    // Checks a and b of a Hit: the player's 21, then the player's bust.
    void playerCheck(const QString &bustMessage);
    // The dealer's checks after a card drawn on its timer.
    void dealerChecks();
    void applyTheme(const Colour &window, const Colour &userBox, const Colour &dealerBox, int pile,
                    int portrait, const Colour &speech);
    std::array<int, 5> userRow() const;
    std::array<int, 5> dealerRow() const;

    RandomSource &m_random;
    MessageService &m_messages;
    Jukebox &m_jukebox;
};
