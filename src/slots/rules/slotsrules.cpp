#include "slotsrules.h"

#include "moneytext.h"
#include "numberdisplay.h"

#include <array>
#include <utility>

namespace {

const QString kCongratulations = QStringLiteral("Congratulations!");

// What the supervisor says as his remark timer counts on. He waits one tick
// longer for the second remark, and after the 130th he falls silent for good.
const std::array<std::pair<int, const char *>, 14> kRemarks{{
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
    {100, "zzzzzzzzzzz...."},
    {110, "Zzzzzzzzzzzzzzzzzzzz...."},
    {120, "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ!!!!!"},
    {130, ""},
}};

} // namespace

const QString SlotsRules::instructions = QStringLiteral(
    "Each Spin costs a nickel. You start with $1. If you get two numbers in a row you win $10. "
    "Three numbers in a row wins you $100! If you run out of money, you lose!");

SlotsRules::SlotsRules(RandomSource &random, MessageService &messages, std::function<void()> beep,
                       QObject *parent)
    : QObject(parent), m_random(random), m_messages(messages), m_beep(std::move(beep))
{
    connect(&tmrslots, &GameTimer::timeout, this, &SlotsRules::reelTick);
    connect(&tmrspeech, &GameTimer::timeout, this, &SlotsRules::speechTick);
    connect(&tmrtime, &GameTimer::timeout, this, &SlotsRules::clockTick);
    events.speakThrough(speech);
}

std::optional<QString> SlotsRules::remarkAt(qint64 ticks)
{
    for (const auto &[at, text] : kRemarks) {
        if (at == ticks)
            return QString::fromLatin1(text);
    }
    return std::nullopt;
}

void SlotsRules::startClicked()
{
    cmdspin.enable();
    cash.setText(QStringLiteral("1"));
    emit events.cashChanged(cash.text());
    // Start works once per window: nothing enables it again.
    cmdstart.disable();
    dollarsign.show();
    tmrspeech.start();
    tmrtime.start();
}

void SlotsRules::spinClicked()
{
    // Once running, the reel timer keeps its beat; the spin starts over at the first reel.
    tmrslots.start();
    spinstep = 0;
    // A win silenced the supervisor until now.
    tmrspeech.start();
    cmdspin.disable();
}

void SlotsRules::restartClicked()
{
    cmdspin.enable();
    cash.setText(QStringLiteral("1"));
    emit events.cashChanged(cash.text());
}

void SlotsRules::instructionsClicked() { m_messages.show(instructions); }

void SlotsRules::reelTick()
{
    // One message at a time: while any box of the program is open the reels
    // hold still, and the spin goes on at the next tick after OK.
    if (m_messages.isOpen())
        return;

    ++spinstep;
    if (spinstep == 1) {
        drawReel(slot1);
    } else if (spinstep == 2) {
        drawReel(slot2);
    } else if (spinstep == 3) {
        drawReel(slot3);
        emit events.spinEnded({slot1.text(), slot2.text(), slot3.text()});
        evaluate();
    }
    // Later ticks only count on until the next Spin.
}

void SlotsRules::speechTick()
{
    ++speechticks;
    if (const auto remark = remarkAt(speechticks))
        speech.setText(*remark);
}

void SlotsRules::clockTick()
{
    ++gametime;
    txttime.setText(numberDisplay(gametime));
}

void SlotsRules::drawReel(ControlState &reel)
{
    reel.setText(QString::number(m_random.choose(10)));
    if (m_beep)
        m_beep();
}

void SlotsRules::evaluate()
{
    // Only neighbours count: the first and third reel alike is no match.
    if (slot1.text() == slot2.text() || slot2.text() == slot3.text()) {
        m_messages.show(kCongratulations);
        addMoney(10);
        tmrspeech.stop();
        speech.setText(QStringLiteral("You can buy me a pizza with that!"));
    }
    if (slot1.text() == slot2.text() && slot2.text() == slot3.text()) {
        m_messages.show(kCongratulations);
        addMoney(100);
        tmrspeech.stop();
        speech.setText(QStringLiteral("OH! *smiles*"));
    } else {
        // The nickel for the spin; a triple spins for free.
        addMoney(-0.05);
    }
    if (money() <= 0) {
        m_messages.show(QStringLiteral("Outta luck!"));
        cmdspin.disable();
        cmdRestart.enable();
    } else {
        cmdspin.enable();
    }
}

void SlotsRules::addMoney(double amount)
{
    cash.setText(money::add(cash.text(), amount));
    emit events.cashChanged(cash.text());
}

double SlotsRules::money() const { return money::parse(cash.text()); }
