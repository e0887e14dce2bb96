/*
 * Maps the classic desktop faces the windows were laid out for onto Liberation and Lobster Two
 * faces, and builds fonts by family, point size and weight, with defaultFont naming one of those
 * mapped faces.
 */
#include "fonts.h"

#include <QApplication>

void installFontSubstitutes()
{
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Serif"), QStringLiteral("Liberation Serif"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
    // A bold, curly display face for the welcome banner.
    QFont::insertSubstitution(QStringLiteral("Curlz MT"), QStringLiteral("Lobster Two"));
}

QFont gameFont(const QString &family, double points, bool bold)
{
    QFont font(family);
    // A fractional size such as 8.25 stays as it is; a whole-point size would round it to 8.
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont defaultFont() { return gameFont(QStringLiteral("MS Sans Serif"), 8.25); }
