#pragma once

#include "cardtable.h"
#include "widgets.h"

#include <QObject>
#include <array>

class QLabel;
class QLineEdit;
class QWidget;

// Puts a card table on a window: 120 card pictures (hidden until their flag is
// set) and the two total boxes.
class CardTableView : public QObject
{
    Q_OBJECT
public:
    struct Geometry
    {
        int topRowTop;    // twips
        int bottomRowTop; // twips
        ui::Place dealervalue;
        ui::Place uservalue;
    };

    // What a screen reader calls each total box: whose total it is.
    struct TotalNames
    {
        QString top;
        QString bottom;
    };

    CardTableView(QWidget *parent, CardTable &table, const Geometry &geometry, const TotalNames &names);

    QLabel *picture(CardTable::Row row, int slot, int value) const
    {
        return m_pictures[row][slot][value];
    }
    QLineEdit *uservalue() const { return m_uservalue; }
    QLineEdit *dealervalue() const { return m_dealervalue; }

    static constexpr int kFirstSlotLeft = 480;
    static constexpr int kSlotPitch = 1440;
    static constexpr int kPictureWidth = 1155;
    static constexpr int kPictureHeight = 1515;

private:
    std::array<std::array<std::array<QLabel *, 12>, CardTable::kSlots>, 2> m_pictures{};
    QLineEdit *m_uservalue;
    QLineEdit *m_dealervalue;
};
