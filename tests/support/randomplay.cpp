#include "randomplay.h"

#include "aboutwindow.h"
#include "cardtableview.h"
#include "cardvalueswindow.h"
#include "infowindow.h"
#include "oneplayerwindow.h"
#include "slotswindow.h"
#include "splashwindow.h"
#include "timers.h"
#include "twoplayerwindow.h"
#include "windowset.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace play {

QString numberText(qint64 value)
{
    // Non-negative numbers get a leading space where a minus sign would stand: 10 gives " 10", -4
    // gives "-4", matching the text the sum boxes are compared with.
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}

// ---- Flow ----------------------------------------------------------------------------------

void Flow::run(std::vector<Op> ops)
{
    // A new batch while a message is awaited means the game let a handler start under that
    // message.
    if (busy()) {
        m_driver.fail(QStringLiteral("model: a handler began while \"%1\" was open").arg(text()));
        return;
    }
    for (auto &op : ops)
        m_pending.push_back(std::move(op));
    // Queued operations run in order until one calls say(); the rest wait for ok().
    drain();
}

void Flow::say(const QString &text, std::vector<Op> after)
{
    m_text = text;
    // Walking backwards while pushing to the front keeps the after-steps in their own order and
    // ahead of older work: pending [C] with say("x", {A, B}) becomes [A, B, C].
    for (auto it = after.rbegin(); it != after.rend(); ++it)
        m_pending.push_front(std::move(*it));
}

void Flow::ok()
{
    m_text.reset();
    // Clearing the awaited text lets drain() resume with the operations queued behind the message.
    drain();
}

void Flow::drain()
{
    // Stops as soon as an operation sets a message text, so later steps of the rules wait for OK.
    while (!m_text && !m_pending.empty()) {
        Op op = std::move(m_pending.front());
        m_pending.pop_front();
        op();
    }
}

// ---- The driver's stand-ins for the program's outside things ---------------------------------

// The game's chance: the same generator and seed as the model's copy. A draw
// while a message is open means a handler ran under a message, which no
// handler of the game may do.
class Driver::Random final : public RandomSource
{
public:
    Random(Driver &driver, quint64 seed) : m_driver(driver), m_engine(seed) {}
    double next() override
    {
        // Any draw under an open message is reported, but a number is still returned so the game
        // carries on to the end of the step.
        if (m_driver.m_openMessages > 0)
            m_driver.fail(QStringLiteral("a card, digit or remark was drawn while a message was open: "
                                         "a handler ran under its own message"));
        // The top 53 bits of the 64-bit draw, scaled by 2^-53, give an evenly spread double in [0,
        // 1).
        return double(m_engine() >> 11) * 0x1.0p-53;
    }
    // Left empty so that play stays fixed by the seed given to the constructor.
    void seedFromClock() override {}

private:
    Driver &m_driver;
    std::mt19937_64 m_engine;
};

// The message box: modal, so while it is open the player can only press OK,
// and, like the real box, it runs an event loop, so timers tick under it.
class Driver::Messages final : public MessageService
{
public:
    explicit Messages(Driver &driver) : m_driver(driver) {}

protected:
    // Every box the game opens is handed to the driver, which checks it against the rules and
    // keeps it open in a nested event loop until the player presses OK.
    void present(const QString &text) override { m_driver.messageShown(text); }

private:
    Driver &m_driver;
};

class Driver::Songs final : public Jukebox
{
public:
    explicit Songs(Driver &driver) : m_driver(driver) {}
    // Calls are only recorded; checkAll() compares the whole list with the one the models expect.
    void play(const QString &player) override { m_driver.jukeboxCalls << QStringLiteral("play ") + player; }
    void stop(const QString &player) override { m_driver.jukeboxCalls << QStringLiteral("stop ") + player; }

private:
    Driver &m_driver;
};

// ---- Driver ---------------------------------------------------------------------------------

