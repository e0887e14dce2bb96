#pragma once

#include <QLocale>
#include <QString>

// The money of a game window exists only as the text of its cash label. These
// helpers read that text as a number and write numbers back the way the label
// shows them: plain decimal, at most 15 significant digits, no trailing zeros,
// no exponent, no group separator, the locale's decimal separator.
namespace money {

QString format(double amount, const QLocale &locale = QLocale());
double parse(const QString &text, const QLocale &locale = QLocale());

// Reads the label's text, adds the amount (negative to take) and gives the new text.
QString add(const QString &text, double amount, const QLocale &locale = QLocale());

// The label's text as a screen reader should say it, as money: "$1000",
// "$0.95", "minus $50". The "$" stands in a label of its own on screen, where
// a listener would hear it apart from the amount, or not at all.
QString spoken(const QString &text);
// A cash label as a screen reader names it: "Cash: $1000", or "Cash" while empty.
QString spokenCash(const QString &text);

} // namespace money
