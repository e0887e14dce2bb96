/*
 * Checks the one-player window through its real widgets. Each test builds a Window holding the
 * same scripted random source, recorded messages and recording jukebox as the rules tests, finds
 * child widgets and actions by object name, then clicks, triggers menu actions or grabs pixels.
 * Layout, captions, tooltips and picture names are compared with fixed values. Hand tests queue
 * cards, click Start, Hit, Stand and Clear, and read the labels and total boxes before and after
 * each message. Theme tests switch looks through the menu actions and compare palettes, visibility
 * and grabbed images.
 */
#include "cardtableview.h"
#include "fonts.h"
#include "oneplayerwindow.h"
#include "pictures.h"
#include "recordedmessages.h"
#include "recordingjukebox.h"
#include "scriptedrandom.h"
#include "timers.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

// The one-player window through its real widgets and clicks.
class OnePlayerWindowTest : public QObject
{
    Q_OBJECT

    struct Window
    {
        ScriptedRandom random;
        RecordedMessages messages;
        RecordingJukebox jukebox;
        OnePlayerWindow window{random, messages, jukebox};

        // Only the dealer's timer comes due under an open message here. The game clock is left
        // out.
        Window() { messages.ticksWhileOpen = {&window.rules().dealer}; }

        template<typename T = QWidget>
        T *find(const QString &name)
        {
            // findChild searches all descendants, so a name matches wherever the widget sits. A
            // missing one is logged and returned as null, which shows() treats as not shown.
            T *w = window.findChild<T *>(name);
            if (!w)
                qWarning("no control named %s", qPrintable(name));
            return w;
        }
        void click(const QString &name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
        bool shows(const QString &name)
        {
            QWidget *w = find(name);
            // isVisibleTo asks whether the widget would show once the window does, so it answers
            // without showing the window.
            return w && w->isVisibleTo(&window);
        }
    };

private slots:
    void initTestCase()
    {
        // Set once, before any window is built, so the timers are stepped by the tests rather than
        // by the clock.
        GameTimer::setClockDriven(false);
        installFontSubstitutes();
    }

