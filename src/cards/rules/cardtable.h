#pragma once

#include "controlstate.h"

#include <QObject>
#include <array>

// The card table of a 21 window: two rows of five slots (a to e), each a stack
// of twelve pictures, one per value, shown by a flag of its own; and a total
// box beside each row. The rules of a game window own one and call its
// operations; the window's view renders it.
class CardTable : public QObject
{
    Q_OBJECT
public:
    enum Row { Top = 0, Bottom = 1 };
    static constexpr int kSlots = 5;

    // How the total boxes take input: the one-player boxes are disabled (no
    // focus, no typing, no selection); the two-player boxes take typing that
    // nothing reads back.
    enum class Totals { Editable, Disabled };

    explicit CardTable(Totals totals = Totals::Editable);

    // The object name of a slot's picture of a value: bottom row "crd5",
    // "crd5b" ... "crd5e"; top row "dealer5a" ... "dealer5e"; "ace" for 11.
    static QString pictureName(Row row, int slot, int value);

    bool flag(Row row, int slot, int value) const { return m_flags[row][slot][value]; }
    // The values whose flags are set in a slot, lowest first.
    QList<int> shown(Row row, int slot) const;

    // Sets the flag of the slot's zero picture.
    void showZero(Row row, int slot);
    // Sets, for every slot holding 1 to 11, the flag of its picture of that value.
    void scan(Row row, const std::array<int, kSlots> &values);
    // Hides every picture and empties both total boxes.
    void clear();

    // The total boxes: uservalue beside the bottom row, dealervalue beside the top.
    ControlState uservalue{QStringLiteral("uservalue")};
    ControlState dealervalue{QStringLiteral("dealervalue")};
    static void showTotal(ControlState &box, int total);

signals:
    void flagChanged(CardTable::Row row, int slot, int value, bool on);

private:
    void setFlag(Row row, int slot, int value, bool on);

    std::array<std::array<std::array<bool, 12>, kSlots>, 2> m_flags{};
};
