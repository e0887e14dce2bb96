/*
 * Builds the window of one Lucky Slots game over its own SlotsRules, which holds all the game's
 * state, so the window itself keeps only widgets. The constructor sets up the frame, then the
 * menus, then the controls, then hands the client area, the rules' events and the message service
 * to ui::followTable before finishing the frame. Each widget is bound to the ControlState of the
 * same name in the rules, and its click or menu action calls the matching rules handler. The two
 * kinds differ only in frame name, border, client height, the name of the return command, F1 for
 * Instructions and a fixed placement for the first. Enter that no control takes presses Start
 * while Start is enabled.
 */
#include "slotswindow.h"

#include "accessibility.h"
#include "tablefollowers.h"
#include "fonts.h"
#include "moneytext.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <array>

namespace {

const QString kCaption = QStringLiteral("KOV's Lucky Slots!");
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);

// The first kind is "frmluckyslots"; any other kind gets the "2" suffix, and the same split picks
// the border, the height and the return command's name.
QString frameName(SlotsWindow::Kind kind)
{
    return kind == SlotsWindow::Kind::First ? QStringLiteral("frmluckyslots")
                                            : QStringLiteral("frmluckyslots2");
}

ui::Border frameBorder(SlotsWindow::Kind kind)
{
    return kind == SlotsWindow::Kind::First ? ui::Border::Sizable : ui::Border::SizableMinMax;
}

// The second kind's client area is 300 taller than the first's, 6735 against 6435, at the same
// width of 9720.
int clientHeight(SlotsWindow::Kind kind) { return kind == SlotsWindow::Kind::First ? 6435 : 6735; }

QFont sansSerif(double points, bool bold = false)
{
    return gameFont(QStringLiteral("MS Sans Serif"), points, bold);
}

} // namespace

SlotsWindow::SlotsWindow(Kind kind, RandomSource &random, MessageService &messages,
                         std::function<void()> beep, QWidget *parent)
    : ui::Frame(frameName(kind), kCaption, frameBorder(kind), 9720, clientHeight(kind), kRed),
      m_rules(random, messages, std::move(beep))
{
    // Passing the current flags keeps the frame's window flags; QWidget::setParent with only a
    // parent resets them.
    if (parent)
        setParent(parent, windowFlags());
    buildMenus(kind);
    buildControls();
    ui::followTable(client(), m_rules.events, messages);
    finishFrame();
    // Only the first kind is moved to a fixed spot; the second keeps whatever place the frame
    // gives it.
    if (kind == Kind::First)
        placeAt(2595, 2445);
}

void SlotsWindow::buildMenus(Kind kind)
{
    QMenu *mnufile = ui::menu(menuBar(), QStringLiteral("mnufile"), QStringLiteral("&File"));
    mnureturn = ui::command(mnufile,
                            kind == Kind::First ? QStringLiteral("mnureturn") : QStringLiteral("mnureturn2"),
                            QStringLiteral("Return to 21!"));
    mnuexit = ui::command(mnufile, QStringLiteral("mnuexit"), QStringLiteral("Exit"));

    QMenu *mnuhelp = ui::menu(menuBar(), QStringLiteral("mnuhelp"), QStringLiteral("&Help"));
    mnuinstruct = ui::command(mnuhelp, QStringLiteral("mnuinstruct"), QStringLiteral("Instructions"));
    // Only the first kind answers F1 with Instructions; in both kinds the menu item still works.
    if (kind == Kind::First)
        mnuinstruct->setShortcut(QKeySequence(Qt::Key_F1));
    // The Instructions item is the only menu command connected here; mnureturn and mnuexit are
    // kept as members.
    connect(mnuinstruct, &QAction::triggered, &m_rules, &SlotsRules::instructionsClicked);
}

