#pragma once

#include "controlstate.h"
#include "gameevents.h"
#include "messages.h"
#include "randomsource.h"
#include "timers.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The game of one Lucky Slots window: three reels of random digits, a nickel
// a spin, $10 for two equal neighbouring reels and $100 more for three, and a
// supervisor who comments from a fixed schedule. Each slot window owns one of
// these, so the two windows never share money, reels, remarks or clock.
class SlotsRules : public QObject
{
    Q_OBJECT
public:
    SlotsRules(RandomSource &random, MessageService &messages, std::function<void()> beep,
               QObject *parent = nullptr);

    static const QString instructions;

    // Event handlers, one per click or tick.
    void startClicked();
    void spinClicked();
    void restartClicked();
    void instructionsClicked();
    void reelTick();
    void speechTick();
    void clockTick();

    // The supervisor's scheduled remark at a count of remark ticks; no value
    // when he says nothing new at that count.
    static std::optional<QString> remarkAt(qint64 ticks);

    // Ticks of the remark timer since the window was made; never reset.
    qint64 speechticks = 0;
    // Ticks of the reel timer since the last Spin.
    qint64 spinstep = 0;
    // The game clock's count; it keeps counting past 32767.
    qint64 gametime = 0;

    GameTimer tmrslots{QStringLiteral("tmrslots"), 1100};
    GameTimer tmrspeech{QStringLiteral("tmrspeech"), 1300};
    GameTimer tmrtime{QStringLiteral("tmrtime"), 1300};

    // Each spin, the money and the supervisor's remarks, as they come.
    GameEvents events;

    ControlState title{QStringLiteral("title"), {.text = QStringLiteral("LUCKY SLOTS")}};
    ControlState slot1{QStringLiteral("slot1")};
    ControlState slot2{QStringLiteral("slot2")};
    ControlState slot3{QStringLiteral("slot3")};
    ControlState dollarsign{QStringLiteral("dollarsign"), {.visible = false, .text = QStringLiteral("$")}};
    // The money lives only here, as the label's text.
    ControlState cash{QStringLiteral("cash")};
    ControlState lbltime{QStringLiteral("lbltime"), {.text = QStringLiteral("Game Time")}};
    ControlState txttime{QStringLiteral("txttime")};
    ControlState cmdstart{QStringLiteral("cmdstart"), {.text = QStringLiteral("Start &Game")}};
    ControlState cmdspin{QStringLiteral("cmdspin"), {.enabled = false, .text = QStringLiteral("&Spin")}};
    ControlState cmdRestart{QStringLiteral("cmdRestart"), {.enabled = false, .text = QStringLiteral("Restart")}};
    ControlState prizelist{QStringLiteral("prizelist"),
                           {.text = QStringLiteral("PRIZES                2 in a row = $10  3 in a row = $100")}};
    ControlState lblme{QStringLiteral("lblme"), {.text = QStringLiteral("Supervisor: KOV")}};
    ControlState speech{QStringLiteral("speech"), {.text = QStringLiteral("Hey!")}};

private:
    void drawReel(ControlState &reel);
    void evaluate();
    void addMoney(double amount);
    double money() const;

    RandomSource &m_random;
    MessageService &m_messages;
    std::function<void()> m_beep;
};
