#pragma once

#include "jukebox.h"
#include "messages.h"
#include "randomsource.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

class CardTableView;
class QEventLoop;
class QWidget;
class WindowSet;

// Random play: a seeded player clicks, picks menu commands, lets game timers
// tick and presses OK on the real windows of the window set, thousands of
// times, and after every step compares what the windows show with a small
// model of the game's rules of its own. A failure names the seed, so the same
// game replays step for step.
namespace play {

class Driver;

// One thing the player (or the clock) can do next.
struct Step
{
    QString name;
    int weight;
    std::function<void()> take;
};

// The model's side of the program's one message box. A handler of a model runs
// its steps in order; a step that says a message holds the rest until OK.
class Flow
{
public:
    using Op = std::function<void()>;

    explicit Flow(Driver &driver) : m_driver(driver) {}

    // Runs a handler's steps until one of them says a message.
    void run(std::vector<Op> ops);
    // From inside a step: shows the text; `after` and the handler's remaining
    // steps run once the player presses OK.
    void say(const QString &text, std::vector<Op> after = {});
    void ok();

    bool open() const { return m_text.has_value(); }
    QString text() const { return m_text.value_or(QString()); }
    // A handler waits behind the open message.
    bool busy() const { return open() || !m_pending.empty(); }

private:
    void drain();

    Driver &m_driver;
    std::optional<QString> m_text;
    std::deque<Op> m_pending;
};

// The model's copy of the program's chance: the same generator with the same
// seed as the game's, so the model knows each card the moment it is drawn, as
// long as it draws in the order the rules do.
class Chance
{
public:
    explicit Chance(quint64 seed) : m_engine(seed) {}
    double next() { return double(m_engine() >> 11) * 0x1.0p-53; }
    int choose(int n) { return int(next() * n); }

private:
    std::mt19937_64 m_engine;
};

// A model of one game (or of the window set): what the player may do, what
// happens by itself, and what the windows must show.
class Model
{
public:
    explicit Model(Driver &driver) : d(driver) {}
    virtual ~Model() = default;

    // The window set has just made a window: its load step.
    virtual void windowMade(const QString &) {}
    // What can be done now; under a message only the ticks of game timers.
    virtual void steps(std::vector<Step> &out, bool underMessage) = 0;
    // What happens by itself between the player's steps (the polling timers).
    virtual void react() {}
    // Compares the windows with the model; reports through the driver.
    virtual void check() = 0;

protected:
    Driver &d;
};

class WindowSetModel;

// A card table as the rules see it: the flags of the pictures of each slot
// (row 0 the top row, row 1 the bottom row) and the two total boxes.
struct Table
{
    bool flags[2][5][12] = {};
    QString topBox;    // dealervalue
    QString bottomBox; // uservalue

    void zero(int row, int slot) { flags[row][slot][0] = true; }
    // Shows each slot's card of 1 to 11; never hides one.
    void scan(int row, const std::array<int, 5> &cards);
    void clear();
    // Compares with the window's table. `idle`: no message is open, so every
    // handler has finished and each box must add up the cards shown beside it.
    void check(Driver &d, const QString &window, const CardTableView &view, bool idle) const;
};

// The session of one seed: the real window set, its message box, chance and
// song players, and the models that watch it.
class Driver : public QObject
{
    Q_OBJECT
public:
    Driver(quint64 seed, int steps, bool trace, const QStringList &focus);
    ~Driver() override;

    WindowSet &windows() { return *m_windows; }
    Flow &flow() { return m_flow; }
    Chance &chance() { return m_chance; }
    WindowSetModel &windowModel() { return *m_windowModel; }
    // The windows the test plays; the player heads for them more often.
    const QStringList &focus() const { return m_focus; }

    void addModel(std::unique_ptr<Model> model);
    // Tells the models that the window set made a window.
    void made(const QString &window);

    // Plays the seed; false on the first broken rule.
    bool play();
    QString report() const;
    quint64 seed() const { return m_seed; }
    int stepsTaken() const { return m_taken; }

    // Records the first broken rule; the session then winds down.
    void fail(const QString &why);
    bool failed() const { return !m_failure.isEmpty(); }

    // Checks for the models. `where` names the window or control.
    void expect(bool ok, const QString &where, const QString &what);
    void expectEqual(const QString &where, const QString &shown, const QString &model);
    void expectEqual(const QString &where, bool shown, bool model, const char *what);
    // A clock box never counts backwards.
    void clockShows(const QString &window, const QString &text);

    // A click on an enabled button of a visible, enabled window, as a player makes it.
    static bool clickable(QWidget *window, const QString &button);
    static void click(QWidget *window, const QString &button);
    static bool usable(QWidget *window);

    // What the song players were told, and the beeps of the reels.
    QStringList jukeboxCalls;
    QStringList expectedJukeboxCalls;
    int beeps = 0;

    // Called by the message box when the game opens a message.
    void messageShown(const QString &text);

private:
    class Messages;
    class Random;
    class Songs;

    void settle();
    void checkAll();
    void takeOne(bool underMessage);
    void stepUnderMessage(QEventLoop &loop);
    const Step *pick(const std::vector<Step> &steps);
    void log(const QString &step);

    quint64 m_seed;
    int m_budget;
    int m_taken = 0;
    bool m_trace;
    QStringList m_focus;
    std::mt19937_64 m_choices;
    Chance m_chance;
    Flow m_flow{*this};
    QStringList m_steps;
    QString m_failure;
    int m_openMessages = 0;
    QHash<QString, int> m_clocks;

    std::unique_ptr<Random> m_random;
    std::unique_ptr<Messages> m_messages;
    std::unique_ptr<Songs> m_songs;
    std::unique_ptr<WindowSet> m_windows;
    std::vector<std::unique_ptr<Model>> m_models;
    WindowSetModel *m_windowModel = nullptr;
};

// The eight windows and the commands between them: which window is made,
// shown and enabled, the splash's hand-over and the guards.
class WindowSetModel final : public Model
{
public:
    explicit WindowSetModel(Driver &driver);

    void steps(std::vector<Step> &out, bool underMessage) override;
    void react() override;
    void check() override;

    bool made(const QString &window) const { return m_windows.value(window).made; }
    bool shown(const QString &window) const { return m_windows.value(window).visible; }

private:
    struct Window
    {
        bool made = false;
        bool visible = false;
        bool enabled = true;
    };

    void make(const QString &name);
    void show(const QString &name);
    void hide(const QString &name);
    void enable(const QString &name, bool on);
    // A menu command or button of a window that leads to `target`.
    void offer(std::vector<Step> &out, const QString &window, const QString &command,
               const QString &target, std::function<void()> model);

    QHash<QString, Window> m_windows;
    bool m_slotsGuard = false;
    bool m_twoPlayerGuard = false;
    QString m_helpOrigin;
    qint64 m_splashticks = 0;
};

// Runs the seeds a test asks for, or those of the environment:
//   KOV_PLAY_SEED=n       replays that seed alone
//   KOV_PLAY_SEEDS=n      plays n fresh seeds (a soak)
//   KOV_PLAY_SECONDS=s    stops starting new seeds after s seconds
//   KOV_PLAY_STEPS=n      steps per seed
//   KOV_PLAY_TRACE=1      prints every step as it is taken
// Returns an empty string when every seed held, else the report of the first
// that failed.
QString playSeeds(const QString &test, const QList<quint64> &fixedSeeds, int fixedSteps,
                  const QStringList &focus, const std::function<void(Driver &)> &addModels);

// Text of a whole number as the game's number boxes write it: " 17".
QString numberText(qint64 value);

} // namespace play
