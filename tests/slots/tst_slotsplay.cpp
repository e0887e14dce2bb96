/*
 * Runs seeded random play over both Lucky Slots windows and checks each window against a model of
 * its rules. SlotsModel keeps one Machine per slots window. It offers weighted steps: timer ticks,
 * button clicks and the instructions menu. Each step's action first updates the Machine and then
 * acts on the real window. check then compares every button, reel, label, text box and timer with
 * its Machine. Win and loss messages go through d.flow(), and the Machine changes they bring are
 * queued to follow each message. The beep count is shared by both machines and compared with the
 * driver's.
 */
#include "fonts.h"
#include "randomplay.h"
#include "slotswindow.h"
#include "timers.h"
#include "windowset.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QtTest>

#include <map>

namespace {

using play::Driver;
using play::Flow;
using play::numberText;
using Ops = std::vector<Flow::Op>;

// The text the instructions menu must show; the menu step hands it to the flow before triggering
// the real action.
const QString kInstructions = QStringLiteral(
    "Each Spin costs a nickel. You start with $1. If you get two numbers in a row you win $10. "
    "Three numbers in a row wins you $100! If you run out of money, you lose!");

// The supervisor's remarks by the count of remark ticks.
const std::pair<int, const char *> kRemarks[] = {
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
};

// Money in cents, written as the cash label writes it: "1", "0.95", "10.9".
QString moneyText(qint64 cents)
{
    // Worked through: 1095 cents gives "10" then ".95"; 1090 gives "10" then "90" chopped to ".9";
    // 100 gives just "1"; 5 gives "0.05". A zero remainder adds no fraction, so the chop below
    // never meets "00".
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    const qint64 c = qAbs(cents);
    QString text = sign + QString::number(c / 100);
    if (c % 100 != 0) {
        QString fraction = QStringLiteral("%1").arg(c % 100, 2, 10, QLatin1Char('0'));
        if (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        // The decimal separator comes from the default locale, not a fixed dot.
        text += QLocale().decimalPoint() + fraction;
    }
    return text;
}

// Both Lucky Slots windows as their rules read, each a game of its own that
// shares only the program's chance and its one message box. A reel tick
// under an open message is let pass: the reels hold still until OK.
class SlotsModel final : public play::Model
{
public:
    using Model::Model;

    // Only the two slots windows get a Machine; making one again replaces its Machine with a fresh
    // default one.
    void windowMade(const QString &name) override
    {
        if (name == QLatin1String("frmluckyslots") || name == QLatin1String("frmluckyslots2"))
            machines[name] = Machine();
    }

    // Offers one step for each active timer. Unless a message is open, it also offers one for each
    // clickable button and one for the instructions menu. Each action moves the Machine the way
    // the rules should before touching the real window, so check can compare the two.
    void steps(std::vector<play::Step> &out, bool underMessage) override
    {
        for (auto &[name, machine] : machines) {
            SlotsWindow *w = window(name);
            Machine *m = &machine;
            // A reel tick is weighted 12 while spinstep is below 3, that is while the spin still
            // has reels to draw, and 1 after that.
            SlotsRules &r = w->rules();
            // The reel timer runs for good once spun; its ticks matter while a spin is under way.
            if (r.tmrslots.isActive())
                out.push_back({name + ": tick tmrslots", m->spinstep < 3 ? 12 : 1, [this, m, w] {
                                   reelTick(*m);
                                   w->rules().tmrslots.fire();
                               }});
            if (r.tmrspeech.isActive())
                out.push_back({name + ": tick tmrspeech", 2, [m, w] {
                                   speechTick(*m);
                                   w->rules().tmrspeech.fire();
                               }});
            if (r.tmrtime.isActive())
                out.push_back({name + ": tick tmrtime", 2, [m, w] {
                                   // Game time counts only while the model's clock runs, matching
                                   // a txttime that stays empty before Start.
                                   if (m->clockRunning)
                                       ++m->gametime;
                                   w->rules().tmrtime.fire();
                               }});
            // An open message blocks every click and the menu; only timer ticks are offered under
            // it.
            if (underMessage)
                continue;
            // Each button with its model effect and weight. Restart only refills the purse to 100
            // cents and re-enables Spin; reels, speech, timers and restartOn are left as they are.
            const std::tuple<const char *, std::function<void()>, int> buttons[] = {
                {"cmdstart", [m] { start(*m); }, 10},
                {"cmdspin", [m] { spin(*m); }, 14},
                {"cmdRestart", [m] { m->spinOn = true; m->cash = 100; }, 3},
            };
            for (const auto &[button, handler, weight] : buttons) {
                // Only buttons the driver finds clickable are offered, so each handler may assume
                // its button is enabled.
                if (Driver::clickable(w, QLatin1String(button)))
                    out.push_back({name + ": click " + QLatin1String(button), weight,
                                   [w, button = button, handler = handler] {
                                       // The model effect runs before the real click, the same
                                       // order as the timer steps.
                                       handler();
                                       Driver::click(w, QLatin1String(button));
                                   }});
            }
            if (Driver::usable(w))
                out.push_back({name + ": mnuinstruct", 1, [this, w] {
                                   // The expected instructions text is passed to the flow before
                                   // the menu action is triggered.
                                   d.flow().run({[this] { d.flow().say(kInstructions); }});
                                   w->findChild<QAction *>(QStringLiteral("mnuinstruct"))->trigger();
                               }});
        }
    }

    // Compares each window's buttons, reels, cash, dollar sign, speech, game time and timers with
    // its Machine, then checks the beep total.
    void check() override
    {
        for (const auto &[name, m] : machines) {
            SlotsWindow *w = window(name);
            const std::pair<const char *, bool> buttons[] = {
                {"cmdstart", m.startOn}, {"cmdspin", m.spinOn}, {"cmdRestart", m.restartOn}};
            for (const auto &[button, on] : buttons)
                d.expectEqual(name + QLatin1Char(' ') + QLatin1String(button),
                              w->findChild<QPushButton *>(QLatin1String(button))->isEnabledTo(w), on,
                              "enabled");
            for (int i = 0; i < 3; ++i) {
                const QString reel = QStringLiteral("slot%1").arg(i + 1);
                // A reel of -1 has never been drawn and must show an empty label.
                d.expectEqual(name + QLatin1Char(' ') + reel, label(w, reel)->text(),
                              m.reels[i] < 0 ? QString() : QString::number(m.reels[i]));
            }
            // The cash label stays blank and the dollar sign hidden until Start; after that the
            // label shows the cents as moneyText writes them.
            d.expectEqual(name + " cash", label(w, "cash")->text(), m.started ? moneyText(m.cash) : QString());
            d.expectEqual(name + " dollarsign", label(w, "dollarsign")->isVisibleTo(w), m.started, "shown");
            d.expectEqual(name + " speech", label(w, "speech")->text(), m.speech);
            auto *txttime = w->findChild<QLineEdit *>(QStringLiteral("txttime"));
            // txttime stays empty until the clock has counted at least once.
            d.expectEqual(name + " txttime", txttime->text(), m.gametime > 0 ? numberText(m.gametime) : QString());
            d.clockShows(name, txttime->text());
            d.expectEqual(name + " tmrslots", w->rules().tmrslots.isActive(), m.reelsRunning, "running");
            d.expectEqual(name + " tmrspeech", w->rules().tmrspeech.isActive(), m.speechRunning, "running");
            d.expectEqual(name + " tmrtime", w->rules().tmrtime.isActive(), m.clockRunning, "running");
        }
        // Beeps are counted across both windows, one per drawn reel, and matched against the
        // driver's total.
        if (d.beeps != beeps)
            d.fail(QStringLiteral("the reels beeped %1 times; the rules say %2").arg(d.beeps).arg(beeps));
    }

private:
    // Cash is in cents and a reel of -1 is undrawn. spinstep counts reel ticks since the last Spin
    // click and keeps counting past 3. speechticks counts remark ticks only while the supervisor
    // speaks. The On flags mirror the enabled buttons and the Running flags the active timers.
    struct Machine
    {
        bool started = false;
        qint64 cash = 0; // cents
        int reels[3] = {-1, -1, -1};
        QString speech = QStringLiteral("Hey!");
        qint64 speechticks = 0;
        qint64 spinstep = 0;
        qint64 gametime = 0;
        bool startOn = true, spinOn = false, restartOn = false;
        bool reelsRunning = false, speechRunning = false, clockRunning = false;
    };

    SlotsWindow *window(const QString &name)
    {
        // Any name but frmluckyslots maps to the second window; only the two names windowMade
        // accepts reach here.
        return name == QLatin1String("frmluckyslots") ? d.windows().frmluckyslots()
                                                      : d.windows().frmluckyslots2();
    }
    static QLabel *label(QWidget *w, const QString &name) { return w->findChild<QLabel *>(name); }

    // Start puts 100 cents in the purse and starts the supervisor and the clock; the reels wait
    // for the first Spin.
    static void start(Machine &m)
    {
        m.spinOn = true;
        m.cash = 100;
        m.started = true;
        m.startOn = false;
        m.speechRunning = true;
        m.clockRunning = true;
    }

    // Resetting spinstep to 0 makes a click during a spin draw all three reels anew. reelsRunning
    // is never cleared, as the reel timer keeps running.
    static void spin(Machine &m)
    {
        m.reelsRunning = true;
        m.spinstep = 0;
        m.speechRunning = true; // a win silenced the supervisor until now
        m.spinOn = false;
    }

    // After a win speechRunning is false, so ticks neither count nor change the remark. After the
    // next Spin the count resumes where it stopped. At 130 the remark becomes empty and stays so.
    static void speechTick(Machine &m)
    {
        if (!m.speechRunning)
            return;
        ++m.speechticks;
        for (const auto &[at, text] : kRemarks)
            if (at == m.speechticks)
                m.speech = QLatin1String(text);
    }

    // Under an open message nothing moves. Ticks 1 to 3 draw reels 0 to 2, each with a beep, and
    // the third draw settles the spin. Later ticks only raise spinstep.
    void reelTick(Machine &m)
    {
        if (!m.reelsRunning || d.flow().open())
            return;
        ++m.spinstep;
        if (m.spinstep < 1 || m.spinstep > 3)
            return;
        m.reels[m.spinstep - 1] = d.chance().choose(10);
        ++beeps;
        if (m.spinstep == 3)
            evaluate(m);
    }

    // Queues three checks that the flow runs in order; a say's ops take effect only after its
    // message. From $1, 8 8 8 shows two Congratulations and ends at 11100 cents with no nickel. 1
    // 2 1 shows nothing and leaves 95 cents.
    void evaluate(Machine &m)
    {
        // The ops keep a pointer to the Machine, which stays in place in the std::map as other
        // entries are added.
        Machine *p = &m;
        auto say = [this](const QString &text, Ops after) { d.flow().say(text, std::move(after)); };
        d.flow().run({
            // Only neighbours count: the first and third reel alike is no match.
            [p, say] {
                if (p->reels[0] == p->reels[1] || p->reels[1] == p->reels[2])
                    say(QStringLiteral("Congratulations!"), {[p] {
                            p->cash += 1000;
                            p->speechRunning = false;
                            p->speech = QStringLiteral("You can buy me a pizza with that!");
                        }});
            },
            [p, say] {
                // A triple also passed the pair check above, so it pays both 1000 and 10000 cents.
                if (p->reels[0] == p->reels[1] && p->reels[1] == p->reels[2])
                    say(QStringLiteral("Congratulations!"), {[p] {
                            p->cash += 10000;
                            p->speechRunning = false;
                            p->speech = QStringLiteral("OH! *smiles*");
                        }});
                else
                    p->cash -= 5; // the nickel; a triple spins for free
            },
            [p, say] {
                // The purse is judged once the nickel above has been taken; an empty one swaps
                // Spin for Restart after Outta luck!.
                if (p->cash <= 0)
                    say(QStringLiteral("Outta luck!"), {[p] {
                            p->spinOn = false;
                            p->restartOn = true;
                        }});
                else
                    p->spinOn = true;
            },
        });
    }

    // One Machine per slots window made, keyed by its name.
    std::map<QString, Machine> machines;
    // Beeps the model expects, summed over both windows.
    int beeps = 0;
};

} // namespace

// Random play on both Lucky Slots windows, reached and left through the
// window set, against the model above.
class SlotsPlayTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        GameTimer::setClockDriven(false);
        installFontSubstitutes();
    }

    void randomPlayKeepsEveryRule()
    {
        // Plays every listed seed over both windows, giving each Driver its own SlotsModel; an
        // empty result means every check held.
        const QString failure = play::playSeeds(
            QStringLiteral("tst_slotsplay"), {1, 2, 3, 4, 20}, 3000,
            {QStringLiteral("frmluckyslots"), QStringLiteral("frmluckyslots2")},
            [](Driver &d) { d.addModel(std::make_unique<SlotsModel>(d)); });
        if (!failure.isEmpty())
            QFAIL(qPrintable(failure));
    }
};

QTEST_MAIN(SlotsPlayTest)
#include "tst_slotsplay.moc"
