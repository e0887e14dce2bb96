/*
 * Builds the Card Values window: a green fixed-size frame with a Back to the Game menu and a Game
 * Information command, and, for each card value, a sunken picture of the card's face with a black
 * caption in words. The pictures and captions are stored by value in m_faces and m_labels, which
 * the header's face() and label() hand out.
 */
#include "cardvalueswindow.h"

#include "cardvalue.h"
#include "fonts.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>

namespace {

// One card's layout: the face's box and tooltip, then the caption's box and words, each box given
// as left, top, width and height.
struct CardValue
{
    ui::Place face;
    const char *tooltip;
    ui::Place label;
    const char *caption;
};

// By value, 0 to 11. One to Five stand down the left, Six to Ten down the
// middle, the ace above the zero on the right with their words below them.
const CardValue kValues[cards::kValues] = {
    {{6960, 3720, 765, 1035}, "Zero", {6840, 4920, 1095, 615}, "Zero"},
    {{360, 360, 765, 1035}, "One", {1320, 600, 975, 615}, "One"},
    {{360, 1440, 795, 1035}, "Two", {1320, 1680, 975, 615}, "Two"},
    {{360, 2520, 795, 1035}, "Three", {1320, 2760, 1335, 615}, "Three"},
    {{360, 3600, 765, 1035}, "Four", {1320, 3840, 1095, 615}, "Four"},
    {{360, 4680, 765, 1035}, "Five", {1320, 4800, 975, 615}, "Five"},
    {{3720, 360, 765, 1035}, "Six", {4800, 600, 975, 615}, "Six"},
    {{3720, 1440, 795, 1035}, "Seven", {4800, 1680, 1335, 615}, "Seven"},
    {{3720, 2520, 795, 1035}, "Eight", {4800, 2760, 1335, 615}, "Eight"},
    {{3720, 3600, 765, 1035}, "Nine", {4800, 3840, 1095, 615}, "Nine"},
    {{3720, 4680, 765, 1035}, "10", {4800, 4800, 975, 615}, "Ten"},
    {{6960, 1680, 765, 1035}, "Ace - 11", {6600, 2880, 1695, 615}, "Eleven"},
};

} // namespace

CardValuesWindow::CardValuesWindow(QWidget *parent)
    : ui::Frame(QStringLiteral("frmcv"), QStringLiteral("Card Values"), ui::Border::FixedSingle,
                8730, 6255, QColor(0, 128, 0))
{
    if (parent)
        setParent(parent, windowFlags());

    mnureturn2 = ui::menu(menuBar(), QStringLiteral("mnureturn2"), QStringLiteral("Back to the Game"));
    mnu1p = ui::command(mnureturn2, QStringLiteral("mnu1p"), QStringLiteral("1 Player"));
    mnu2p = ui::command(mnureturn2, QStringLiteral("mnu2p"), QStringLiteral("2 Player"));
    mnuinfo = ui::command(menuBar(), QStringLiteral("mnuinfo"), QStringLiteral("Game Information"));

    const QFont words = gameFont(QStringLiteral("MS Sans Serif"), 24);
    // v indexes the table and both stored arrays by card value, and the stored arrays have 12
    // slots, so cards::kValues must not exceed 12.
    for (int v = 0; v < cards::kValues; ++v) {
        const CardValue &cv = kValues[v];
        // The same face as on the card table, shrunk to fill its smaller box.
        QLabel *face = ui::picture(client(), QStringLiteral("imgcrd") + cards::stem(v), cards::face(v),
                                   cv.face, true, cards::spoken(v), QString::fromLatin1(cv.tooltip));
        face->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        m_faces[v] = face;

        // The object names join a fixed prefix to cards::stem(v), so each value's picture and
        // caption share one suffix.
        QLabel *caption = ui::label(client(), QStringLiteral("lbl") + cards::stem(v),
                                    QString::fromLatin1(cv.caption), cv.label, words);
        ui::setForeground(caption, Qt::black);
        m_labels[v] = caption;
    }

    finishFrame();
    placeAt(2955, 2625);
}