Driver::Driver(quint64 seed, int steps, bool trace, const QStringList &focus)
    : m_seed(seed), m_budget(steps), m_trace(trace), m_focus(focus),
      m_choices(seed * 0x9E3779B97F4A7C15ULL + 1), m_chance(seed),
      m_random(std::make_unique<Random>(*this, seed)),
      m_messages(std::make_unique<Messages>(*this)), m_songs(std::make_unique<Songs>(*this))
{
    m_windows = std::make_unique<WindowSet>(*m_random, *m_messages, *m_songs, [this] { ++beeps; });
    auto windowModel = std::make_unique<WindowSetModel>(*this);
    // A raw pointer is kept for the driver's own use while ownership goes to m_models with the
    // other models.
    m_windowModel = windowModel.get();
    m_models.push_back(std::move(windowModel));
}

Driver::~Driver()
{
    // The windows go before the stand-ins they were built on.
    m_windows.reset();
}

void Driver::addModel(std::unique_ptr<Model> model) { m_models.push_back(std::move(model)); }

void Driver::made(const QString &window)
{
    // Every model hears of each window the first time it is made, so it can attach its own rules
    // to it.
    for (auto &m : m_models)
        m->windowMade(window);
}

bool Driver::play()
{
    m_windows->startUp();
    // Timers queued by start-up run, and the models react, before the first check and the first
    // step.
    settle();
    checkAll();
    // Play stops at the step budget or at the first broken rule, whichever comes first.
    while (m_taken < m_budget && !failed())
        takeOne(false);
    return !failed();
}

void Driver::log(const QString &step)
{
    // Each entry carries the step count at the time it was logged, which is what the report's list
    // and file show.
    m_steps << QStringLiteral("%1 %2").arg(m_taken).arg(step);
    if (m_trace)
        qInfo().noquote() << m_steps.constLast();
}

const Step *Driver::pick(const std::vector<Step> &steps)
{
    int total = 0;
    for (const Step &s : steps)
        total += s.weight;
    if (total <= 0)
        return nullptr;
    // Weighted choice: with weights 1, 6 and 5 the total is 12; a draw of 8 passes the first (8 -
    // 1 = 7), passes the second (7 - 6 = 1) and lands in the third. A total of zero gives no step.
    int r = int(m_choices() % quint64(total));
    for (const Step &s : steps) {
        if (r < s.weight)
            return &s;
        r -= s.weight;
    }
    return nullptr;
}

void Driver::takeOne(bool underMessage)
{
    std::vector<Step> options;
    // Every model adds the steps its rules allow at this moment; the choice is made over all of
    // them at once.
    for (auto &m : m_models)
        m->steps(options, underMessage);
    const Step *step = pick(options);
    if (!step) {
        fail(QStringLiteral("the player has nothing to do"));
        return;
    }
    ++m_taken;
    log(step->name);
    step->take();
    settle();
    // A message the game shows is settled inside messageShown, whose OK clears the flow, so a text
    // still open here is one the rules called for that never appeared.
    if (!failed() && m_flow.open())
        fail(QStringLiteral("the rules call for the message \"%1\"; the game shows none").arg(m_flow.text()));
    checkAll();
}

void Driver::settle()
{
    // Queued ticks of the polling timers (settlement, dealer-done mirror,
    // guards) run between the player's steps, as in the real event loop.
    for (int round = 0; round < 5 && !failed(); ++round) {
        // Models update their own state before queued events run, so a timer tick that acts on
        // what the model just expected is seen by both sides in the same round.
        for (auto &m : m_models)
            m->react();
        QCoreApplication::processEvents();
    }
}

void Driver::checkAll()
{
    // Checking stops at the first failure, so the report holds the rule that broke first rather
    // than its knock-on effects.
    for (auto &m : m_models) {
        if (failed())
            return;
        m->check();
    }
    if (jukeboxCalls != expectedJukeboxCalls) {
        // Full lists are compared, but only the last eight entries of each go into the message to
        // keep it readable.
        fail(QStringLiteral("the song players were told [%1]; the rules say [%2]")
                 .arg(jukeboxCalls.mid(qMax(0, jukeboxCalls.size() - 8)).join(QStringLiteral(", ")),
                      expectedJukeboxCalls.mid(qMax(0, expectedJukeboxCalls.size() - 8))
                          .join(QStringLiteral(", "))));
    }
}

