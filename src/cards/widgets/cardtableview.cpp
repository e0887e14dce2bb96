#include "cardtableview.h"

#include "cardvalue.h"
#include "pictures.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// Whether a box takes input is its state's: a disabled box is shown and spoken
// by a screen reader, but never focused, typed into or selected. Its digits
// stay black in every colour group.
QLineEdit *totalBox(QWidget *parent, const QString &name, const ui::Place &place,
                    const QString &spoken)
{
    QLineEdit *box = ui::textBox(parent, name, place, spoken);
    box->setFrame(false);
    ui::setBackground(box, QColor(0, 128, 0));
    ui::setForeground(box, Qt::black);
    return box;
}

} // namespace

CardTableView::CardTableView(QWidget *parent, CardTable &table, const Geometry &g,
                             const TotalNames &names)
    : QObject(parent)
{
    const QString rowWords[2] = {QStringLiteral("top row"), QStringLiteral("bottom row")};
    for (CardTable::Row row : {CardTable::Top, CardTable::Bottom}) {
        const int top = row == CardTable::Top ? g.topRowTop : g.bottomRowTop;
        for (int slot = 0; slot < CardTable::kSlots; ++slot) {
            const ui::Place place{kFirstSlotLeft + slot * kSlotPitch, top, kPictureWidth,
                                  kPictureHeight};
            for (int v = 0; v < cards::kValues; ++v) {
                QLabel *p = ui::picture(parent, CardTable::pictureName(row, slot, v),
                                        cards::face(v), place, false, cards::spoken(v));
                // A fixed single border, 2 pixels, around the face at natural size.
                p->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
                p->setAccessibleDescription(
                    QStringLiteral("Card in slot %1 of the %2").arg(QChar('a' + slot)).arg(rowWords[row]));
                p->setVisible(table.flag(row, slot, v));
                m_pictures[row][slot][v] = p;
            }
        }
    }
    connect(&table, &CardTable::flagChanged, this,
            [this](CardTable::Row row, int slot, int value, bool on) {
                m_pictures[row][slot][value]->setVisible(on);
            });

    m_dealervalue = totalBox(parent, QStringLiteral("dealervalue"), g.dealervalue, names.top);
    m_uservalue = totalBox(parent, QStringLiteral("uservalue"), g.uservalue, names.bottom);
    ui::bind(m_dealervalue, table.dealervalue);
    ui::bind(m_uservalue, table.uservalue);
}
