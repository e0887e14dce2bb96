/*
 * Plays the one-player twenty-one table at random from several seeds and, step by step, checks the
 * window against a model that replays the table's rules. The model offers only the steps possible
 * at that moment: ticks of the running timers, clicks on usable buttons, and the theme and song
 * menu commands. Each step updates the model first and then does the same thing to the real
 * window, drawing the model's cards from the driver's chance source. An outcome that raises a
 * message is queued as flow operations whose follow-ups run when the message closes. check then
 * compares buttons, money, clock, speech, song, cards, timers and theme with the model.
 */
#include "cardtableview.h"
#include "fonts.h"
#include "oneplayerwindow.h"
#include "randomplay.h"
#include "timers.h"
#include "windowset.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <numeric>

namespace {

using play::Driver;
using play::Flow;
using play::numberText;
using Ops = std::vector<Flow::Op>;

// The object name of the one-player window, used as the prefix of every step name and check.
const QString kWindow = QStringLiteral("frmtw");
const int kTop = 0;    // the dealer's row
const int kBottom = 1; // the player's row

// Indexed by the chance draw in clear(); check compares lblkovspeech with the entry drawn, so both
// the order and the count of 21 matter.
const QStringList kRemarks = {
    "I love this game!",
    "Good move!",
    "How often do you eat pizza?",
    "I hate that zero card!",
    "I haven't had a pizza in ages! It's been 5 minutes already!",
    "I wonder what my bear is doing...",
    "This seems like a good day for pizza, what do you think?",
    "You should try out the restaurant in the next room! It's terrific!",
    "Yawn...this game tires me out...",
    "I hope I get an 85 in Mr. Vells' class...",
    "Have I mentioned pizza yet?",
    "I once heard of a pizza with peanut butter on it. Doesn't sound bad.",
    "It's a good thing I finished all my labs so I can play this game now :)",
    "2x + 10y = 20...sorry math exam coming up...",
    "Well I should be going...ahh may as well play another hand.",
    "This game is addicting!",
    "Excellent move...",
    "Hmm...hit or stay...",
    "They should serve pizza while we play.",
    "I smell pizza. After this game I'm going to order one.",
    "It seems to me I'm excellent at this game...",
};

struct Song
{
    QString command, player, title;
};
// Each entry holds the menu command, the player name the jukebox is told, and the title expected
// in lblsong.
const Song kSongs[] = {
    {"kovssong", "song1", "KOV's Song"},
    {"mnuhmmt", "songhmmt", "How Many More Times - Led Zeppelin"},
    {"mnuls", "songls", "The Lemon Song - Led Zeppelin"},
    {"mnuro", "songro", "Ramble On - Led Zeppelin"},
};

struct Theme
{
    QString command;
    QColor window;
    QString portrait, pile;
};
// theme indexes this array; 0 is the state before any theme command.
const Theme kThemes[] = {
    {"mnustandrd", QColor(0, 128, 0), "kov", "deck"},
    {"mnurb", QColor(255, 0, 0), "kovrb", "deck4"},
    {"mnumc", QColor(0, 0, 255), "kovmc", "deck7"},
};

// Undealt slots hold 0, so the sum is a hand's total at any point in the deal.
int sum(const std::array<int, 5> &cards) { return std::accumulate(cards.begin(), cards.end(), 0); }

// The one-player table as its rules read: the player's clicks, the dealer's
// timed draws and the settlement, the money as the cash label's text, the
// themes and the songs. A tick of the dealer under an open message is let
// pass, and the settlement waits for the message to close: the game keeps
// to one message at a time that way.
class OnePlayerModel final : public play::Model
{
public:
    using Model::Model;

    void windowMade(const QString &name) override
    {
        if (name != kWindow)
            return;
        made = true; // its load silences the song players: the window set's model expects that
    }

