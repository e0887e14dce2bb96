/*
 * Drives SlotsWindow through Qt Test in both its kinds: where each child control sits, how it is
 * painted, how the two frames and their menus differ, how keys reach it, and how the cash, reels
 * and speech react as its SlotsRules runs. Every test builds a fresh window through make(), which
 * hands it the fixture's ScriptedRandom, RecordedMessages and a beep counter. init() resets all
 * three before each test, so scripted digits and recorded messages never carry over. The game
 * timers are stepped by explicit fire() calls on tmrslots, tmrtime and tmrspeech.
 */
#include "slotswindow.h"

#include "fonts.h"
#include "recordedmessages.h"
#include "scriptedrandom.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

#include <memory>

using Kind = SlotsWindow::Kind;
// Lets Kind serve as a QTest data column, since addColumn<Kind> and QFETCH need a registered
// metatype.
Q_DECLARE_METATYPE(SlotsWindow::Kind)

namespace {

// Integer division by 15 on each value truncates: twipRect(1080, 360, 3015, 495) gives QRect(72,
// 24, 201, 33), and a width of 1335 gives 89.
QRect twipRect(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

// Tries QLabel, then any QAbstractButton, then QLineEdit; any other widget type yields an empty
// string, so its row must expect "".
QString shownText(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    return {};
}

// Reads the Name role that assistive tools get, which can differ from accessibleName(); returns an
// empty string when Qt has no interface for the widget.
QString spokenName(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

} // namespace

class SlotsWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set before any window is made, so the tests, not elapsed time, decide when each game
        // timer fires.
        GameTimer::setClockDriven(false);
        installFontSubstitutes();
    }
    // Runs before every test function and every data row; take() is called only to discard
    // messages left by the previous test.
    void init()
    {
        random = ScriptedRandom();
        messages.take();
        messages.whileOpen = nullptr;
        beeps = 0;
    }

    void controlsStandAtTheirPlaces_data();
    void controlsStandAtTheirPlaces();
    void controlsWearTheirFontsAndColours_data();
    void controlsWearTheirFontsAndColours();
    void framesDifferByKind_data();
    void framesDifferByKind();
    void firstWindowStandsAtItsPlace();
    void enterOnAFreshWindowStarts_data();
    void enterOnAFreshWindowStarts();
    void f1ShowsTheInstructionsOnlyOnTheFirst_data();
    void f1ShowsTheInstructionsOnlyOnTheFirst();
    void screenShowsTheOldMoneyWhileCongratulationsIsOpen();
    void spinUnderWayCompletesWhileTheWindowIsHidden();
    void typedGameTimeIsOverwrittenByTheNextTick();
    void restartThroughItsButtonRefillsThePurseAndNothingElse();
    void screenReaderHearsTheValuesAndThePicture();

private:
    // Each call makes an independent window owned by the caller, so the windows of a loop over
    // kinds are destroyed one by one and never share state apart from these three fixture members.
    std::unique_ptr<SlotsWindow> make(Kind kind)
    {
        return std::make_unique<SlotsWindow>(kind, random, messages, [this] { ++beeps; });
    }

    // Tests queue reel digits with random.digits({a, b, c}) before a spin.
    ScriptedRandom random;
    // take() returns the messages shown so far and empties the record; whileOpen, when set, is
    // called with each message while it is open.
    RecordedMessages messages;
    // Incremented by the callback handed to every window.
    int beeps = 0;
};