void SlotsWindow::buildControls()
{
    QWidget *w = client();
    SlotsRules &r = m_rules;

    QLabel *title = ui::label(w, QStringLiteral("title"), r.title.text(), {1080, 360, 3015, 495},
                              gameFont(QStringLiteral("Arial"), 20.25, true),
                              Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Lucky Slots"));
    ui::setForeground(title, QColor(64, 64, 64));
    ui::bind(title, r.title);

    const QFont reelFont = gameFont(QStringLiteral("Times New Roman"), 24, true);
    const std::array<ControlState *, 3> reels{&r.slot1, &r.slot2, &r.slot3};
    // The reels sit 1560 apart from a left edge of 360, so they start at 360, 1920 and 3480, each
    // 1335 wide, leaving 225 between neighbours.
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("slot%1").arg(i + 1);
        // The reel's digit is what a screen reader reads; the tooltip says which reel.
        QLabel *reel = ui::label(w, name, {}, {360 + i * 1560, 1440, 1335, 975}, reelFont,
                                 Qt::AlignCenter, QStringLiteral("Slot %1").arg(i + 1));
        reel->setFrameStyle(QFrame::Box | QFrame::Plain);
        reel->setLineWidth(1);
        ui::setBackground(reel, kYellow);
        ui::setForeground(reel, Qt::black);
        ui::bind(reel, *reels[i]);
    }

    QLabel *dollarsign = ui::label(w, QStringLiteral("dollarsign"), {}, {1320, 3240, 375, 495}, sansSerif(24));
    ui::bind(dollarsign, r.dollarsign);
    ui::hideFromReader(dollarsign);
    QLabel *cash = ui::label(w, QStringLiteral("cash"), {}, {1680, 3240, 1935, 735}, sansSerif(24));
    ui::bind(cash, r.cash);
    // The cash label's accessible name carries its value, turned into words by money::spokenCash
    // each time the bound state changes.
    ui::nameWithValue(cash, r.cash, money::spokenCash);
    ui::bind(ui::label(w, QStringLiteral("lbltime"), {}, {2040, 4440, 1455, 375}, sansSerif(12, true)),
             r.lbltime);

    QLineEdit *txttime = ui::textBox(w, QStringLiteral("txttime"), {2400, 4800, 615, 375},
                                     QStringLiteral("Game Time"),
                                     QStringLiteral("How many seconds you've been playing."));
    // The box takes typing; what the player types stands until the clock's
    // next tick writes the new count over it.
    ui::bind(txttime, r.txttime);
    ui::keepRewritesQuiet(txttime);

    m_cmdstart = ui::button(w, QStringLiteral("cmdstart"), {}, {5040, 480, 1215, 495},
                            QStringLiteral("Start the Game"));
    ui::setButtonFace(m_cmdstart, QColor(0, 0, 255));
    // As the default button, Start is pressed by Enter in Qt's own handling; keyPressEvent below
    // catches the Enter that reaches the window itself.
    m_cmdstart->setDefault(true);
    ui::bind(m_cmdstart, r.cmdstart);
    connect(m_cmdstart, &QPushButton::clicked, &r, &SlotsRules::startClicked);

    QPushButton *cmdspin = ui::button(w, QStringLiteral("cmdspin"), {}, {5280, 1320, 855, 495},
                                      QStringLiteral("Spin (each spin costs a nickel!)"));
    ui::setButtonFace(cmdspin, kYellow);
    ui::bind(cmdspin, r.cmdspin);
    connect(cmdspin, &QPushButton::clicked, &r, &SlotsRules::spinClicked);

    QPushButton *cmdRestart = ui::button(w, QStringLiteral("cmdRestart"), {}, {5280, 2040, 855, 495},
                                         QStringLiteral("Restarts"));
    ui::setButtonFace(cmdRestart, QColor(0, 192, 0));
    ui::bind(cmdRestart, r.cmdRestart);
    connect(cmdRestart, &QPushButton::clicked, &r, &SlotsRules::restartClicked);

    ui::bind(ui::label(w, QStringLiteral("prizelist"), {}, {5280, 3360, 2175, 1215}, sansSerif(13.5)),
             r.prizelist);
    ui::bind(ui::label(w, QStringLiteral("lblme"), {}, {6600, 600, 1095, 495}, sansSerif(8.25, true)),
             r.lblme);

    ui::picture(w, QStringLiteral("Image1"), QStringLiteral("kov"), {7800, 480, 1260, 1305}, true,
                QStringLiteral("Supervisor KOV"), QStringLiteral("Supervisor KOV"));

    ui::bind(ui::label(w, QStringLiteral("speech"), {}, {7320, 1800, 2055, 975}, sansSerif(8.25, true),
                       Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("He's talking to you!")),
             r.speech);

    // A fresh window answers Enter with Start.
    ui::tabInReadingOrder(w);
    m_cmdstart->setFocus();
}

void SlotsWindow::keyPressEvent(QKeyEvent *event)
{
    // Start is the window's default button: Enter that no control took
    // presses it for as long as it is enabled.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Dropping only the keypad flag lets the keypad's Enter count the same as Return, while
    // Shift+Enter or Ctrl+Enter still fall through to the frame.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Once Start has been clicked the rules disable it for good, so from then on every Enter
    // passes on to the frame.
    if (enter && modifiers == Qt::NoModifier && m_cmdstart->isEnabled()) {
        m_cmdstart->click();
        return;
    }
    // Every other key, and Enter while Start is disabled, goes to the frame's own handling.
    ui::Frame::keyPressEvent(event);
}