void Driver::messageShown(const QString &text)
{
    if (failed())
        return;
    if (m_openMessages > 0) {
        fail(QStringLiteral("two messages at once: \"%1\" opened over another").arg(text));
        return;
    }
    log(QStringLiteral("  message \"%1\"").arg(text));
    if (!m_flow.open()) {
        fail(QStringLiteral("the game shows the message \"%1\"; the rules call for none").arg(text));
        return;
    }
    if (m_flow.text() != text) {
        fail(QStringLiteral("the game shows the message \"%1\"; the rules call for \"%2\"")
                 .arg(text, m_flow.text()));
        return;
    }
    // The count makes Random::next report any draw made while this box is open.
    ++m_openMessages;
    checkAll();
    QEventLoop loop;
    // The first step under the message is queued rather than taken now, so it runs inside the
    // nested loop below, as clicks under a real modal box do.
    QMetaObject::invokeMethod(this, [this, &loop] { stepUnderMessage(loop); }, Qt::QueuedConnection);
    loop.exec();
    --m_openMessages;
}

void Driver::stepUnderMessage(QEventLoop &loop)
{
    if (failed()) {
        loop.quit();
        return;
    }
    std::vector<Step> options;
    // Once the budget is spent, models offer nothing further and OK is the only choice, so every
    // open box still closes.
    if (m_taken < m_budget) {
        for (auto &m : m_models)
            m->steps(options, true);
    }
    bool pressOk = false;
    // OK always carries weight 5, so pick() never comes back empty here; pressOk is set by the
    // step and read right after take().
    options.push_back({QStringLiteral("OK"), 5, [&pressOk] { pressOk = true; }});
    const Step *step = pick(options);
    // Steps under a message count like any others, so the count can go past the budget while boxes
    // close.
    ++m_taken;
    log(step->name);
    step->take();
    if (pressOk) {
        m_flow.ok();
        loop.quit();
        return;
    }
    settle();
    checkAll();
    // Requeueing keeps the nested loop running one step at a time until OK is pressed or a rule
    // breaks.
    QMetaObject::invokeMethod(this, [this, &loop] { stepUnderMessage(loop); }, Qt::QueuedConnection);
}

void Driver::fail(const QString &why)
{
    // Only the first failure is kept; later calls are ignored so knock-on failures do not hide the
    // cause.
    if (m_failure.isEmpty())
        m_failure = why;
}

QString Driver::report() const
{
    QString out;
    out += QStringLiteral("random play broke a rule at seed %1, step %2:\n  %3\n")
               .arg(m_seed)
               .arg(m_taken)
               .arg(m_failure);
    // The replay line pins the seed and budget through the environment variables playSeeds reads,
    // and runs the same test binary offscreen.
    out += QStringLiteral("replay: KOV_PLAY_SEED=%1 KOV_PLAY_STEPS=%2 QT_QPA_PLATFORM=offscreen %3\n")
               .arg(m_seed)
               .arg(m_budget)
               .arg(QCoreApplication::applicationFilePath());
    // The full step list is written beside the current directory under the test's name and seed;
    // if the file cannot be opened the report just omits its path.
    const QString file = QStringLiteral("%1-seed%2.steps")
                             .arg(QCoreApplication::applicationName())
                             .arg(m_seed);
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        f.write(m_steps.join(QLatin1Char('\n')).toUtf8() + '\n');
        out += QStringLiteral("every step: %1\n").arg(QFileInfo(f).absoluteFilePath());
    }
    // At most the last 60 logged steps go into the report itself.
    const int from = qMax(0, int(m_steps.size()) - 60);
    out += QStringLiteral("the last steps:\n");
    for (int i = from; i < m_steps.size(); ++i)
        out += QStringLiteral("  ") + m_steps.at(i) + QLatin1Char('\n');
    return out;
}

void Driver::expect(bool ok, const QString &where, const QString &what)
{
    if (!ok)
        fail(where + QStringLiteral(": ") + what);
}

void Driver::expectEqual(const QString &where, const QString &shown, const QString &model)
{
    if (shown != model)
        fail(QStringLiteral("%1 shows \"%2\"; the rules give \"%3\"").arg(where, shown, model));
}

void Driver::expectEqual(const QString &where, bool shown, bool model, const char *what)
{
    if (shown != model) {
        // The word "not" lands before the flag name on each side as needed, e.g. "frmtw is not
        // shown; the rules say shown".
        fail(QStringLiteral("%1 is %2%3; the rules say %4%3")
                 .arg(where, shown ? QString() : QStringLiteral("not "), QLatin1String(what),
                      model ? QString() : QStringLiteral("not ")));
    }
}