    void theFrameAndItsControlsStandWhereTheTableSays()
    {
        Window w;
        QCOMPARE(w.window.objectName(), QStringLiteral("frmtw"));
        QCOMPARE(w.window.windowTitle(), QStringLiteral("KOV's 21!"));
        // The client area under the Standard theme: 714 × 548, with the same 0, 128, 0 background
        // the rules' Standard theme gives the window.
        QCOMPARE(w.window.client()->size(), QSize(714, 548));
        QCOMPARE(w.window.client()->palette().color(QPalette::Window), QColor(0, 128, 0));
        QVERIFY(!w.window.windowIcon().isNull());

        const std::pair<QString, QRect> places[] = {
            {"cmdStart", {600, 48, 73, 33}},   {"cmdHit", {616, 320, 41, 33}},
            {"cmdStand", {616, 360, 41, 33}},  {"cmdClear", {616, 400, 41, 33}},
            {"cash", {520, 8, 129, 49}},       {"dollarsign", {504, 8, 25, 33}},
            {"lblkovspeech", {16, 104, 337, 33}}, {"txttime", {664, 368, 41, 19}},
            {"Label1", {664, 336, 41, 33}},    {"lblKOV", {88, 40, 57, 41}},
            {"title", {192, 8, 217, 33}},      {"kov", {152, 40, 60, 63}},
            {"lblsong", {8, 448, 673, 33}},    {"uservalue", {528, 344, 33, 25}},
            {"dealervalue", {528, 144, 33, 25}}, {"deck3", {520, 232, 73, 97}},
            {"deck", {536, 232, 73, 97}},      {"crd5", {32, 328, 77, 101}},
            {"crdacee", {416, 328, 77, 101}},  {"dealer0a", {32, 136, 77, 101}},
            {"dealer10c", {224, 136, 77, 101}},
        };
        // geometry() is relative to each widget's parent.
        for (const auto &[name, rect] : places)
            QCOMPARE(w.find(name)->geometry(), rect);

        const std::pair<QString, QString> tooltips[] = {
            {"cmdStart", "Start the Game!"}, {"cmdHit", "Click to Hit"},
            {"cmdStand", "Click to Stand"},  {"cmdClear", "Clear the Table"},
            {"cash", "Your CASH!"},          {"dollarsign", "Your CASH!"},
            {"txttime", "Length of Game (in seconds)"}, {"lblKOV", "Your Dealer"},
            {"kov", "King KOV"},             {"kovmc", "King KOV"},
            {"deck7", "The Deck..."},
        };
        for (const auto &[name, tip] : tooltips)
            QCOMPARE(w.find(name)->toolTip(), tip);

        // The Stand button carries its own cursor picture, which Qt reports as BitmapCursor, while
        // Hit uses the standard cross.
        QCOMPARE(w.find<QPushButton>("cmdStand")->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(w.find<QPushButton>("cmdHit")->cursor().shape(), Qt::CrossCursor);
    }

    void theMenusCarryTheirCaptionsAndNames()
    {
        Window w;
        // In an action's text a doubled & shows as one, so "Red && Black" displays as Red & Black.
        // In the bar's titles a single & marks the mnemonic letter.
        const std::pair<QString, QString> commands[] = {
            {"mnuslots", "Lucky Slots!"}, {"mnuexit", "Exit"},
            {"mnu2playrs", "2 Players!"}, {"mnuinfo", "Information"},
            {"mnuabout", "About KOV's 21"}, {"mnustandrd", "Standard"},
            {"mnurb", "Red && Black"},    {"mnumc", "Multi-Coloured"},
            {"kovssong", "KOV's Song"},   {"mnuhmmt", "How Many More Times - Led Zeppelin"},
            {"mnuls", "The Lemon Song - Led Zeppelin"}, {"mnuro", "Ramble On - Led Zeppelin"},
            {"mnustop", "Stop Music"},
        };
        for (const auto &[name, caption] : commands) {
            auto *a = w.window.findChild<QAction *>(name);
            QVERIFY2(a, qPrintable(name));
            QCOMPARE(a->text(), caption);
        }
        QStringList bar;
        for (QAction *a : w.window.menuBar()->actions())
            bar << a->text();
        QCOMPARE(bar, QStringList({"&File", "&Options", "Help", "Themes", "MIDI Songs"}));
    }

    void everyCardPictureIsNamedAndSpoken()
    {
        Window w;
        // 2 rows × 5 slots × values 0 to 11 gives 120 labels. Each is hidden before any hand and
        // carries a 73 × 97 picture and a spoken name.
        for (CardTable::Row row : {CardTable::Top, CardTable::Bottom})
            for (int slot = 0; slot < 5; ++slot)
                for (int v = 0; v < 12; ++v) {
                    QLabel *p = w.find<QLabel>(CardTable::pictureName(row, slot, v));
                    QVERIFY(p);
                    QVERIFY(!p->isVisibleTo(&w.window));
                    QCOMPARE(p->pixmap().size(), QSize(73, 97));
                    QVERIFY(!p->accessibleName().isEmpty());
                }
        QCOMPARE(w.find("crdace")->accessibleName(), QStringLiteral("Ace"));
        QCOMPARE(w.find("dealer0e")->accessibleName(), QStringLiteral("Zero"));
        QCOMPARE(w.find("crd10c")->accessibleName(), QStringLiteral("Ten"));
    }

    void atOneTimesThePicturesAreTheOneTimesArt()
    {
        // On an ordinary screen the table shows the pictures themselves, the
        // portrait smoothly shrunk to its box; the finer art is for finer screens.
        Window w;
        // Lays out the bottom row with a 7 in its first slot before the window is shown, so crd7
        // holds the 7's picture.
        w.window.rules().table.scan(CardTable::Bottom, {7, 0, 0, 0, 0});
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        // The pixel comparisons below hold only at a device pixel ratio of 1.
        QCOMPARE(w.window.devicePixelRatioF(), 1.0);
        auto shown = [&](const QString &name) {
            QLabel *p = w.find<QLabel>(name);
            return p->grab(p->contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        auto art = [](const QString &asset) {
            return QImage(pictures::resourcePath(asset)).convertToFormat(QImage::Format_RGB32);
        };
        QCOMPARE(shown("deck"), art("deckback"));
        QCOMPARE(shown("crd7"), art("card7"));
        // The portrait is the kov asset, scaled smoothly and ignoring aspect, to the 60 × 63 box
        // the layout test gives the kov label.
        QCOMPARE(shown("kov"), art("kov").scaled(60, 63, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }

    void aHandThroughTheRealButtons()
    {
        Window w;
        // Player 0 + 11 = 11, dealer 10 + 7 = 17, which stands.
        w.random.cards({0, 11, 10, 7});
        QVERIFY(!w.shows("dollarsign") && !w.shows("txttime"));
        w.click("cmdStart");
        QCOMPARE(w.find<QLabel>("cash")->text(), QStringLiteral("1000"));
        QVERIFY(w.shows("dollarsign") && w.shows("txttime"));
        QVERIFY(!w.find("cmdStart")->isEnabled());

        w.click("cmdHit");
        // Picture names carry the slot: crd0 and dealer10a in slot 0, crdaceb and dealer7b in slot
        // 1. An ace in slot 0 would be crdace, which stays hidden.
        QVERIFY(w.shows("crd0") && w.shows("crdaceb") && w.shows("dealer10a") && w.shows("dealer7b"));
        QVERIFY(!w.shows("crd10b") && !w.shows("crdace"));
        QCOMPARE(w.find<QLineEdit>("uservalue")->text(), QStringLiteral(" 11"));
        QCOMPARE(w.find<QLineEdit>("dealervalue")->text(), QStringLiteral(" 17"));
        QVERIFY(w.find("cmdStand")->isEnabled());
        w.click("cmdStand");
        // Stand against the standing 17 queues the settlement. processEvents lets it run, charging
        // 50 for 11 under 17.
        QCoreApplication::processEvents();
        QCOMPARE(w.messages.texts, QStringList{"Dealer Wins"});
        QCOMPARE(w.find<QLabel>("cash")->text(), QStringLiteral("950"));

        // Queued before Clear, which draws it as the dealer's remark.
        w.random.remark(5);
        w.click("cmdClear");
        QVERIFY(!w.shows("crd0") && !w.shows("dealer10a"));
        QCOMPARE(w.find<QLineEdit>("uservalue")->text(), QString());
        QCOMPARE(w.find<QLabel>("lblkovspeech")->text(), QStringLiteral("I wonder what my bear is doing..."));
    }

    void theScreenBehindAMessageIsWhatTheHandHoldsThen()
    {
        Window w;
        // Player 0 + 5, dealer 11 + 10 = 21: the dealer's message opens during the Hit.
        w.random.cards({0, 5, 11, 10});
        w.click("cmdStart");
        bool checked = false;
        // While the box is up, only the zero card shows, the player's box reads " 0" and Clear is
        // still off.
        w.messages.whileOpen = [&](const QString &) {
            QCOMPARE(w.find<QLineEdit>("uservalue")->text(), QStringLiteral(" 0"));
            QVERIFY(w.shows("crd0"));
            QVERIFY(!w.shows("crd5b"));
            QVERIFY(!w.shows("dealeracea"));
            QVERIFY(!w.find("cmdClear")->isEnabled());
            checked = true;
        };
        w.click("cmdHit");
        QVERIFY(checked);
        // After OK the rest of the hand appears and Clear comes on.
        QVERIFY(w.shows("crd5b") && w.shows("dealeracea"));
        QVERIFY(w.find("cmdClear")->isEnabled());
    }

    void theDealersLineFollowsTheDesktopsButtonText_data()
    {
        QTest::addColumn<QString>("theme");
        // Standard and Red & Black take the desktop's button text colour. Multi-Coloured keeps
        // 255, 255, 0.
        QTest::addColumn<bool>("follows"); // otherwise it stays yellow

        QTest::newRow("Standard") << "mnustandrd" << true;
        QTest::newRow("Red & Black") << "mnurb" << true;
        QTest::newRow("Multi-Coloured") << "mnumc" << false;
    }

    void theDealersLineFollowsTheDesktopsButtonText()
    {
        QFETCH(QString, theme);
        QFETCH(bool, follows);

        Window w;
        w.click("cmdStart");
        QLabel *line = w.find<QLabel>("lblkovspeech");
        const auto textColour = [&](QPalette::ColorGroup group) {
            return line->palette().color(group, QPalette::WindowText);
        };
        const QColor yellow(255, 255, 0);
        const QPalette desktop = QApplication::palette();
        // Puts the application palette back when the test returns, even after a failed check, so
        // later tests start from the desktop's own colours.
        const auto restore = qScopeGuard([&] { QApplication::setPalette(desktop); });

        // trigger() runs the menu action as choosing it would.
        w.window.findChild<QAction *>(theme)->trigger();
        QCOMPARE(textColour(QPalette::Active), follows ? desktop.color(QPalette::ButtonText) : yellow);

        // The desktop's colour scheme changes while the window is up.
        QPalette scheme = desktop;
        scheme.setColor(QPalette::Active, QPalette::ButtonText, QColor(200, 30, 120));
        scheme.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(190, 40, 110));
        QApplication::setPalette(scheme);
        // The new scheme reaches the window's controls through the event loop.
        QCoreApplication::processEvents();
        QCOMPARE(textColour(QPalette::Active), follows ? QColor(200, 30, 120) : yellow);
        QCOMPARE(textColour(QPalette::Inactive), follows ? QColor(190, 40, 110) : yellow);

        // Standard chosen afterwards takes the scheme as it is now.
        w.window.findChild<QAction *>("mnustandrd")->trigger();
        // Standard chosen after the scheme change reads the new ButtonText, not the value from
        // before.
        QCOMPARE(textColour(QPalette::Active), QColor(200, 30, 120));
    }

    void theTotalBoxesTakeNoFocusTypingOrSelection_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QColor>("background");

        // Each box is paired with a theme and the background that theme gives it, the same colours
        // as the rules' themes rows.
        QTest::newRow("player's box, Standard") << "uservalue" << "mnustandrd" << QColor(0, 128, 0);
        QTest::newRow("dealer's box, Red & Black") << "dealervalue" << "mnurb" << QColor(255, 0, 0);
        QTest::newRow("player's box, Multi-Coloured") << "uservalue" << "mnumc" << QColor(0, 255, 0);
        QTest::newRow("dealer's box, Multi-Coloured") << "dealervalue" << "mnumc" << QColor(255, 255, 0);
    }

    void theTotalBoxesTakeNoFocusTypingOrSelection()
    {
        QFETCH(QString, box);
        QFETCH(QString, theme);
        QFETCH(QColor, background);

        Window w;
        // 18 against 17, so both boxes hold a total.
        w.random.cards({10, 8, 10, 7});
        w.click("cmdStart");
        w.click("cmdHit");
        w.window.findChild<QAction *>(theme)->trigger();
        w.window.show();
        // Mouse and key input need an active window.
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QLineEdit *edit = w.find<QLineEdit>(box);
        const QString total = edit->text();
        QVERIFY(!total.isEmpty());

        // Every way a player might get at the digits.
        const QPoint left(1, edit->height() / 2), right(edit->width() - 2, edit->height() / 2);
        // A double-click, a drag from near the left edge to near the right, select-all and typing:
        // none of them may select, focus or change the digits.
        QTest::mouseDClick(edit, Qt::LeftButton, {}, left);
        QTest::mousePress(edit, Qt::LeftButton, {}, left);
        QTest::mouseMove(edit, right);
        QTest::mouseRelease(edit, Qt::LeftButton, {}, right);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QStringLiteral("99"));
        QCOMPARE(edit->selectedText(), QString());
        QVERIFY(!edit->hasFocus());
        QCOMPARE(edit->text(), total);

        // The digits stay black on the theme's colour, not greyed.
        const QImage look = edit->grab().toImage();
        // Counts each pixel colour. The most common colour must be the theme's background, and the
        // darkest pixel's r + g + b (at most 765) must be under 40, close to black.
        QMap<QRgb, int> colours;
        int darkest = 255 * 3;
        for (int y = 0; y < look.height(); ++y)
            for (int x = 0; x < look.width(); ++x) {
                const QColor c = look.pixelColor(x, y);
                ++colours[c.rgb()];
                darkest = std::min(darkest, c.red() + c.green() + c.blue());
            }
        // max_element over key-value pairs picks the colour with the highest count.
        QCOMPARE(QColor(std::max_element(colours.keyValueBegin(), colours.keyValueEnd(),
                                         [](auto a, auto b) { return a.second < b.second; })
                            ->first),
                 background);
        QVERIFY2(darkest < 40, qPrintable(QStringLiteral("the darkest digit pixel sums to %1").arg(darkest)));
        w.window.hide();
    }

    void valueLabelsSpeakTheirValue()
    {
        Window w;
        w.click("cmdStart");
        // The cash says whose it is as well: "Cash: $1000".
        for (const QString name : {"cash", "lblkovspeech"}) {
            QLabel *label = w.find<QLabel>(name);
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
            QVERIFY(iface);
            QVERIFY2(iface->text(QAccessible::Name).endsWith(label->text()),
                     qPrintable(iface->text(QAccessible::Name)));
            QVERIFY(!label->text().isEmpty());
        }
        // The total box and the clock must have a spoken name too.
        QVERIFY(!w.find("uservalue")->accessibleName().isEmpty());
        QVERIFY(!w.find("txttime")->accessibleName().isEmpty());
    }

    void themesRepaintInPlaceAndStandardRestoresTheStart()
    {
        Window w;
        w.random.cards({5, 6, 10, 6});
        w.click("cmdStart");
        w.click("cmdHit");
        w.window.show();
        // Grabbed under Standard, with the player's 5 + 6 and the dealer's 10 + 6 on the table.
        const QImage atStart = w.window.client()->grab().toImage();

        w.window.findChild<QAction *>("mnumc")->trigger();
        QCOMPARE(w.window.client()->palette().color(QPalette::Window), QColor(0, 0, 255));
        QCOMPARE(w.find("uservalue")->palette().color(QPalette::Base), QColor(0, 255, 0));
        QCOMPARE(w.find("dealervalue")->palette().color(QPalette::Base), QColor(255, 255, 0));
        QCOMPARE(w.find("lblkovspeech")->palette().color(QPalette::WindowText), QColor(255, 255, 0));
        // Multi-Coloured swaps to the third pile and portrait.
        QVERIFY(w.shows("deck8") && !w.shows("deck") && w.shows("kovmc") && !w.shows("kov"));
        QVERIFY(w.window.client()->grab().toImage() != atStart);
        QVERIFY(w.shows("crd5")); // the hand is still on the table

        w.window.findChild<QAction *>("mnurb")->trigger();
        QCOMPARE(w.window.client()->palette().color(QPalette::Window), QColor(255, 0, 0));
        // Red & Black gives the speech line the application's button text colour.
        QCOMPARE(w.find("lblkovspeech")->palette().color(QPalette::WindowText),
                 QGuiApplication::palette().color(QPalette::ButtonText));

        w.window.findChild<QAction *>("mnustandrd")->trigger();
        const QImage back = w.window.client()->grab().toImage();
        // On a mismatch both grabs are saved to the temp directory, to be compared by eye, before
        // the check below fails.
        if (back != atStart) {
            atStart.save(QDir::temp().filePath("frmtw-theme-before.png"));
            back.save(QDir::temp().filePath("frmtw-theme-after.png"));
        }
        // Standard must give back the very pixels the window started with.
        QCOMPARE(back, atStart);
        w.window.hide();
    }
};

// The widgets need a full application object, so this uses QTEST_MAIN rather than the GUI-less
// main.
QTEST_MAIN(OnePlayerWindowTest)
#include "tst_oneplayerwindow.moc"