    void steps(std::vector<play::Step> &out, bool underMessage) override
    {
        if (!made)
            return;
        OnePlayerWindow *w = d.windows().frmtw();
        // Ticks are offered even under an open message. The model's tick runs before the window's
        // timer fires, and the weight sets how often each step is chosen relative to the others.
        if (w->rules().tmrtime.isActive())
            out.push_back({"frmtw: tick tmrtime", 3, [this, w] {
                               clockTick();
                               w->rules().tmrtime.fire();
                           }});
        if (w->rules().dealer.isActive())
            out.push_back({"frmtw: tick dealer", 8, [this, w] {
                               dealerTick();
                               w->rules().dealer.fire();
                           }});
        // Under an open message only ticks are offered; buttons and menus wait for it to close.
        if (underMessage)
            return;

        const std::tuple<const char *, void (OnePlayerModel::*)(), int> buttons[] = {
            {"cmdStart", &OnePlayerModel::start, 10},
            {"cmdHit", &OnePlayerModel::hit, 12},
            {"cmdStand", &OnePlayerModel::stand, 5},
            {"cmdClear", &OnePlayerModel::clear, 8},
        };
        // Each button becomes a step only while the driver finds it clickable. The model's handler
        // runs before the click, so Hit's cards are drawn into the model first.
        for (const auto &[name, handler, weight] : buttons) {
            const QString button = QLatin1String(name);
            if (Driver::clickable(w, button))
                out.push_back({"frmtw: click " + button, weight, [this, w, button, handler = handler] {
                                   (this->*handler)();
                                   Driver::click(w, button);
                               }});
        }
        // Menu commands are offered only while the driver finds the window usable.
        if (!Driver::usable(w))
            return;
        for (int i = 0; i < 3; ++i)
            offerCommand(out, w, kThemes[i].command, [this, i] { theme = i; });
        for (const Song &s : kSongs)
            offerCommand(out, w, s.command, [this, s] {
                for (const Song &other : kSongs)
                    d.expectedJukeboxCalls << (other.player == s.player ? QStringLiteral("play ")
                                                                        : QStringLiteral("stop "))
                                                  + other.player;
                song = s.title;
            });
        // Stop expects a stop for all four players and empties lblsong.
        offerCommand(out, w, "mnustop", [this] {
            for (const Song &s : kSongs)
                d.expectedJukeboxCalls << QStringLiteral("stop ") + s.player;
            song.clear();
        });
    }

    void react() override
    {
        // The settlement: armed by Stand or the fifth card, it judges once
        // the dealer is done, and waits while a message is open.
        if (!made || d.flow().busy() || !settling || !userstood || dealerRunning)
            return;
        // The conditions are tried in this order. For example, 19 against 17 wins 100, 17 against
        // 19 loses 50, and 18 against 18 ties at 0.
        if (usertotal > dealertotal && usertotal <= 21)
            settle("You Win!", +100);
        else if (dealertotal > usertotal && dealertotal <= 21)
            settle("Dealer Wins", -50);
        else if (usertotal == dealertotal)
            settle("Tie!", 0);
        // Otherwise one side is over 21 and the settlement stays armed, idle.
    }

    void check() override
    {
        if (!made)
            return;
        OnePlayerWindow *w = d.windows().frmtw();
        const std::pair<const char *, bool> buttons[] = {
            {"cmdStart", startOn}, {"cmdHit", hitOn}, {"cmdStand", standOn}, {"cmdClear", clearOn}};
        for (const auto &[name, on] : buttons) {
            auto *b = w->findChild<QPushButton *>(QLatin1String(name));
            // isEnabledTo(w) judges the button's own state and its parents up to the window only.
            d.expectEqual("frmtw " + QLatin1String(name), b->isEnabledTo(w), on, "enabled");
        }
        // Empty before Start; from then on it shows the model's cash as a plain number.
        d.expectEqual("frmtw cash", label(w, "cash")->text(), started ? QString::number(cash) : QString());
        d.expectEqual("frmtw dollarsign", shown(w, "dollarsign"), started, "shown");
        auto *txttime = w->findChild<QLineEdit *>(QStringLiteral("txttime"));
        // The clock box stays empty until the first counted second.
        d.expectEqual("frmtw txttime", txttime->text(), gametime > 0 ? numberText(gametime) : QString());
        d.expectEqual("frmtw txttime", shown(w, "txttime"), started, "shown");
        d.clockShows(kWindow, txttime->text());
        d.expectEqual("frmtw lblkovspeech", label(w, "lblkovspeech")->text(), speech);
        d.expectEqual("frmtw lblsong", label(w, "lblsong")->text(), song);
        table.check(d, kWindow, w->tableView(), !d.flow().open());

        d.expectEqual("frmtw dealer timer", w->rules().dealer.isActive(), dealerRunning, "running");
        d.expectEqual("frmtw tmrtime", w->rules().tmrtime.isActive(), clockRunning, "running");
        // tmrcheck runs exactly while the settlement is armed, from Stand or the fifth card until
        // a settlement's message closes.
        d.expectEqual("frmtw tmrcheck", w->rules().tmrcheck.isActive(), settling, "running");

        for (int i = 0; i < 3; ++i) {
            d.expectEqual("frmtw " + kThemes[i].portrait, shown(w, kThemes[i].portrait), theme == i, "shown");
            d.expectEqual("frmtw " + kThemes[i].pile, shown(w, kThemes[i].pile), theme == i, "shown");
        }
        // The client area must take the window colour of the current theme.
        if (w->client()->palette().color(QPalette::Window) != kThemes[theme].window)
            d.fail(QStringLiteral("frmtw: the table is not in the colour of the theme %1").arg(kThemes[theme].command));
    }

private:
    static QLabel *label(QWidget *w, const QString &name) { return w->findChild<QLabel *>(name); }
    static bool shown(QWidget *w, const QString &name)
    {
        auto *c = w->findChild<QWidget *>(name);
        return c && c->isVisibleTo(w);
    }

