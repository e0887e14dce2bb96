/*
 * Builds the two-player window around its own TwoPlayerRules: the constructor lays out the frame,
 * its menus and its controls, then calls the rules' load(). Each widget is bound to the rules'
 * ControlState of the same name, so the rules enable, disable and relabel buttons without touching
 * any widget, and each button's click goes straight to the matching rules slot. The CardTableView
 * draws the rules' CardTable, and ui::followTable turns the rules' events into what the window
 * shows and says. Enter presses Start Game for as long as it can be pressed.
 */
#include "twoplayerwindow.h"

#include "accessibility.h"
#include "tablefollowers.h"
#include "cardtableview.h"
#include "cardvalue.h"
#include "fonts.h"
#include "pictures.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace {

// Ground colour of the frame's client area.
const QColor kTableGreen(0, 128, 0);

} // namespace

TwoPlayerWindow::TwoPlayerWindow(RandomSource &random, MessageService &messages, QWidget *parent)
    : ui::Frame(QStringLiteral("frmtw2players"), QStringLiteral("KOV's 21!"), ui::Border::FixedSingle,
                10680, 8490, kTableGreen),
      m_rules(random, messages)
{
    // Passing windowFlags() keeps the frame a top-level window; QWidget::setParent with a parent
    // alone would drop its window type and embed it as a child widget.
    if (parent)
        setParent(parent, windowFlags());
    setWindowIcon(pictures::icon(QStringLiteral("pizzaicon")));
    buildMenus();
    finishFrame();
    placeAt(1845, 1710);
    buildControls();
    // Wired before load() and before any click can reach the rules, so each drawn card and judged
    // hand is followed from the first deal on.
    ui::followTable(client(), m_rules.events, messages, cards::drawnAnnouncement);
    // Runs last, once every control is bound: it seeds the random source from the clock and zeroes
    // both hands and totals.
    m_rules.load();
}

// Only the leaf commands are kept in members, for the window set to connect; the three menus
// themselves stay local. Lucky Slots sits in a Mini-Game submenu under File.
void TwoPlayerWindow::buildMenus()
{
    using ui::command;
    using ui::menu;
    QMenu *mnufile2 = menu(menuBar(), QStringLiteral("mnufile2"), QStringLiteral("&File"));
    QMenu *mnumg2 = menu(mnufile2, QStringLiteral("mnumg2"), QStringLiteral("Mini-Game"));
    mnuls2 = command(mnumg2, QStringLiteral("mnuls2"), QStringLiteral("Lucky Slots"));
    mnuexit = command(mnufile2, QStringLiteral("mnuexit"), QStringLiteral("Exit"));

    QMenu *mnuopt2 = menu(menuBar(), QStringLiteral("mnuopt2"), QStringLiteral("&Options"));
    mnu1plyer = command(mnuopt2, QStringLiteral("mnu1plyer"), QStringLiteral("1 Player!"));

    QMenu *mnuhelp2 = menu(menuBar(), QStringLiteral("mnuhelp2"), QStringLiteral("Help"));
    mnuinfo2 = command(mnuhelp2, QStringLiteral("mnuinfo2"), QStringLiteral("Information"));
    mnuabout2 = command(mnuhelp2, QStringLiteral("mnuabout2"), QStringLiteral("About KOV's 21"));
}