void Driver::clockShows(const QString &window, const QString &text)
{
    // A blank clock is not a reading and leaves the last one standing.
    if (text.trimmed().isEmpty())
        return;
    const int count = text.trimmed().toInt();
    const int before = m_clocks.value(window, 0);
    // Readings per window may only rise; a window's first reading is compared with 0.
    if (count < before)
        fail(QStringLiteral("the clock of %1 went back from %2 to %3").arg(window).arg(before).arg(count));
    m_clocks[window] = count;
}

bool Driver::usable(QWidget *window) { return window && window->isVisible() && window->isEnabled(); }

bool Driver::clickable(QWidget *window, const QString &button)
{
    if (!usable(window))
        return false;
    auto *b = window->findChild<QPushButton *>(button);
    // Besides the window, the named button itself must be visible and enabled to be offered.
    return b && b->isVisible() && b->isEnabled();
}

void Driver::click(QWidget *window, const QString &button)
{
    // The button must exist; callers check with clickable() or findChild first.
    QTest::mouseClick(window->findChild<QPushButton *>(button), Qt::LeftButton);
}

// ---- The window set -------------------------------------------------------------------------

namespace {

const QString kSplash = QStringLiteral("frmsplash");
const QString kTw = QStringLiteral("frmtw");
const QString kTw2 = QStringLiteral("frmtw2players");
const QString kSlots = QStringLiteral("frmluckyslots");
const QString kSlots2 = QStringLiteral("frmluckyslots2");
const QString kInfo = QStringLiteral("frminfo");
const QString kCv = QStringLiteral("frmcv");
const QString kAbout = QStringLiteral("frm2");
const QStringList kAllWindows = {kSplash, kTw, kTw2, kSlots, kSlots2, kInfo, kCv, kAbout};

QWidget *windowNamed(WindowSet &set, const QString &name)
{
    // A window not yet made gives null, so callers treat it as unusable rather than reaching it
    // through the set's accessor.
    if (!set.exists(name))
        return nullptr;
    if (name == kSplash)
        return set.frmsplash();
    if (name == kTw)
        return set.frmtw();
    if (name == kTw2)
        return set.frmtw2players();
    if (name == kSlots)
        return set.frmluckyslots();
    if (name == kSlots2)
        return set.frmluckyslots2();
    if (name == kInfo)
        return set.frminfo();
    if (name == kCv)
        return set.frmcv();
    if (name == kAbout)
        return set.frm2();
    return nullptr;
}

} // namespace

WindowSetModel::WindowSetModel(Driver &driver) : Model(driver)
{
    // Only the splash starts made, visible and enabled; every other window starts with all flags
    // off until a step makes it.
    m_windows[kSplash] = {true, true, true};
}

void WindowSetModel::make(const QString &name)
{
    Window &w = m_windows[name];
    // Making happens once per window; show, hide and enable all go through here so any first touch
    // counts as making it.
    if (w.made)
        return;
    w.made = true;
    // The one-player table's load silences its four song players, which start on their own.
    if (name == kTw) {
        // The four stop calls are expected exactly once, when the one-player table is first made,
        // matching the jukebox list checkAll compares.
        for (const char *player : {"song1", "songhmmt", "songls", "songro"})
            d.expectedJukeboxCalls << QStringLiteral("stop ") + QLatin1String(player);
    }
    d.made(name);
}

void WindowSetModel::show(const QString &name)
{
    make(name);
    m_windows[name].visible = true;
}

void WindowSetModel::hide(const QString &name)
{
    make(name);
    m_windows[name].visible = false;
}

void WindowSetModel::enable(const QString &name, bool on)
{
    make(name);
    m_windows[name].enabled = on;
}