    void offerCommand(std::vector<play::Step> &out, QWidget *w, const QString &name, std::function<void()> model)
    {
        auto *action = w->findChild<QAction *>(name);
        // Weight 1 keeps menu commands rare beside clicks weighted 5 to 12.
        out.push_back({"frmtw: " + name, 1, [action, model] {
                           model();
                           action->trigger();
                       }});
    }

    // One of 12 outcomes, drawn from the driver's chance source.
    int draw() { return d.chance().choose(12); }
    void say(const QString &text, Ops after = {}) { d.flow().say(text, std::move(after)); }

    void start()
    {
        hitOn = true;
        started = true;
        cash = 1000;
        startOn = false;
        clockRunning = true;
        speech = QStringLiteral("Welcome to KOV's 21! I'll be your Dealer today!");
    }

    void clockTick()
    {
        if (clockRunning)
            ++gametime;
    }

    // The player's 21, then the player's bust, on a total just drawn.
    Ops playerChecks(const QString &bust)
    {
        // Each op tests the total when it runs. Payment and enabling Clear wait in the message's
        // follow-up until the message closes.
        return {
            [this] {
                if (usertotal == 21) {
                    hitOn = standOn = false;
                    say("You hit 21! Congratulations!", {[this] {
                            cash += 100;
                            clearOn = true;
                            dealerRunning = false;
                        }});
                }
            },
            [this, bust] {
                if (usertotal > 21) {
                    hitOn = standOn = false;
                    say(bust, {[this] {
                            cash -= 50;
                            clearOn = true;
                            dealerRunning = false;
                        }});
                }
            },
        };
    }

    void hit()
    {
        standOn = true;
        clearOn = false;
        ++hitcount;
        Ops ops;
        // The first Hit deals two cards to the player and, in the ops below, two to the dealer.
        if (hitcount == 1) {
            // The boxes keep the old totals until the closing steps.
            user[0] = draw();
            table.bottomBox = numberText(usertotal);
            user[1] = draw();
            table.bottomBox = numberText(usertotal);
            for (int slot : {0, 1})
                if (user[slot] == 0)
                    table.zero(kBottom, slot);
            // Only now does usertotal take both cards; for example, 7 and 9 give 16.
            usertotal = user[0] + user[1];
            ops = playerChecks("You bust");
            // The dealer's opening is dealt and judged whatever the player's hand did.
            ops.push_back([this] {
                for (int slot : {0, 1}) {
                    dealer[slot] = draw();
                    if (dealer[slot] == 0)
                        table.zero(kTop, slot);
                    // The top box likewise shows the dealer's previous total while both cards are
                    // dealt.
                    table.topBox = numberText(dealertotal);
                }
                dealertotal = dealer[0] + dealer[1];
            });
            ops.push_back([this] {
                if (dealertotal == 21)
                    say("Dealer wins!", {[this] {
                            dealerRunning = false;
                            cash -= 50;
                            hitOn = false;
                            clearOn = true;
                            standOn = false;
                        }});
            });
            ops.push_back([this] {
                if (dealertotal > 21)
                    say("Dealer busts!", {[this] {
                            dealerRunning = false;
                            cash += 100;
                            hitOn = standOn = false;
                            clearOn = true;
                        }});
            });
            // Under 17 the dealer starts drawing on its timer; 17 to 20 stands and arms the
            // settlement. A total of 21 or more was met by the messages above.
            ops.push_back([this] {
                if (dealertotal < 17)
                    dealerRunning = true;
                if (dealertotal >= 17 && dealertotal < 21) {
                    dealerRunning = false;
                    settling = true;
                }
            });
        } else if (hitcount == 2 || hitcount == 3) {
            // The second and third Hits fill slots 2 and 3.
            user[hitcount] = draw();
            if (user[hitcount] == 0)
                table.zero(kBottom, hitcount);
            usertotal = sum(user);
            ops = playerChecks("You bust!");
        } else if (hitcount == 4) {
            user[4] = draw();
            if (user[4] == 0)
                table.zero(kBottom, 4);
            usertotal = sum(user);
            // The fifth card ends the player's turn, so Hit and Stand go off at once.
            hitOn = standOn = false;
            ops = {
                [this] {
                    // Wins on 21, or on a higher total under 21 once the dealer has drawn three
                    // times.
                    if (usertotal == 21 || (usertotal > dealertotal && usertotal < 21 && dealerdraws == 3))
                        say("You win! Congratulations!", {[this] {
                                cash += 100;
                                clearOn = true;
                            }});
                },
                [this] {
                    if (usertotal > 21)
                        say("You bust!", {[this] {
                                cash -= 50;
                                dealerRunning = false;
                                clearOn = true;
                            }});
                },
                [this] {
                    if (dealertotal > usertotal && dealerdraws == 3)
                        say("Dealer Wins!", {[this] {
                                cash -= 50;
                                clearOn = true;
                            }});
                },
                // The settlement judges the hand too, whatever was paid above.
                [this] {
                    userstood = true;
                    settling = true;
                },
            };
        }
        // Every Hit ends by bringing both boxes and both card rows up to the totals.
        ops.push_back([this] {
            table.bottomBox = numberText(usertotal);
            table.topBox = numberText(dealertotal);
            table.scan(kBottom, user);
            table.scan(kTop, dealer);
        });
        d.flow().run(std::move(ops));
    }

