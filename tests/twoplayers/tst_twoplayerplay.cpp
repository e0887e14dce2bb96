#include "cardtableview.h"
#include "fonts.h"
#include "randomplay.h"
#include "timers.h"
#include "twoplayerwindow.h"
#include "windowset.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <numeric>

namespace {

using play::Driver;
using play::Flow;
using play::numberText;
using Ops = std::vector<Flow::Op>;

const QString kWindow = QStringLiteral("frmtw2players");

// The two-player table as its rules read. P1 plays the bottom row (box
// `uservalue`), P2 the top row (box `dealervalue`); no dealer, no money.
class TwoPlayerModel final : public play::Model
{
public:
    using Model::Model;

    void windowMade(const QString &name) override
    {
        if (name == kWindow)
            made = true;
    }

    void steps(std::vector<play::Step> &out, bool underMessage) override
    {
        if (!made)
            return;
        TwoPlayerWindow *w = d.windows().frmtw2players();
        if (w->rules().tmrtime.isActive())
            out.push_back({"frmtw2players: tick tmrtime", 3, [this, w] {
                               if (clockRunning)
                                   ++gametime;
                               w->rules().tmrtime.fire();
                           }});
        if (underMessage)
            return;
        const std::tuple<const char *, std::function<void()>, int> buttons[] = {
            {"cmdStart", [this] { start(); }, 10},
            {"cmdHit", [this] { hit(p1); }, 12},
            {"cmdHit2", [this] { hit(p2); }, 12},
            {"cmdStand", [this] { stand(); }, 6},
            {"cmdClear", [this] { clear(); }, 8},
        };
        for (const auto &[name, handler, weight] : buttons) {
            const QString button = QLatin1String(name);
            if (Driver::clickable(w, button))
                out.push_back({"frmtw2players: click " + button, weight, [w, button, handler = handler] {
                                   handler();
                                   Driver::click(w, button);
                               }});
        }
    }

    void check() override
    {
        if (!made)
            return;
        TwoPlayerWindow *w = d.windows().frmtw2players();
        const std::pair<const char *, bool> buttons[] = {{"cmdStart", startOn}, {"cmdHit", p1.hitOn},
                                                         {"cmdHit2", p2.hitOn}, {"cmdStand", standOn},
                                                         {"cmdClear", clearOn}};
        for (const auto &[name, on] : buttons) {
            auto *b = w->findChild<QPushButton *>(QLatin1String(name));
            d.expectEqual("frmtw2players " + QLatin1String(name), b->isEnabledTo(w), on, "enabled");
        }
        auto *txttime = w->findChild<QLineEdit *>(QStringLiteral("txttime"));
        d.expectEqual("frmtw2players txttime", txttime->text(), gametime > 0 ? numberText(gametime) : QString());
        d.clockShows(kWindow, txttime->text());
        d.expectEqual("frmtw2players tmrtime", w->rules().tmrtime.isActive(), clockRunning, "running");
        table.check(d, kWindow, *w->tableView(), !d.flow().open());
    }

private:
    struct Player
    {
        QString name;
        int row;
        std::array<int, 5> cards{};
        int total = 0;
        int hits = 0;
        bool hashit = false;
        bool hitOn = false;
    };

    Player &other(const Player &p) { return &p == &p1 ? p2 : p1; }
    QString &box(const Player &p) { return p.row == 1 ? table.bottomBox : table.topBox; }
    void say(const QString &text, Ops after = {}) { d.flow().say(text, std::move(after)); }

    void start()
    {
        p1.hitOn = p2.hitOn = true;
        startOn = false;
        clockRunning = true;
    }

    void drawInto(Player &p, int slot)
    {
        p.cards[slot] = d.chance().choose(12);
        if (p.cards[slot] == 0)
            table.zero(p.row, slot);
    }

    // After the deal (stage 1), the third card (2) or the fourth (3).
    Ops handCheck(Player &p, int stage)
    {
        const bool isP2 = &p == &p2;
        QString at21 = p.name + QStringLiteral(" hit 21! Congratulations!");
        QString over = p.name + QStringLiteral(" busts!");
        if (isP2 && stage == 2) {
            at21 = QStringLiteral("P2 wins hit 21! Congratulations!");
            over = QStringLiteral("P2 bust!");
        }
        // P1's 21 with a drawn card leaves P2 free to play on.
        const bool otherPlaysOn = !isP2 && stage > 1;
        return {[this, &p, at21, over, otherPlaysOn] {
            if (p.total == 21) {
                p.hitOn = false;
                if (!otherPlaysOn)
                    other(p).hitOn = false;
                standOn = false;
                say(at21, {[this] { clearOn = true; }});
            } else if (p.total > 21) {
                p1.hitOn = p2.hitOn = standOn = false;
                say(over, {[this] { clearOn = true; }});
            }
        }};
    }