void WindowSetModel::offer(std::vector<Step> &out, const QString &window, const QString &command,
                           const QString &target, std::function<void()> model)
{
    QWidget *w = windowNamed(d.windows(), window);
    if (!Driver::usable(w))
        return;
    // Steps leading to a focused window get six times the usual weight, so a test can steer play
    // toward the window it is about.
    const int weight = d.focus().contains(target) ? 6 : 1;
    const QString name = QStringLiteral("%1: %2").arg(window, command);
    if (command == QLatin1String("close box")) {
        // The model's expectations are updated before the real command runs, so any message the
        // command shows already finds the flow waiting for it.
        out.push_back({name, weight, [w, model] { model(); w->close(); }});
    } else if (auto *action = w->findChild<QAction *>(command)) {
        out.push_back({name, weight, [action, model] { model(); action->trigger(); }});
    } else if (w->findChild<QPushButton *>(command)) {
        out.push_back({name, weight, [w, command, model] { model(); Driver::click(w, command); }});
    } else {
        // Every command a model names must exist on its window; a missing one is reported as a
        // broken rule rather than skipped.
        d.fail(QStringLiteral("%1 has no command %2").arg(window, command));
    }
}

void WindowSetModel::steps(std::vector<Step> &out, bool underMessage)
{
    // The splash timer runs for the life of the program; its second tick shows
    // the one-player table wherever the player is.
    out.push_back({QStringLiteral("tick tmrsplash"), 1, [this] {
                       // Only the second tick switches windows; later ticks fire the timer with no
                       // further change in the model.
                       if (++m_splashticks == 2) {
                           hide(kSplash);
                           show(kTw);
                       }
                       d.windows().frmsplash()->tmrsplash.fire();
                   }});
    // The splash tick is the only step offered under a message, since timers keep ticking under
    // the modal box.
    if (underMessage)
        return;

    QWidget *splash = windowNamed(d.windows(), kSplash);
    if (Driver::usable(splash)) {
        // Clicking the splash weighs 8, well above ordinary commands, so play usually leaves it
        // early.
        out.push_back({QStringLiteral("click the splash"), 8, [this, splash] {
                           hide(kSplash);
                           show(kTw);
                           QTest::mouseClick(splash->findChild<QWidget *>(QStringLiteral("lblsplash")),
                                             Qt::LeftButton);
                       }});
    }

    // The four help exits differ in which help windows close and whether the two-player guard is
    // dropped, so each gets its own lambda.
    auto infoOnePlayer = [this] {
        hide(kInfo);
        enable(kTw2, true);
        hide(kTw2);
        enable(kTw, true);
        show(kTw);
        m_twoPlayerGuard = false;
    };
    auto infoTwoPlayer = [this] {
        hide(kInfo);
        enable(kTw, true);
        hide(kTw);
        enable(kTw2, true);
        show(kTw2);
    };
    auto cvOnePlayer = [this] {
        hide(kInfo);
        hide(kCv);
        enable(kTw2, true);
        hide(kTw2);
        enable(kTw, true);
        show(kTw);
        m_twoPlayerGuard = false;
    };
    auto cvTwoPlayer = [this] {
        hide(kInfo);
        hide(kCv);
        enable(kTw, true);
        hide(kTw);
        enable(kTw2, true);
        show(kTw2);
    };

    offer(out, kTw, QStringLiteral("mnuslots"), kSlots, [this] {
        hide(kTw);
        show(kSlots);
        m_slotsGuard = true;
    });
    offer(out, kTw, QStringLiteral("mnu2playrs"), kTw2, [this] {
        show(kTw2);
        enable(kTw2, true);
        hide(kTw);
        enable(kTw, false);
        m_twoPlayerGuard = true;
    });
    offer(out, kTw, QStringLiteral("mnuinfo"), kInfo, [this] {
        m_helpOrigin = kTw;
        enable(kTw, false);
        show(kInfo);
    });
    offer(out, kTw, QStringLiteral("mnuabout"), kAbout, [this] { show(kAbout); });

    offer(out, kTw2, QStringLiteral("mnuls2"), kSlots2, [this] {
        show(kSlots2);
        hide(kTw2);
    });
    offer(out, kTw2, QStringLiteral("mnu1plyer"), kTw, [this] {
        hide(kTw2);
        enable(kTw2, false);
        show(kTw);
        enable(kTw, true);
        m_twoPlayerGuard = false;
    });
    offer(out, kTw2, QStringLiteral("mnuinfo2"), kInfo, [this] {
        m_helpOrigin = kTw2;
        enable(kTw2, false);
        show(kInfo);
    });
    offer(out, kTw2, QStringLiteral("mnuabout2"), kAbout, [this] { show(kAbout); });

    offer(out, kSlots, QStringLiteral("mnureturn"), kTw, [this] {
        hide(kSlots);
        show(kTw);
        m_slotsGuard = false;
    });
    offer(out, kSlots2, QStringLiteral("mnureturn2"), kTw2, [this] {
        hide(kSlots2);
        show(kTw2);
    });

    offer(out, kInfo, QStringLiteral("mnu1p"), kTw, infoOnePlayer);
    offer(out, kInfo, QStringLiteral("mnu2p"), kTw2, infoTwoPlayer);
    offer(out, kInfo, QStringLiteral("mnucv"), kCv, [this] {
        show(kCv);
        hide(kInfo);
    });
    // A help window's close box leads back to the game that opened the help.
    offer(out, kInfo, QStringLiteral("close box"), m_helpOrigin == kTw2 ? kTw2 : kTw,
          m_helpOrigin == kTw2 ? std::function<void()>(infoTwoPlayer) : infoOnePlayer);

    offer(out, kCv, QStringLiteral("mnu1p"), kTw, cvOnePlayer);
    offer(out, kCv, QStringLiteral("mnu2p"), kTw2, cvTwoPlayer);
    offer(out, kCv, QStringLiteral("mnuinfo"), kInfo, [this] {
        show(kInfo);
        hide(kCv);
    });
    offer(out, kCv, QStringLiteral("close box"), m_helpOrigin == kTw2 ? kTw2 : kTw,
          m_helpOrigin == kTw2 ? std::function<void()>(cvTwoPlayer) : cvOnePlayer);

    // The about box's OK button and its close box have the same effect in the model.
    offer(out, kAbout, QStringLiteral("cmdok"), kTw, [this] { hide(kAbout); });
    offer(out, kAbout, QStringLiteral("close box"), kTw, [this] { hide(kAbout); });
}