void SlotsWindowTest::controlsStandAtTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("shown");

    // enabled and shown default to true; only dollarsign is hidden, and only cmdspin and
    // cmdRestart start disabled on a fresh window.
    auto row = [](const char *name, QRect place, const QString &text, const QString &tooltip,
                  bool enabled = true, bool shown = true) {
        QTest::newRow(name) << QString::fromLatin1(name) << place << text << tooltip << enabled << shown;
    };
    row("title", twipRect(1080, 360, 3015, 495), "LUCKY SLOTS", "Lucky Slots");
    row("slot1", twipRect(360, 1440, 1335, 975), "", "Slot 1");
    row("slot2", twipRect(1920, 1440, 1335, 975), "", "Slot 2");
    row("slot3", twipRect(3480, 1440, 1335, 975), "", "Slot 3");
    row("dollarsign", twipRect(1320, 3240, 375, 495), "$", "", true, false);
    row("cash", twipRect(1680, 3240, 1935, 735), "", "");
    row("lbltime", twipRect(2040, 4440, 1455, 375), "Game Time", "");
    row("txttime", twipRect(2400, 4800, 615, 375), "", "How many seconds you've been playing.");
    row("cmdstart", twipRect(5040, 480, 1215, 495), "Start &Game", "Start the Game");
    row("cmdspin", twipRect(5280, 1320, 855, 495), "&Spin", "Spin (each spin costs a nickel!)", false);
    row("cmdRestart", twipRect(5280, 2040, 855, 495), "Restart", "Restarts", false);
    row("prizelist", twipRect(5280, 3360, 2175, 1215),
        "PRIZES                2 in a row = $10  3 in a row = $100", "");
    row("lblme", twipRect(6600, 600, 1095, 495), "Supervisor: KOV", "");
    row("Image1", twipRect(7800, 480, 1260, 1305), "", "Supervisor KOV");
    row("speech", twipRect(7320, 1800, 2055, 975), "Hey!", "He's talking to you!");
}

// Each row is checked on both kinds, so the two windows must lay out their controls identically.
void SlotsWindowTest::controlsStandAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(QString, tooltip);
    QFETCH(bool, enabled);
    QFETCH(bool, shown);

    for (Kind kind : {Kind::First, Kind::Second}) {
        auto window = make(kind);
        auto *w = window->findChild<QWidget *>(name);
        QVERIFY(w);
        // Controls belong to client(), not the window, so their geometry is in client coordinates.
        QCOMPARE(w->parentWidget(), window->client());
        QCOMPARE(w->geometry(), place);
        QCOMPARE(shownText(w), text);
        QCOMPARE(w->toolTip(), tooltip);
        QCOMPARE(w->isEnabled(), enabled);
        // isHidden rather than isVisible: the window is never shown here, so isVisible would be
        // false for every control.
        QCOMPARE(w->isHidden(), !shown);
    }
}

// Background and text apply to labels; for buttons only background is checked.
void SlotsWindowTest::controlsWearTheirFontsAndColours_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    // A label's background, a button's face. An invalid colour: the label lets
    // the window's red show through.
    QTest::addColumn<QColor>("background");
    // The text colour; an invalid colour: the system's own.
    QTest::addColumn<QColor>("text");
    QTest::addColumn<bool>("border");

    const QString sans = QStringLiteral("MS Sans Serif");
    const QColor yellow(255, 255, 0);
    // Only the title has a text colour of its own without being a bordered reel; it has no fill.
    QTest::newRow("title") << "title" << QStringLiteral("Arial") << 20.25 << true << QColor() << QColor(64, 64, 64)
                           << false;
    // All three reels share one look: yellow fill, black text and a one-pixel plain box.
    for (const char *reel : {"slot1", "slot2", "slot3"})
        QTest::newRow(reel) << reel << QStringLiteral("Times New Roman") << 24.0 << true << yellow
                            << QColor(Qt::black) << true;
    QTest::newRow("dollarsign") << "dollarsign" << sans << 24.0 << false << QColor() << QColor() << false;
    QTest::newRow("cash") << "cash" << sans << 24.0 << false << QColor() << QColor() << false;
    QTest::newRow("lbltime") << "lbltime" << sans << 12.0 << true << QColor() << QColor() << false;
    QTest::newRow("prizelist") << "prizelist" << sans << 13.5 << false << QColor() << QColor() << false;
    QTest::newRow("lblme") << "lblme" << sans << 8.25 << true << QColor() << QColor() << false;
    QTest::newRow("speech") << "speech" << sans << 8.25 << true << QColor() << QColor() << false;
    // Button rows carry no text colour or border, since the button branch below stops checking
    // after the face.
    QTest::newRow("cmdstart") << "cmdstart" << sans << 8.25 << false << QColor(0, 0, 255) << QColor() << false;
    QTest::newRow("cmdspin") << "cmdspin" << sans << 8.25 << false << yellow << QColor() << false;
    QTest::newRow("cmdRestart") << "cmdRestart" << sans << 8.25 << false << QColor(0, 192, 0) << QColor()
                                << false;
}

