#include "lettering.h"

#include <QFont>
#include <QTransform>

namespace {
// A large loading size keeps the outlines precise; they are scaled down after.
constexpr double kLoadSize = 200.0;
}

bool Lettering::load(const QString &fontFile)
{
    font = QRawFont(fontFile, kLoadSize, QFont::PreferNoHinting);
    if (!font.isValid())
        return false;
    // Numerals and capitals share one height in this face; measure it on a flat-topped one.
    const QList<quint32> glyphs = font.glyphIndexesForString(QStringLiteral("4"));
    numeralHeight = font.pathForGlyph(glyphs.value(0)).boundingRect().height();
    return numeralHeight > 0;
}

QPainterPath Lettering::outline(const QString &text, double height) const
{
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    QPainterPath path;
    QPointF pen;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        path.addPath(font.pathForGlyph(glyphs[i]).translated(pen));
        pen += advances.value(i);
    }
    const double scale = height / numeralHeight;
    return QTransform::fromScale(scale, scale).map(path);
}