    void stand()
    {
        // Stand only arms the settlement; react judges it once the dealer timer is off and no flow
        // is busy.
        userstood = true;
        hitOn = standOn = false;
        settling = true;
    }

    void clear()
    {
        hitOn = true;
        dealerRunning = false;
        table.clear();
        // Only the hand is reset here; cash, the clock, the theme and the song carry over to the
        // next hand.
        hitcount = usertotal = dealertotal = dealerdraws = 0;
        user = {};
        dealer = {};
        userstood = false;
        // The remark comes from the same chance source as the cards, so the test's draws must
        // account for it.
        speech = kRemarks.at(d.chance().choose(21));
    }

    void dealerTick()
    {
        // The dealer never draws on top of an open message.
        if (!dealerRunning || d.flow().open())
            return;
        ++dealerdraws;
        Ops ops;
        // Timed draws 1 to 3 fill dealer slots 2 to 4; for example, the first draw goes into slot
        // 2.
        if (dealerdraws <= 3) {
            const int slot = dealerdraws + 1;
            dealer[slot] = draw();
            if (dealer[slot] == 0)
                table.zero(kTop, slot);
            dealertotal = sum(dealer);
            ops = {
                [this] {
                    if (dealertotal == 21) {
                        dealerRunning = false;
                        say("Dealer Wins!", {[this] {
                                hitOn = standOn = false;
                                clearOn = true;
                            }});
                    }
                },
                [this] {
                    if (dealertotal > 21)
                        say("Dealer busts!", {[this] {
                                dealerRunning = false;
                                hitOn = standOn = false;
                                clearOn = true;
                            }});
                },
                [this] {
                    if (dealertotal >= 17 && dealertotal < 21) {
                        dealerRunning = false;
                        settling = true;
                    }
                },
            };
        } else {
            // The closing tick: out of cards, the dealer stops with what it holds.
            dealerdraws = 0;
            // The fourth tick draws no card; it resets the draw count and stops the timer, leaving
            // any settlement to react.
            dealerRunning = false;
        }
        ops.push_back([this] {
            table.scan(kTop, dealer);
            table.topBox = numberText(dealertotal);
        });
        d.flow().run(std::move(ops));
    }

    void settle(const QString &text, int amount)
    {
        // Run as a flow op so the message takes its turn. settling stays true until the message
        // closes, and react waits meanwhile because the flow is busy.
        d.flow().run({[this, text, amount] {
            say(text, {[this, amount] {
                    cash += amount;
                    clearOn = true;
                    settling = false;
                }});
        }});
    }

    bool made = false;
    bool started = false;
    // Card values by slot; a slot not yet dealt holds 0.
    std::array<int, 5> user{}, dealer{};
    // dealerdraws counts the dealer's timed draws since the last Clear or closing tick.
    int usertotal = 0, dealertotal = 0, hitcount = 0, dealerdraws = 0;
    bool userstood = false;
    bool dealerRunning = false, settling = false, clockRunning = false;
    qint64 gametime = 0;
    // The expected enabled states of cmdStart, cmdHit, cmdStand and cmdClear.
    bool startOn = true, hitOn = false, standOn = false, clearOn = false;
    int cash = 0;
    QString speech, song;
    int theme = 0;
    play::Table table;
};

} // namespace

// Random play on the one-player table, reached and left through the window
// set, against the model above.
class OnePlayerPlayTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // With clock driving off, the timers move only through the fire() calls in the model's
        // steps.
        GameTimer::setClockDriven(false);
        installFontSubstitutes();
    }

    void randomPlayKeepsEveryRule()
    {
        // Plays from each of the four seeds for 3000 steps; an empty result means every run kept
        // to the model.
        const QString failure = play::playSeeds(
            QStringLiteral("tst_oneplayerplay"), {1, 2, 3, 4}, 3000, {kWindow},
            [](Driver &d) { d.addModel(std::make_unique<OnePlayerModel>(d)); });
        if (!failure.isEmpty())
            QFAIL(qPrintable(failure));
    }
};

QTEST_MAIN(OnePlayerPlayTest)
#include "tst_oneplayerplay.moc"
