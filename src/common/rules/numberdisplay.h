#pragma once

#include <QString>

// Totals and clock counts are written with the place of a sign in front:
// 0 reads " 0", 17 reads " 17", -3 reads "-3".
inline QString numberDisplay(long long value)
{
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}