void WindowSetModel::react()
{
    // A running guard keeps the one-player table out of sight.
    if ((m_slotsGuard || m_twoPlayerGuard) && m_windows.value(kTw).visible)
        m_windows[kTw].visible = false;
}

void WindowSetModel::check()
{
    for (const QString &name : kAllWindows) {
        const Window model = m_windows.value(name);
        const bool exists = d.windows().exists(name);
        // A window made without the model expecting it, or expected but never made, fails here.
        d.expectEqual(name, exists, model.made, "made");
        // Visibility and enabling are only compared for windows both sides agree exist, since
        // windowNamed gives null otherwise.
        if (!exists || !model.made)
            continue;
        QWidget *w = windowNamed(d.windows(), name);
        d.expectEqual(name, w->isVisible(), model.visible, "shown");
        d.expectEqual(name, w->isEnabled(), model.enabled, "enabled");
    }
}

// ---- Seeds ----------------------------------------------------------------------------------

QString playSeeds(const QString &test, const QList<quint64> &fixedSeeds, int fixedSteps,
                  const QStringList &focus, const std::function<void(Driver &)> &addModels)
{
    const QByteArray seedVar = qgetenv("KOV_PLAY_SEED");
    const int soakSeeds = qEnvironmentVariableIntValue("KOV_PLAY_SEEDS");
    const int seconds = qEnvironmentVariableIntValue("KOV_PLAY_SECONDS");
    const int stepsVar = qEnvironmentVariableIntValue("KOV_PLAY_STEPS");
    const bool trace = qEnvironmentVariableIntValue("KOV_PLAY_TRACE") != 0;
    // KOV_PLAY_STEPS, when positive, replaces each seed's step budget.
    const int steps = stepsVar > 0 ? stepsVar : fixedSteps;

    QList<quint64> seeds;
    bool fresh = false;
    // A single replay seed wins over soak settings, which win over the fixed list.
    if (!seedVar.isEmpty())
        seeds = {seedVar.toULongLong()};
    else if (soakSeeds > 0 || seconds > 0)
        fresh = true;
    else
        seeds = fixedSeeds;

    std::random_device device;
    QElapsedTimer clock;
    clock.start();
    int played = 0;
    qint64 stepsPlayed = 0;
    for (int i = 0;; ++i) {
        if (fresh) {
            // In soak mode the loop stops at the seed count or the time limit, whichever is set
            // and reached first; with neither it would never start fresh.
            if (soakSeeds > 0 && i >= soakSeeds)
                break;
            if (seconds > 0 && clock.elapsed() >= qint64(seconds) * 1000)
                break;
        } else if (i >= seeds.size()) {
            break;
        }
        // Fresh seeds come from the system's random device, so each soak run differs; report()
        // prints the seed needed to repeat it.
        const quint64 seed = fresh ? quint64(device()) : seeds.at(i);
        if (trace)
            qInfo("%s: seed %llu", qPrintable(test), static_cast<unsigned long long>(seed));
        Driver driver(seed, steps, trace, focus);
        addModels(driver);
        // The first seed that breaks a rule ends the run and its report is returned; an empty
        // string means every seed held.
        if (!driver.play())
            return driver.report();
        ++played;
        stepsPlayed += driver.stepsTaken();
    }
    qInfo("%s: %d seeds, %lld steps, every rule held (%.1f s)", qPrintable(test), played,
          static_cast<long long>(stepsPlayed), clock.elapsed() / 1000.0);
    return {};
}