void SlotsWindowTest::controlsWearTheirFontsAndColours()
{
    QFETCH(QString, name);
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    QFETCH(bool, border);

    for (Kind kind : {Kind::First, Kind::Second}) {
        auto window = make(kind);
        // Shown and exposed so grab() paints the widget as it appears on screen.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Reels showing a digit, so their ink shows.
        for (ControlState *reel : {&window->rules().slot1, &window->rules().slot2, &window->rules().slot3})
            reel->setText(QStringLiteral("8"));
        // The text is set through rules() and must already show in the label when grab() runs, as
        // no event loop turns in between.
        auto *w = window->findChild<QWidget *>(name);
        QVERIFY(w);
        QCOMPARE(w->font().family(), family);
        // Compared exactly, so fractional sizes such as 8.25 and 13.5 must come through unrounded.
        QCOMPARE(w->font().pointSizeF(), points);
        QCOMPARE(w->font().bold(), bold);
        const QImage look = w->grab().toImage();
        // The middle row is where the side edges are probed, away from the corners.
        const int middle = look.height() / 2;

        if (auto *button = qobject_cast<QPushButton *>(w)) {
            // The face is painted flat in its exact colour, inside a two-pixel edge.
            QCOMPARE(button->palette().color(QPalette::Button), background);
            // For cmdspin, 855 / 15 gives a width of 57, so the face is probed at x = 3 and x =
            // 53.
            QCOMPARE(look.pixelColor(3, middle), background);
            QCOMPARE(look.pixelColor(look.width() - 4, middle), background);
            continue;
        }
        // Every control that is not a button must be a word-wrapping QLabel.
        auto *label = qobject_cast<QLabel *>(w);
        QVERIFY(label);
        QVERIFY(label->wordWrap());
        // A label without an expected background must not fill itself.
        QCOMPARE(label->autoFillBackground(), background.isValid());
        if (background.isValid()) {
            QCOMPARE(label->palette().color(QPalette::Window), background);
            // (3, 3) lies inside the one-pixel border of a reel, on its fill.
            QCOMPARE(look.pixelColor(3, 3), background);
        }
        if (text.isValid()) {
            QCOMPARE(label->palette().color(QPalette::WindowText), text);
            // Within the border: the glyphs' own ink.
            bool inked = false;
            // The two-pixel margin keeps the black border line from counting as text ink on the
            // reels; the scan ends at the first matching pixel.
            for (int y = 2; y < look.height() - 2 && !inked; ++y)
                for (int x = 2; x < look.width() - 2 && !inked; ++x)
                    inked = look.pixelColor(x, y) == text;
            QVERIFY2(inked, "no pixel of the text colour");
        }
        // A single-line border, in the text colour, around the reel.
        QCOMPARE(label->frameShape() == QFrame::Box && label->frameShadow() == QFrame::Plain
                     && label->lineWidth() == 1,
                 border);
        // The outermost pixel at the middle of each side must be black.
        if (border) {
            for (const QPoint edge : {QPoint(0, middle), QPoint(look.width() - 1, middle),
                                      QPoint(look.width() / 2, 0), QPoint(look.width() / 2, look.height() - 1)})
                QCOMPARE(look.pixelColor(edge), QColor(Qt::black));
            // The pixel at x = 1, just inside the line, is already the fill, so the line is
            // exactly one pixel wide.
            QCOMPARE(look.pixelColor(1, middle), background);
        }
    }
}

// The kinds differ only in object name, client height (429 or 449), minimize and maximize buttons,
// the return action's name and whether Instructions has F1.
void SlotsWindowTest::framesDifferByKind_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("clientSize");
    QTest::addColumn<bool>("minMax");
    QTest::addColumn<QString>("returnName");
    QTest::addColumn<QKeySequence>("instructionsKey");

    QTest::newRow("frmluckyslots") << Kind::First << "frmluckyslots" << QSize(648, 429) << false
                                   << "mnureturn" << QKeySequence(Qt::Key_F1);
    QTest::newRow("frmluckyslots2") << Kind::Second << "frmluckyslots2" << QSize(648, 449) << true
                                    << "mnureturn2" << QKeySequence();
}