    Ops fifthCard(Player &p)
    {
        drawInto(p, 4);
        p.total = std::accumulate(p.cards.begin(), p.cards.end(), 0);
        p.hitOn = false;
        standOn = false;
        Ops ops;
        if (&p == &p1) {
            ops = {
                [this] {
                    if (p1.total == 21 || (p1.total > p2.total && p1.total < 21 && p2.hits == 3))
                        say("P1 wins! Congratulations!", {[this] { p2.hitOn = false; }});
                },
                [this] {
                    if (p1.total > 21)
                        say("P1 busts!", {[this] { p2.hitOn = false; }});
                },
                [this] {
                    if (p2.total > p1.total && p2.hits == 3)
                        say("P2 wins!", {[this] { p2.hitOn = false; }});
                },
            };
        } else {
            // The game's choice for P2's fifth card: five cards making 21 win
            // outright, as for P1, and P1's hand is left alone.
            ops = {
                [this] {
                    if (p2.total == 21)
                        say("P2 wins! Congratulations!", {[this] { p2.hitOn = false; }});
                },
                [this] {
                    if (p2.total > 21)
                        say("P2 bust!");
                },
                [this] {
                    if (p2.total > p1.total && p2.total < 21)
                        say("P2 wins!");
                },
            };
        }
        ops.push_back([this] { clearOn = true; });
        return ops;
    }

    void hit(Player &p)
    {
        p.hashit = true;
        if (other(p).hashit)
            standOn = true;
        clearOn = false;
        ++p.hits;
        Ops ops;
        switch (p.hits) {
        case 1:
            drawInto(p, 0);
            // The box keeps the total from before the deal until the end.
            box(p) = numberText(p.total);
            drawInto(p, 1);
            p.total = p.cards[0] + p.cards[1];
            ops = handCheck(p, 1);
            break;
        case 2:
        case 3:
            drawInto(p, p.hits);
            p.total = std::accumulate(p.cards.begin(), p.cards.end(), 0);
            ops = handCheck(p, p.hits);
            break;
        case 4:
            ops = fifthCard(p);
            break;
        default:
            break;
        }
        ops.push_back([this, &p] {
            box(p) = numberText(p.total);
            table.scan(p.row, p.cards);
        });
        d.flow().run(std::move(ops));
    }

    void stand()
    {
        // 20 is the best total that wins at Stand; 21 was announced when it came.
        d.flow().run({
            [this] {
                if (p1.total > p2.total && p1.total < 21)
                    say("P1 wins!");
            },
            [this] {
                if (p2.total > p1.total && p2.total < 21)
                    say("P2 wins!");
            },
            [this] {
                p1.hitOn = p2.hitOn = standOn = false;
                clearOn = true;
            },
            [this] {
                if (p1.total == p2.total)
                    say("Tie!");
            },
        });
    }

    void clear()
    {
        p1.hitOn = p2.hitOn = true;
        table.clear();
        for (Player *p : {&p1, &p2}) {
            p->cards = {};
            p->total = p->hits = 0;
            p->hashit = false;
        }
    }

    bool made = false;
    Player p1{QStringLiteral("P1"), 1};
    Player p2{QStringLiteral("P2"), 0};
    bool startOn = true, standOn = false, clearOn = false;
    bool clockRunning = false;
    qint64 gametime = 0;
    play::Table table;
};

} // namespace

// Random play on the two-player table, reached and left through the window
// set, against the model above.
class TwoPlayerPlayTest : public QObject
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
        const QString failure = play::playSeeds(
            QStringLiteral("tst_twoplayerplay"), {1, 2, 3, 4}, 3000, {kWindow},
            [](Driver &d) { d.addModel(std::make_unique<TwoPlayerModel>(d)); });
        if (!failure.isEmpty())
            QFAIL(qPrintable(failure));
    }
};

QTEST_MAIN(TwoPlayerPlayTest)
#include "tst_twoplayerplay.moc"
