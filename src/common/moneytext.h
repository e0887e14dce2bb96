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

} // namespace money