void SlotsWindowTest::framesDifferByKind()
{
    QFETCH(Kind, kind);
    QFETCH(QString, name);
    QFETCH(QSize, clientSize);
    QFETCH(bool, minMax);
    QFETCH(QString, returnName);
    QFETCH(QKeySequence, instructionsKey);

    auto window = make(kind);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QCOMPARE(window->objectName(), name);
    QCOMPARE(window->windowTitle(), QStringLiteral("KOV's Lucky Slots!"));
    // The client area alone, without the frame and menu bar.
    QCOMPARE(window->client()->size(), clientSize);
    QCOMPARE(window->client()->palette().color(QPalette::Window), QColor(255, 0, 0));
    QCOMPARE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint), minMax);
    QCOMPARE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint), minMax);

    auto *mnufile = window->findChild<QMenu *>(QStringLiteral("mnufile"));
    auto *mnuhelp = window->findChild<QMenu *>(QStringLiteral("mnuhelp"));
    QVERIFY(mnufile && mnuhelp);
    // The menu bar holds exactly File and then Help.
    QCOMPARE(window->menuBar()->actions(), (QList<QAction *>{mnufile->menuAction(), mnuhelp->menuAction()}));
    QCOMPARE(mnufile->title(), QStringLiteral("&File"));
    QCOMPARE(mnuhelp->title(), QStringLiteral("&Help"));
    QCOMPARE(mnufile->actions(), (QList<QAction *>{window->mnureturn, window->mnuexit}));
    QCOMPARE(mnuhelp->actions(), QList<QAction *>{window->mnuinstruct});
    // The action's object name differs by kind, though both kinds expose it as the member
    // mnureturn.
    QCOMPARE(window->findChild<QAction *>(returnName), window->mnureturn);
    QCOMPARE(window->findChild<QAction *>(QStringLiteral("mnuexit")), window->mnuexit);
    QCOMPARE(window->findChild<QAction *>(QStringLiteral("mnuinstruct")), window->mnuinstruct);
    QCOMPARE(window->mnureturn->text(), QStringLiteral("Return to 21!"));
    QCOMPARE(window->mnuexit->text(), QStringLiteral("Exit"));
    QCOMPARE(window->mnuinstruct->text(), QStringLiteral("Instructions"));
    QCOMPARE(window->mnuinstruct->shortcut(), instructionsKey);

    // The Help command works on both windows, with or without its key.
    window->mnuinstruct->trigger();
    // Instructions is recorded as a single message, and take() clears it for later checks.
    QCOMPARE(messages.take(), QStringList{SlotsRules::instructions});
}

void SlotsWindowTest::firstWindowStandsAtItsPlace()
{
    auto window = make(Kind::First);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // With integer division the client's top-left corner must land at screen point (173, 163);
    // only the first kind is checked.
    QCOMPARE(window->client()->mapToGlobal(QPoint(0, 0)), QPoint(2595 / 15, 2445 / 15));
}

// Enter is pressed either where focus falls on opening or with focus moved into the game time box.
void SlotsWindowTest::enterOnAFreshWindowStarts_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("as the window opens") << QString();
    QTest::newRow("in the game time box") << QStringLiteral("txttime");
}

void SlotsWindowTest::enterOnAFreshWindowStarts()
{
    QFETCH(QString, focus);

    auto window = make(Kind::Second);
    window->show();
    // The window must be active, or QApplication has no focus widget to send the key to.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    if (!focus.isEmpty())
        window->findChild<QWidget *>(focus)->setFocus();
    QVERIFY(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    SlotsRules &r = window->rules();
    // Enter started the game: the purse shows "1", Start is disabled and Spin enabled.
    QCOMPARE(r.cash.text(), QStringLiteral("1"));
    QVERIFY(!r.cmdstart.enabled());
    QVERIFY(r.cmdspin.enabled());

    // Start is spent: Enter neither starts again nor spins.
    QTest::keyClick(window->findChild<QWidget *>(QStringLiteral("txttime")), Qt::Key_Enter,
                    Qt::KeypadModifier);
    // A spin would have started tmrslots and lowered the cash from 1 to 0.95; neither happened.
    QVERIFY(!r.tmrslots.isActive());
    QCOMPARE(r.cash.text(), QStringLiteral("1"));
}

// The second kind has no F1 shortcut, so the same key records nothing there.
void SlotsWindowTest::f1ShowsTheInstructionsOnlyOnTheFirst_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("frmluckyslots") << Kind::First << QStringList{SlotsRules::instructions};
    QTest::newRow("frmluckyslots2") << Kind::Second << QStringList{};
}

