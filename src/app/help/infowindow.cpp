/*
 * Builds the Game Info window: a green fixed-size frame with a menu back to the game and a Card
 * Values command. The instructions box sits on the left, a one-pixel black divider in the middle
 * and the terms box on the right, all under a pizza-slice cursor.
 */
#include "infowindow.h"

#include "fonts.h"
#include "helptextbox.h"
#include "helptexts.h"
#include "pictures.h"
#include "twips.h"

#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

namespace {

// Shared by the frame's background and both text boxes' look, so the boxes blend into the window.
const QColor kGreen(0, 128, 0);

} // namespace

InfoWindow::InfoWindow(QWidget *parent)
    : ui::Frame(QStringLiteral("frminfo"), QStringLiteral("Game Info"), ui::Border::FixedSingle,
                8730, 5955, kGreen)
{
    if (parent)
        setParent(parent, windowFlags());

    mnureturn = ui::menu(menuBar(), QStringLiteral("mnureturn"), QStringLiteral("Back to the Game..."));
    mnu1p = ui::command(mnureturn, QStringLiteral("mnu1p"), QStringLiteral("1 Player"));
    mnu2p = ui::command(mnureturn, QStringLiteral("mnu2p"), QStringLiteral("2 Player"));
    mnucv = ui::command(menuBar(), QStringLiteral("mnucv"), QStringLiteral("Card Values"));

    // Both boxes take this borderless look, so only the divider separates them.
    const help::TextBoxLook look{false, gameFont(QStringLiteral("MS Sans Serif"), 8.25, true),
                                 kGreen, Qt::black};
    txtinstruct = help::textBox(client(), QStringLiteral("txtinstruct"), help::instructions(),
                                {120, 480, 4815, 4935}, QStringLiteral("Instructions"), look);

    // The divider between the instructions and the terms: one black pixel wide.
    Line1 = new QFrame(client());
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setAccessibleName(QStringLiteral("Divider"));
    Line1->setFrameShape(QFrame::NoFrame);
    // The divider's height is the span 5160 - 360 = 4800, converted by twips::px like its
    // position; its width is a plain pixel and is not converted.
    Line1->setGeometry(twips::px(5040), twips::px(360), 1, twips::px(5160 - 360));
    ui::setBackground(Line1, Qt::black);

    Text1 = help::textBox(client(), QStringLiteral("Text1"), help::terms(), {5160, 480, 3375, 4935},
                          QStringLiteral("Terms"), look);

    // The pizza slice points over the whole window, its boxes included.
    setCursor(pictures::cursor(QStringLiteral("pizzaicon")));

    finishFrame();
    placeAt(3060, 2775);
}
