/*
 * Tests the two-player window as a user meets it: the frame's size, position and colour, the menu
 * captions and nesting, and each control's twips placement, text, tooltip and enabled state. It
 * also checks fonts, the stacking of the deck pile and keyboard behaviour. Table shows the window
 * and plays scripted clicks with QTest::mouseClick on the real buttons, found by object name,
 * after lining up the drawn card values in ScriptedRandom. Unlike the rules tests it only warns
 * when a button is disabled, because a mouse click on a disabled QPushButton does nothing. The
 * clock is advanced by hand through the window's rules().tmrtime.
 */
#include "cardtableview.h"
#include "fonts.h"
#include "recordedmessages.h"
#include "scriptedrandom.h"
#include "timers.h"
#include "twoplayerwindow.h"
#include "twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

namespace {

// The two-player window on screen, played through its real buttons.
struct Table
{
    ScriptedRandom random;
    RecordedMessages messages;
    // Built after both fakes, so they exist before the window is given them.
    TwoPlayerWindow window{random, messages};

    Table()
    {
        window.show();
        // Exposure failure only warns, so the case still runs and fails on its own checks.
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the two-player window never came up");
    }

    // Lookups are by object name and return null when nothing matches. shows() dereferences its
    // label without a check.
    QPushButton *button(const QString &name) { return window.findChild<QPushButton *>(name); }
    QLineEdit *box(const QString &name) { return window.findChild<QLineEdit *>(name); }
    // isVisible() depends on the window being shown, which the constructor does.
    bool shows(const QString &name) { return window.findChild<QLabel *>(name)->isVisible(); }

    // Clicks separated by ';': "Start", "P1 5 0" (P1 Hit with the cards it
    // draws), "P2 ...", "Stand", "Clear".
    void play(const QString &script)
    {
        for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QStringList words = step.simplified().split(QLatin1Char(' '));
            const QString click = words.takeFirst();
            for (const QString &card : words)
                random.card(card.toInt());
            // Any word other than the first four maps to cmdClear.
            const QString name = click == QLatin1String("Start")   ? QStringLiteral("cmdStart")
                                 : click == QLatin1String("P1")    ? QStringLiteral("cmdHit")
                                 : click == QLatin1String("P2")    ? QStringLiteral("cmdHit2")
                                 : click == QLatin1String("Stand") ? QStringLiteral("cmdStand")
                                                                   : QStringLiteral("cmdClear");
            QPushButton *b = button(name);
            // Clicking on regardless means a disabled button shows up as a failed check later, not
            // a stop here.
            if (!b->isEnabled())
                qWarning("%s is off when the script clicks it", qPrintable(name));
            QTest::mouseClick(b, Qt::LeftButton);
        }
    }
};

} // namespace

class TestTwoPlayerWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set before any case creates a window.
        GameTimer::setClockDriven(false);
        installFontSubstitutes();
    }

    void frameMatchesItsWindow()
    {
        ScriptedRandom random;
        RecordedMessages messages;
        TwoPlayerWindow window(random, messages);

        QCOMPARE(window.objectName(), QStringLiteral("frmtw2players"));
        QCOMPARE(window.windowTitle(), QStringLiteral("KOV's 21!"));
        QVERIFY(!window.windowIcon().isNull());
        // At 15 twips per pixel, 10680 / 15 = 712 and 8490 / 15 = 566.
        QCOMPARE(window.client()->size(), QSize(712, 566)); // 10680 x 8490 twips
        QCOMPARE(window.client()->palette().color(QPalette::Window), QColor(0, 128, 0));
        QVERIFY(!(window.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        // Creating the window reseeds chance, once.
        QCOMPARE(random.seeds, 1);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // 1845 / 15 = 123 and 1710 / 15 = 114.
        QCOMPARE(window.client()->mapToGlobal(QPoint(0, 0)), QPoint(123, 114)); // 1845, 1710 twips
        // The outer height is the client height plus the menu bar.
        QCOMPARE(window.size(), QSize(712, 566 + window.menuBar()->height()));
    }

    void menusCarryTheirCaptions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("inside"); // the menu that holds it; empty for the menu bar

        // An empty "inside" means the menu hangs directly on the menu bar.
        QTest::newRow("File") << "mnufile2" << "&File" << "";
        QTest::newRow("Mini-Game") << "mnumg2" << "Mini-Game" << "mnufile2";
        QTest::newRow("Lucky Slots") << "mnuls2" << "Lucky Slots" << "mnumg2";
        QTest::newRow("Exit") << "mnuexit" << "Exit" << "mnufile2";
        QTest::newRow("Options") << "mnuopt2" << "&Options" << "";
        QTest::newRow("1 Player!") << "mnu1plyer" << "1 Player!" << "mnuopt2";
        QTest::newRow("Help") << "mnuhelp2" << "Help" << "";
        QTest::newRow("Information") << "mnuinfo2" << "Information" << "mnuhelp2";
        QTest::newRow("About") << "mnuabout2" << "About KOV's 21" << "mnuhelp2";
    }

    void menusCarryTheirCaptions()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, inside);

        ScriptedRandom random;
        RecordedMessages messages;
        TwoPlayerWindow window(random, messages);

        // Menus are found through the actions that open them.
        QList<QAction *> holder;
        if (inside.isEmpty()) {
            // A top-level menu is reached through the menu bar's actions.
            holder = window.menuBar()->actions();
        } else {
            auto *parent = window.findChild<QMenu *>(inside);
            QVERIFY(parent);
            holder = parent->actions();
        }
        QAction *found = nullptr;
        // Matches either an action's own name or the name of the submenu it opens. The last match
        // wins.
        for (QAction *a : holder)
            if (a->objectName() == name || (a->menu() && a->menu()->objectName() == name))
                found = a;
        QVERIFY2(found, qPrintable(name));
        QCOMPARE(found->text(), caption);

        const QList<QAction *> commands{window.mnuls2, window.mnuexit, window.mnu1plyer, window.mnuinfo2,
                                        window.mnuabout2};
        // Every leaf item must be one of the window's public action members.
        if (!found->menu())
            QVERIFY(commands.contains(found));
    }

    void controlsStandAtTheirPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twipsPlace");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<bool>("enabled");

        // Keeps the row in twips; the test converts it with twips::rect for the comparison.
        auto place = [](int l, int t, int w, int h) { return QRect(l, t, w, h); };
        QTest::newRow("Start Game") << "cmdStart" << place(9000, 720, 1095, 495) << "Start Game" << "" << true;
        QTest::newRow("P2 Hit") << "cmdHit2" << place(9240, 1560, 615, 495) << "P2 Hit" << "" << false;
        QTest::newRow("clock") << "txttime" << place(9120, 2760, 855, 375) << "" << "" << true;
        QTest::newRow("Stand") << "cmdStand" << place(8760, 3360, 735, 495) << "Stand"
                               << "Click to hold your current position. Click Stand when BOTH players are ready!"
                               << false;
        QTest::newRow("Clear Cards") << "cmdClear" << place(9720, 3360, 735, 495) << "Clear Cards" << "" << false;
        QTest::newRow("Stand note") << "lblstand" << place(8760, 3840, 1815, 735)
                                    << "Click Stand when BOTH players are ready!" << "" << true;
        QTest::newRow("P1 Hit") << "cmdHit" << place(9240, 4800, 615, 495) << "P1 Hit" << "Click to Hit" << false;
        QTest::newRow("title") << "title" << place(3240, 120, 3255, 615) << "KOV's 21!" << "" << true;
        QTest::newRow("P2 total") << "dealervalue" << place(7920, 2040, 615, 495) << "" << "" << true;
        QTest::newRow("P1 total") << "uservalue" << place(7920, 5040, 615, 495) << "" << "" << true;
        QTest::newRow("deck3") << "deck3" << place(7320, 3120, 1095, 1455) << "" << "The Deck..." << true;
        QTest::newRow("deck2") << "deck2" << place(7440, 3120, 1095, 1455) << "" << "The Deck..." << true;
        QTest::newRow("deck") << "deck" << place(7560, 3120, 1095, 1455) << "" << "The Deck..." << true;
        QTest::newRow("P2 slot a") << "dealer7a" << place(480, 1560, 1155, 1515) << "" << "" << true;
        QTest::newRow("P2 slot e") << "dealeracee" << place(6240, 1560, 1155, 1515) << "" << "" << true;
        QTest::newRow("P1 slot a") << "crd0" << place(480, 4560, 1155, 1515) << "" << "" << true;
        QTest::newRow("P1 slot e") << "crd10e" << place(6240, 4560, 1155, 1515) << "" << "" << true;
    }

    void controlsStandAtTheirPlaces()
    {
        QFETCH(QString, name);
        QFETCH(QRect, twipsPlace);
        QFETCH(QString, text);
        QFETCH(QString, tooltip);
        QFETCH(bool, enabled);

        ScriptedRandom random;
        RecordedMessages messages;
        TwoPlayerWindow window(random, messages);
        auto *w = window.client()->findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        // Every listed control must sit directly on the client area, not inside another widget.
        QCOMPARE(w->parentWidget(), window.client());
        QCOMPARE(w->geometry(), twips::rect(twipsPlace.x(), twipsPlace.y(), twipsPlace.width(),
                                            twipsPlace.height()));
        QCOMPARE(w->toolTip(), tooltip);
        QCOMPARE(w->isEnabled(), enabled);
        // Text is compared by control type. A label that shows a picture skips the text check.
        if (auto *b = qobject_cast<QPushButton *>(w))
            QCOMPARE(b->text(), text);
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            QCOMPARE(e->text(), text);
        else if (auto *l = qobject_cast<QLabel *>(w); l && l->pixmap().isNull())
            QCOMPARE(l->text(), text);
        // Every control has something a screen reader can say.
        const QString spoken = !w->accessibleName().isEmpty()       ? w->accessibleName()
                               : qobject_cast<QPushButton *>(w)      ? qobject_cast<QPushButton *>(w)->text()
                               : qobject_cast<QLabel *>(w)           ? qobject_cast<QLabel *>(w)->text()
                                                                     : QString();
        // Accessible name first, then button or label text. A line edit therefore needs an
        // accessible name.
        QVERIFY2(!spoken.isEmpty(), qPrintable(name));
    }

    void textsAndBoxesLookTheirPart()
    {
        ScriptedRandom random;
        RecordedMessages messages;
        TwoPlayerWindow window(random, messages);
        // findChild searches the whole window by name.
        auto *title = window.findChild<QLabel *>("title");
        QCOMPARE(title->font().family(), QStringLiteral("Arial"));
        QCOMPARE(title->font().pointSizeF(), 27.75);
        QVERIFY(title->font().bold());
        QVERIFY(title->alignment() & Qt::AlignHCenter);
        QCOMPARE(title->palette().color(QPalette::WindowText), QColor(Qt::black));
        QVERIFY(!title->autoFillBackground());

        auto *note = window.findChild<QLabel *>("lblstand");
        QCOMPARE(note->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(note->font().pointSizeF(), 8.25);
        QVERIFY(note->font().bold());
        QVERIFY(!note->autoFillBackground());

        // The clock and both totals take typing; nothing reads them back.
        for (const char *name : {"txttime", "uservalue", "dealervalue"}) {
            // Each box must exist, accept typing and take focus.
            auto *box = window.findChild<QLineEdit *>(name);
            QVERIFY2(box && !box->isReadOnly() && box->focusPolicy() != Qt::NoFocus, name);
        }
        QCOMPARE(window.findChild<QLineEdit *>("txttime")->accessibleName(), QStringLiteral("Game Time"));
        QVERIFY(window.findChild<QLineEdit *>("txttime")->hasFrame());
        QVERIFY(!window.findChild<QLineEdit *>("uservalue")->hasFrame());

        for (const char *name : {"deck3", "deck2", "deck"}) {
            auto *pile = window.findChild<QLabel *>(name);
            QCOMPARE(pile->accessibleName(), QStringLiteral("The Deck"));
            QCOMPARE(pile->frameShape(), QFrame::NoFrame);
            QCOMPARE(pile->pixmap().size(), QSize(73, 97));
            QVERIFY(!pile->hasScaledContents());
            QVERIFY(!pile->isHidden());
        }
        // The later sibling is drawn over the earlier: deck lies on deck2 on deck3.
        const QObjectList order = window.client()->children();
        // Checks the child order that gives deck the top place.
        QVERIFY(order.indexOf(window.findChild<QLabel *>("deck3")) < order.indexOf(window.findChild<QLabel *>("deck2")));
        QVERIFY(order.indexOf(window.findChild<QLabel *>("deck2")) < order.indexOf(window.findChild<QLabel *>("deck")));
    }

    // Plays a whole hand through the real buttons.
    void theRealButtonsPlayAHand()
    {
        Table t;
        t.play("Start");
        QVERIFY(t.button("cmdHit")->isEnabled() && t.button("cmdHit2")->isEnabled());
        QVERIFY(!t.button("cmdStart")->isEnabled());

        t.play("P1 5 0");
        // P1's slot-a picture for 5 is crd5 and slot b's picture for 0 is crd0b, while crd0, a 0
        // in slot a, stays hidden.
        QVERIFY(t.shows("crd5") && t.shows("crd0b") && !t.shows("crd0"));
        QCOMPARE(t.box("uservalue")->text(), QStringLiteral(" 5"));
        QCOMPARE(t.box("dealervalue")->text(), QString());
        QVERIFY(!t.button("cmdStand")->isEnabled());

        // P2's cards go to the top row, beside P2's own box, and open Stand.
        t.play("P2 4 6");
        QVERIFY(t.shows("dealer4a") && t.shows("dealer6b"));
        // 4+6=10 goes to P2's box, and P1's box keeps 5.
        QCOMPARE(t.box("dealervalue")->text(), QStringLiteral(" 10"));
        QCOMPARE(t.box("uservalue")->text(), QStringLiteral(" 5"));
        QVERIFY(t.button("cmdStand")->isEnabled());

        t.play("Stand");
        // P2's 10 beats P1's 5.
        QCOMPARE(t.messages.take(), QStringList{"P2 wins!"});
        for (const char *off : {"cmdHit", "cmdHit2", "cmdStand"})
            QVERIFY2(!t.button(off)->isEnabled(), off);
        QVERIFY(t.button("cmdClear")->isEnabled());

        t.play("Clear");
        QVERIFY(!t.shows("crd5") && !t.shows("dealer6b"));
        QCOMPARE(t.box("uservalue")->text(), QString());
        QCOMPARE(t.box("dealervalue")->text(), QString());
        QVERIFY(t.button("cmdHit")->isEnabled() && t.button("cmdHit2")->isEnabled());
        QVERIFY(t.messages.texts.isEmpty());

        // The clock box follows the clock.
        t.window.rules().tmrtime.fire();
        // This Table sets no ticksWhileOpen, so no tick happened under "P2 wins!" and the first
        // fire() gives " 1".
        QCOMPARE(t.box("txttime")->text(), QStringLiteral(" 1"));
        QCOMPARE(t.random.remaining(), 0);
    }

    void typingInATotalBoxLastsUntilTheNextWrite_data()
    {
        QTest::addColumn<QString>("before"); // clicks through the real buttons
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shownTyped");
        QTest::addColumn<QString>("after"); // the click that writes the box again
        QTest::addColumn<QString>("written");

        // Clear Cards writes the empty text, wiping what was typed.
        QTest::newRow("P2's empty box, emptied again by Clear Cards")
            << "Start; P1 2 3; P2 4 5; Stand; Clear" << "dealervalue" << "abc" << "abc" << "Clear" << "";
        // Typing lands after " 10", giving " 10xyz". The next write replaces the whole text even
        // when the total is unchanged.
        QTest::newRow("P1's box at 10, written 10 again by a zero")
            << "Start; P1 5 5" << "uservalue" << "xyz" << " 10xyz" << "P1 0" << " 10";
        QTest::newRow("P1's box at 10, written 15 by a five")
            << "Start; P1 5 5" << "uservalue" << "xyz" << " 10xyz" << "P1 5" << " 15";
    }

    void typingInATotalBoxLastsUntilTheNextWrite()
    {
        QFETCH(QString, before);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, shownTyped);
        QFETCH(QString, after);
        QFETCH(QString, written);

        Table t;
        t.play(before);
        t.messages.take();
        QLineEdit *edit = t.box(box);
        // Focus is given first so the key clicks reach the box.
        edit->setFocus();
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), shownTyped);
        t.play(after);
        QCOMPARE(edit->text(), written);
    }

    void enterPressesStartGameWhileItIsUsable()
    {
        ScriptedRandom random;
        RecordedMessages messages;
        TwoPlayerWindow window(random, messages);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *clock = window.findChild<QLineEdit *>("txttime");
        // Return in the clock box presses Start Game, the default button.
        QTest::keyClick(clock, Qt::Key_Return);
        QVERIFY(!window.findChild<QPushButton *>("cmdStart")->isEnabled());
        QVERIFY(window.findChild<QPushButton *>("cmdHit")->isEnabled());
        QVERIFY(window.findChild<QPushButton *>("cmdHit2")->isEnabled());
        QVERIFY(window.rules().tmrtime.isActive());

        // Once started, Enter deals nothing (the scripted source would complain).
        QTest::keyClick(clock, Qt::Key_Enter, Qt::KeypadModifier);
        // A zero hit count shows no Hit handler ran, so no card was drawn.
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(window.rules().p1hits + window.rules().p2hits, 0);
    }

    void enterOnStartGameItselfPressesIt()
    {
        ScriptedRandom random;
        RecordedMessages messages;
        TwoPlayerWindow window(random, messages);
        auto *start = window.findChild<QPushButton *>("cmdStart");
        // Start Game is the default button, which is what lets Return press it.
        QVERIFY(start->isDefault());
        QTest::keyClick(start, Qt::Key_Return);
        QVERIFY(!start->isEnabled());
    }
};

// Needs the full widget application, unlike the rules tests.
QTEST_MAIN(TestTwoPlayerWindow)
#include "tst_twoplayerwindow.moc"