void SlotsWindowTest::f1ShowsTheInstructionsOnlyOnTheFirst()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, shown);

    auto window = make(kind);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F1);
    QCOMPARE(messages.take(), shown);
    // F1 must not start the game as a side effect.
    QVERIFY(window->rules().cmdstart.enabled());
}

void SlotsWindowTest::screenShowsTheOldMoneyWhileCongratulationsIsOpen()
{
    auto window = make(Kind::First);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto text = [&](const char *name) { return window->findChild<QLabel *>(name)->text(); };
    auto *cmdspin = window->findChild<QPushButton *>(QStringLiteral("cmdspin"));

    QStringList seen;
    // Each entry is the message with the reels, cash, speech and Spin state joined by '|' at the
    // moment the message is open.
    messages.whileOpen = [&](const QString &message) {
        seen << QStringList{message, text("slot1"), text("slot2"), text("slot3"), text("cash"),
                            text("speech"), cmdspin->isEnabled() ? "spin" : "no spin"}
                    .join(QLatin1Char('|'));
    };
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("cmdstart")), Qt::LeftButton);
    // Three equal digits win two messages in a row.
    random.digits({8, 8, 8});
    QTest::mouseClick(cmdspin, Qt::LeftButton);
    for (int i = 0; i < 3; ++i)
        window->rules().tmrslots.fire();
    messages.whileOpen = nullptr;

    // Both messages see the screen from before their own win, and Spin stays disabled while either
    // is open.
    const QStringList expected{
        "Congratulations!|8|8|8|1|Hey!|no spin",
        "Congratulations!|8|8|8|11|You can buy me a pizza with that!|no spin",
    };
    QCOMPARE(seen, expected);
    // Once the messages close, the cash, speech and Spin button show the final state.
    QCOMPARE(text("cash"), QStringLiteral("111"));
    QCOMPARE(text("speech"), QStringLiteral("OH! *smiles*"));
    QVERIFY(cmdspin->isEnabled());
}

void SlotsWindowTest::spinUnderWayCompletesWhileTheWindowIsHidden()
{
    auto window = make(Kind::First);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("cmdstart")), Qt::LeftButton);
    // Two equal digits then a different one: a win of two in a row.
    random.digits({4, 4, 1});
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("cmdspin")), Qt::LeftButton);
    window->rules().tmrslots.fire();
    // Hidden after the first of three fires; the remaining two must still finish the spin.
    window->hide();

    window->rules().tmrslots.fire();
    window->rules().tmrslots.fire();
    QCOMPARE(messages.take(), QStringList{QStringLiteral("Congratulations!")});
    // The count reaches 3 although two of the fires happen while the window is hidden.
    QCOMPARE(beeps, 3);
    // 10.95 is the starting dollar, less a nickel for the spin, plus the $10 the prize list gives
    // for two in a row.
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("cash"))->text(), QStringLiteral("10.95"));
    // The third scripted digit reached the last reel after hiding.
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("slot3"))->text(), QStringLiteral("1"));
}

void SlotsWindowTest::typedGameTimeIsOverwrittenByTheNextTick()
{
    auto window = make(Kind::First);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Called on the rules directly, without clicking Start.
    window->rules().startClicked();
    auto *txttime = window->findChild<QLineEdit *>(QStringLiteral("txttime"));
    window->rules().tmrtime.fire();
    // The time is written with a leading space.
    QCOMPARE(txttime->text(), QStringLiteral(" 1"));

    QVERIFY(!txttime->isReadOnly());
    txttime->setFocus();
    // Keys are appended after the existing text: " 1" plus "99" gives " 199".
    QTest::keyClicks(txttime, QStringLiteral("99"));
    QCOMPARE(txttime->text(), QStringLiteral(" 199"));
    window->rules().tmrtime.fire();
    // The next tick writes its own count, not one read back from the box.
    QCOMPARE(txttime->text(), QStringLiteral(" 2"));
}

