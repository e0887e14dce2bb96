/*
 * Keeps the visible flag of every card picture in both rows and emits flagChanged only when a flag
 * really changes, so a view updates just the pictures affected. showZero, scan and clear are the
 * only writers of the flags. A disabled table turns off both total boxes once, at construction.
 */
#include "cardtable.h"

#include "cardvalue.h"
#include "numberdisplay.h"

CardTable::CardTable(Totals totals)
{
    if (totals == Totals::Disabled) {
        uservalue.disable();
        dealervalue.disable();
    }
}

QString CardTable::pictureName(Row row, int slot, int value)
{
    // Slot 0 gives 'a', and slot 4 gives 'e'.
    const QChar letter = QLatin1Char(char('a' + slot));
    if (row == Top)
        return QStringLiteral("dealer") + cards::stem(value) + letter;
    // The bottom row's first slot has no letter: value 5 gives "crd5" in slot 0 and "crd5b" in
    // slot 1.
    return QStringLiteral("crd") + cards::stem(value) + (slot == 0 ? QString() : QString(letter));
}

QList<int> CardTable::shown(Row row, int slot) const
{
    QList<int> values;
    for (int v = 0; v < cards::kValues; ++v)
        if (m_flags[row][slot][v])
            values.append(v);
    return values;
}

void CardTable::showZero(Row row, int slot) { setFlag(row, slot, 0, true); }

void CardTable::scan(Row row, const std::array<int, kSlots> &values)
{
    // Values run from 1, so scan never sets a zero picture, and a slot holding anything outside 1
    // to 11 sets nothing. Flags already set are never cleared here.
    for (int slot = 0; slot < kSlots; ++slot)
        for (int v = 1; v <= cards::kAce; ++v)
            if (values[slot] == v)
                setFlag(row, slot, v, true);
}

void CardTable::clear()
{
    for (Row row : {Top, Bottom})
        for (int slot = 0; slot < kSlots; ++slot)
            for (int v = 0; v < cards::kValues; ++v)
                setFlag(row, slot, v, false);
    uservalue.setText(QString());
    dealervalue.setText(QString());
}

void CardTable::showTotal(ControlState &box, int total) { box.setText(numberDisplay(total)); }

void CardTable::setFlag(Row row, int slot, int value, bool on)
{
    bool &f = m_flags[row][slot][value];
    // Setting a flag to the value it already has emits nothing.
    if (f == on)
        return;
    f = on;
    emit flagChanged(row, slot, value, on);
}