// Each widget takes its starting text from the rules' ControlState, is then bound to that state,
// and only after all bindings are its clicks connected to the rules.
void TwoPlayerWindow::buildControls()
{
    QWidget *c = client();
    TwoPlayerRules &r = m_rules;

    // P2 plays the top row, P1 the bottom row.
    m_tableView = new CardTableView(c, r.table,
                                    {1560, 4560, {7920, 2040, 615, 495}, {7920, 5040, 615, 495}},
                                    {QStringLiteral("P2's total"), QStringLiteral("P1's total")});

    // The pile is only decoration; the last copy made lies on top.
    const QString deck = QStringLiteral("deckback");
    const QString deckTip = QStringLiteral("The Deck...");
    const QString deckName = QStringLiteral("The Deck");
    // Each copy sits 120 further right than the one before (7320, 7440, 7560), so the pile shows
    // stepped edges.
    ui::picture(c, QStringLiteral("deck3"), deck, {7320, 3120, 1095, 1455}, false, deckName, deckTip);
    ui::picture(c, QStringLiteral("deck2"), deck, {7440, 3120, 1095, 1455}, false, deckName, deckTip);
    ui::picture(c, QStringLiteral("deck"), deck, {7560, 3120, 1095, 1455}, false, deckName, deckTip);

    m_cmdStart = ui::button(c, QStringLiteral("cmdStart"), r.cmdStart.text(), {9000, 720, 1095, 495});
    m_cmdStart->setDefault(true);
    // The table opens with Start Game in hand, so Enter or Space begins.
    m_cmdStart->setFocus();
    // P2 Hit sits at the height of the top row and P1 Hit, further down, at the bottom row's, each
    // beside its own hand.
    QPushButton *cmdHit2 = ui::button(c, QStringLiteral("cmdHit2"), r.cmdHit2.text(), {9240, 1560, 615, 495});
    QLineEdit *txttime = ui::textBox(c, QStringLiteral("txttime"), {9120, 2760, 855, 375},
                                     QStringLiteral("Game Time"));
    QPushButton *cmdStand = ui::button(
        c, QStringLiteral("cmdStand"), r.cmdStand.text(), {8760, 3360, 735, 495},
        QStringLiteral("Click to hold your current position. Click Stand when BOTH players are ready!"));
    QPushButton *cmdClear = ui::button(c, QStringLiteral("cmdClear"), r.cmdClear.text(), {9720, 3360, 735, 495});
    QLabel *lblstand = ui::label(c, QStringLiteral("lblstand"), r.lblstand.text(), {8760, 3840, 1815, 735},
                                 gameFont(QStringLiteral("MS Sans Serif"), 8.25, true));
    QPushButton *cmdHit = ui::button(c, QStringLiteral("cmdHit"), r.cmdHit.text(), {9240, 4800, 615, 495},
                                     QStringLiteral("Click to Hit"));
    QLabel *title = ui::label(c, QStringLiteral("title"), r.title.text(), {3240, 120, 3255, 615},
                              gameFont(QStringLiteral("Arial"), 27.75, true), Qt::AlignHCenter | Qt::AlignTop);
    ui::setForeground(title, Qt::black);

    ui::bind(m_cmdStart, r.cmdStart);
    ui::bind(cmdHit2, r.cmdHit2);
    ui::bind(txttime, r.txttime);
    // Only the time box, which clockTick rewrites on every tick, gets this call.
    ui::keepRewritesQuiet(txttime);
    ui::bind(cmdStand, r.cmdStand);
    ui::bind(cmdClear, r.cmdClear);
    ui::bind(lblstand, r.lblstand);
    ui::bind(cmdHit, r.cmdHit);
    ui::bind(title, r.title);

    // The rules answer each click by changing their ControlStates, and the bindings above carry
    // those changes back to these widgets.
    connect(m_cmdStart, &QPushButton::clicked, &r, &TwoPlayerRules::startClicked);
    connect(cmdHit, &QPushButton::clicked, &r, &TwoPlayerRules::p1HitClicked);
    connect(cmdHit2, &QPushButton::clicked, &r, &TwoPlayerRules::p2HitClicked);
    connect(cmdStand, &QPushButton::clicked, &r, &TwoPlayerRules::standClicked);
    connect(cmdClear, &QPushButton::clicked, &r, &TwoPlayerRules::clearClicked);

    // Called after every control exists, so the tab order covers them all.
    ui::tabInReadingOrder(c);
}

void TwoPlayerWindow::keyPressEvent(QKeyEvent *event)
{
    // Start Game is the window's default button: Enter that no control takes
    // for itself presses it while it can be pressed.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keypad Enter arrives with KeypadModifier; masking it out lets both Enter keys count as
    // plain, while Shift, Ctrl or Alt with Enter do not.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // After its one use startClicked disables Start Game, so from then on Enter falls through to
    // the frame.
    if (enter && plain && m_cmdStart->isEnabled()) {
        m_cmdStart->click();
        return;
    }
    // Every other key, and Enter with a modifier, takes the frame's usual handling.
    ui::Frame::keyPressEvent(event);
}