void SlotsWindowTest::restartThroughItsButtonRefillsThePurseAndNothingElse()
{
    auto window = make(Kind::First);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    SlotsRules &r = window->rules();
    auto *cmdspin = window->findChild<QPushButton *>(QStringLiteral("cmdspin"));
    auto *cmdRestart = window->findChild<QPushButton *>(QStringLiteral("cmdRestart"));
    auto *cash = window->findChild<QLabel *>(QStringLiteral("cash"));
    // Queues the digits, clicks Spin and fires tmrslots three times, enough to settle all three
    // reels.
    const auto spin = [&](int a, int b, int c) {
        random.digits({a, b, c});
        QTest::mouseClick(cmdspin, Qt::LeftButton);
        for (int i = 0; i < 3; ++i)
            r.tmrslots.fire();
    };

    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("cmdstart")), Qt::LeftButton);
    // Twenty losing spins at a nickel each spend the whole dollar, which raises "Outta luck!"
    // once.
    for (int i = 0; i < 20; ++i)
        spin(1, 2, 3);
    QCOMPARE(messages.take(), QStringList{"Outta luck!"});
    QVERIFY(!cmdspin->isEnabled());
    QVERIFY(cmdRestart->isEnabled());
    // Restart must work from an empty purse, refilling it and enabling Spin.
    QTest::mouseClick(cmdRestart, Qt::LeftButton);
    QCOMPARE(cash->text(), QStringLiteral("1"));
    QVERIFY(cmdspin->isEnabled());
    QVERIFY(cmdRestart->isEnabled());

    // After a win the supervisor is silent until the next Spin; Restart
    // refills the purse and leaves him so, and the reels as they stand.
    spin(4, 4, 7);
    QCOMPARE(messages.take(), QStringList{"Congratulations!"});
    QCOMPARE(cash->text(), QStringLiteral("10.95"));
    QVERIFY(!r.tmrspeech.isActive());
    // Restart touches the cash alone: the speech timer stays off, the speech, spinstep and reels
    // keep their values, and no message opens.
    QTest::mouseClick(cmdRestart, Qt::LeftButton);
    QCOMPARE(cash->text(), QStringLiteral("1"));
    QVERIFY(!r.tmrspeech.isActive());
    QCOMPARE(r.speech.text(), QStringLiteral("You can buy me a pizza with that!"));
    QCOMPARE(r.spinstep, 3);
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("slot3"))->text(), QStringLiteral("7"));
    QVERIFY(cmdspin->isEnabled());
    QVERIFY(messages.take().isEmpty());
}

void SlotsWindowTest::screenReaderHearsTheValuesAndThePicture()
{
    // Never shown: the accessible names must be available on a window that is not on screen.
    auto window = make(Kind::First);
    auto widget = [&](const char *name) { return window->findChild<QWidget *>(name); };

    QCOMPARE(spokenName(widget("Image1")), QStringLiteral("Supervisor KOV"));
    QCOMPARE(spokenName(widget("txttime")), QStringLiteral("Game Time"));
    // The spoken name drops the mnemonic '&' of "Start &Game".
    QCOMPARE(spokenName(widget("cmdstart")), QStringLiteral("Start Game"));

    // The rules are driven directly; the three fires settle the reels and the speech timer sets
    // "Good luck!".
    window->rules().startClicked();
    random.digits({2, 6, 9});
    window->rules().spinClicked();
    for (int i = 0; i < 3; ++i)
        window->rules().tmrslots.fire();
    window->rules().tmrspeech.fire();

    // The labels that show a value are read by what they show, described by their tooltip.
    const QList<std::pair<const char *, QString>> values{
        {"slot1", "2"}, {"slot3", "9"}, {"speech", "Good luck!"}};
    for (const auto &[name, value] : values) {
        // No fixed accessible name is set, so the spoken name follows what the label shows.
        QVERIFY2(widget(name)->accessibleName().isEmpty(), name);
        QCOMPARE(spokenName(widget(name)), value);
    }
    // The cash says what it is, and still what it shows, as money.
    QCOMPARE(spokenName(widget("cash")), QStringLiteral("Cash: $0.95"));
    QCOMPARE(QAccessible::queryAccessibleInterface(widget("speech"))->text(QAccessible::Description),
             QStringLiteral("He's talking to you!"));
}

// QTEST_MAIN makes a QApplication, which the widgets need.
QTEST_MAIN(SlotsWindowTest)
#include "tst_slotswindow.moc"
