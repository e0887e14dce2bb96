// The game as it ships, through the same wiring as main() (runProgram: the
// allocator, the command line, the name given to the sound server, songs and
// beep), with the chances dealt from the environment, so a run under a real
// screen reader plays the hand it means to hear: scripts/orca-play.
//
//   KOVS21_DEALT="c10 c11 c5 c6 r3 d5 d5 d2" [KOVS21_OPEN=slots|twoplayers] kovs21_dealt [options]
//
// c is a card (0 to 11), d a reel digit (0 to 9), r a remark of the dealer
// (0 to 20), taken in order as the game asks for chances; once they are used
// up the game's own clock-seeded chances go on. KOVS21_OPEN gives the command
// of the one-player table's menus (Lucky Slots!, 2 Players!) once the table
// is up, so a run does not hang on a menu key that a loaded machine delivers
// out of order. Only this build reads them; the game that ships reads neither.
#include "oneplayerwindow.h"
#include "program.h"
#include "randomsource.h"
#include "windowset.h"

#include <QList>
#include <QStringList>
#include <QTimer>

#include <cstdio>

namespace {

class DealtRandom final : public RandomSource
{
public:
    explicit DealtRandom(const QString &script)
    {
        const QStringList tokens = script.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &token : tokens) {
            bool ok = false;
            const int outcome = token.mid(1).toInt(&ok);
            const int of = token.startsWith(QLatin1Char('c')) ? 12
                           : token.startsWith(QLatin1Char('d')) ? 10
                           : token.startsWith(QLatin1Char('r')) ? 21
                                                                : 0;
            if (!ok || of == 0 || outcome < 0 || outcome >= of) {
                std::fprintf(stderr, "kovs21_dealt: not a chance: %s\n", qPrintable(token));
                continue;
            }
            m_dealt.append((outcome + 0.5) / of);
        }
    }

    double next() override { return m_dealt.isEmpty() ? m_rest.next() : m_dealt.takeFirst(); }
    // The dealt chances come first whatever the windows seed.
    void seedFromClock() override { m_rest.seedFromClock(); }

private:
    QList<double> m_dealt;
    ClockSeededRandom m_rest;
};

} // namespace

int main(int argc, char **argv)
{
    DealtRandom random(qEnvironmentVariable("KOVS21_DEALT"));
    const QString open = qEnvironmentVariable("KOVS21_OPEN");
    ProgramWiring wiring;
    wiring.random = &random;
    wiring.started = [&](WindowSet &windows) {
        if (open.isEmpty())
            return;
        auto *tableUp = new QTimer(&windows);
        tableUp->start(200);
        QObject::connect(tableUp, &QTimer::timeout, &windows, [&windows, tableUp, open] {
            if (!windows.exists(QStringLiteral("frmtw")) || !windows.frmtw()->isActiveWindow())
                return;
            tableUp->stop();
            if (open == QLatin1String("slots"))
                windows.twLuckySlots();
            else if (open == QLatin1String("twoplayers"))
                windows.twTwoPlayers();
        });
    };
    return runProgram(argc, argv, wiring);
}
