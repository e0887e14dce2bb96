/*
 * Reads and writes the money text of a cash label. format rounds to 15 significant digits in plain
 * decimals with the locale's separator. parse reads text back, add chains the two, and the spoken
 * forms give the text as a screen reader says it.
 */
#include "moneytext.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace money {

namespace {

// Rounds to 15 significant digits and spells the result out in plain
// decimals, so 0.15 - 0.05 reads 0.1 and never 0.09999999999999999.
std::string plainDigits(double amount)
{
    if (!std::isfinite(amount))
        return "0";
    char buf[64];
    // %.14e keeps one digit before the point and 14 after it, 15 significant digits in all;
    // reading that back gives the rounded value.
    std::snprintf(buf, sizeof buf, "%.14e", amount);
    const double rounded = std::strtod(buf, nullptr);
    if (rounded == 0.0)
        return "0";

    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(rounded))));
    // For example, 1234.5 has exponent 3, so 11 decimals are printed, which is still 15
    // significant digits. 1000 prints as 1000.00000000000, and the trimming below cuts that to
    // 1000.
    const int decimals = std::max(0, 14 - exponent);
    std::string text(512, '\0');
    const int n = std::snprintf(text.data(), text.size(), "%.*f", decimals, rounded);
    text.resize(static_cast<std::size_t>(std::max(0, n)));
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    if (text == "-0")
        text = "0";
    return text;
}

} // namespace

QString format(double amount, const QLocale &locale)
{
    QString text = QString::fromStdString(plainDigits(amount));
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}

double parse(const QString &text, const QLocale &locale)
{
    bool ok = false;
    QLocale reader = locale;
    reader.setNumberOptions(QLocale::RejectGroupSeparator);
    double value = reader.toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? value : 0.0;
}

QString add(const QString &text, double amount, const QLocale &locale)
{
    return format(parse(text, locale) + amount, locale);
}

QString spoken(const QString &text)
{
    const QString amount = text.trimmed();
    if (amount.isEmpty())
        return amount;
    if (amount.startsWith(QLatin1Char('-')))
        return QStringLiteral("minus $") + amount.mid(1);
    return QLatin1Char('$') + amount;
}

QString spokenCash(const QString &text)
{
    const QString amount = spoken(text);
    return amount.isEmpty() ? QStringLiteral("Cash") : QStringLiteral("Cash: ") + amount;
}

} // namespace money