// ---- Card table -----------------------------------------------------------------------------

void Table::scan(int row, const std::array<int, 5> &cards)
{
    // Only values 1 to 11 are marked; anything else in a slot leaves its flags as they were.
    for (int slot = 0; slot < 5; ++slot)
        if (cards[slot] >= 1 && cards[slot] <= 11)
            flags[row][slot][cards[slot]] = true;
}

void Table::clear()
{
    for (auto &row : flags)
        for (auto &slot : row)
            for (bool &f : slot)
                f = false;
    // The expected box texts are reset along with every picture flag.
    topBox.clear();
    bottomBox.clear();
}

void Table::check(Driver &d, const QString &window, const CardTableView &view, bool idle) const
{
    static const char *rowNames[] = {"top", "bottom"};
    for (int row = 0; row < 2; ++row) {
        int shownSum = 0;
        int cardsShown = 0;
        bool gap = false;
        for (int slot = 0; slot < 5; ++slot) {
            int inSlot = 0;
            for (int v = 0; v < 12; ++v) {
                const QLabel *p = view.picture(CardTable::Row(row), slot, v);
                // Visibility is taken relative to the window, so a card counts as shown even while
                // its window is hidden.
                const bool shown = p->isVisibleTo(p->window());
                if (shown != flags[row][slot][v]) {
                    d.fail(QStringLiteral("%1: %2 is %3shown; the rules say %4shown")
                               .arg(window, p->objectName(), shown ? QString() : QStringLiteral("not "),
                                    flags[row][slot][v] ? QString() : QStringLiteral("not ")));
                    // One mismatched picture ends the whole check so the report names only that
                    // first picture.
                    return;
                }
                if (shown) {
                    ++inSlot;
                    // The picture's index is its card value, so the sum adds the value of each
                    // shown picture: cards 3 and 7 give 10, compared as " 10".
                    shownSum += v;
                }
            }
            // Two pictures in one slot are reported but the scan goes on, counting the slot as
            // empty.
            if (inSlot > 1)
                d.fail(QStringLiteral("%1: slot %2 of the %3 row shows two cards")
                           .arg(window).arg(QChar('a' + slot)).arg(QLatin1String(rowNames[row])));
            if (inSlot == 1) {
                // A zero is on show the moment it is drawn, the other cards only
                // at the end of the handler: gaps are seen only under its message.
                if (gap && idle)
                    d.fail(QStringLiteral("%1: the %2 row shows a card after an empty slot")
                               .arg(window, QLatin1String(rowNames[row])));
                ++cardsShown;
            } else {
                gap = true;
            }
        }
        const QLineEdit *box = row == 0 ? view.dealervalue() : view.uservalue();
        const QString &model = row == 0 ? topBox : bottomBox;
        // The box text is always compared with the model's expected text, idle or not.
        d.expectEqual(window + QLatin1Char(' ') + box->objectName(), box->text(), model);
        // Between handlers a box adds up exactly the cards on show beside it.
        if (idle && !(cardsShown == 0 && box->text().isEmpty()))
            d.expectEqual(window + QLatin1Char(' ') + box->objectName() + QStringLiteral(" (the sum of the cards shown)"),
                          box->text(), numberText(shownSum));
    }
}

} // namespace play
