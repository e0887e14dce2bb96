#include "cardfaces.h"

#include "lettering.h"
#include "raster.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace cardfaces {

namespace {

constexpr double kCentreHeight = 26.0;
constexpr double kIndexHeight = 12.0;
constexpr int kIndexMargin = 5;

// Where the king's portrait and the ace's photograph sit on their faces.
const QRect kKingPortrait(12, 25, 47, 51);
const QRect kAcePhotograph(9, 21, 54, 56);

QImage blank(int scale)
{
    QImage face(kWidth * scale, kHeight * scale, QImage::Format_RGB32);
    face.fill(Qt::white);
    return face;
}

QRect scaled(const QRect &r, int scale)
{
    return QRect(r.topLeft() * scale, r.size() * scale);
}

// Whole-pixel offsets keep the flat tops and bottoms of the numerals crisp;
// the curves keep their soft grey edges.
void fillAt(QPainter &p, const QPainterPath &glyphs, double dx, double baseline)
{
    p.fillPath(glyphs.translated(std::round(dx), baseline), Qt::black);
}

void drawIndices(QPainter &p, const Lettering &lettering, const QString &text, int scale)
{
    const double height = kIndexHeight * scale;
    const int margin = kIndexMargin * scale;
    const QPainterPath glyphs = lettering.outline(text, height);
    const QRectF box = glyphs.boundingRect();
    fillAt(p, glyphs, margin - box.left(), margin + height);
    fillAt(p, glyphs, kWidth * scale - margin - box.right(), kHeight * scale - margin);
}

// Starts painting a blank face that already carries its corner indices.
void startFace(const Lettering &lettering, const QString &index, int scale, QPainter &p, QImage &face)
{
    face = blank(scale);
    p.begin(&face);
    p.setRenderHint(QPainter::Antialiasing);
    drawIndices(p, lettering, index, scale);
}

// A thick marker line drawn once round the face by hand: the ring wobbles, its
// width swells and thins, and the end runs a little past the start.
QPainterPath markerLoop(QPointF centre, double rx, double ry, double width)
{
    constexpr int kSteps = 400;
    const double kLeanCos = std::cos(-0.12);
    const double kLeanSin = std::sin(-0.12);
    const double start = -1.9;
    const double sweep = 2 * M_PI + 0.55;
    QList<QPointF> outer;
    QList<QPointF> inner;
    QList<QPointF> spine;
    for (int i = 0; i <= kSteps; ++i) {
        const double t = double(i) / kSteps;
        const double a = start + sweep * t;
        const double wobble = (raster::valueNoise(t * 5.0, 0.5, 3303) - 0.5) * 0.12;
        // The hand comes round a little inside the start before it lifts.
        const double drift = 1.0 - 0.12 * raster::smoothstep(0.8, 1.0, t);
        const double r = (1.0 + wobble) * drift;
        // The ring leans a little, as a quick stroke does.
        const QPointF radial(rx * r * std::cos(a), ry * r * std::sin(a));
        const QPointF at = centre + QPointF(radial.x() * kLeanCos - radial.y() * kLeanSin,
                                            radial.x() * kLeanSin + radial.y() * kLeanCos);
        const QPointF along(-rx * std::sin(a), ry * std::cos(a));
        const QPointF tangent(along.x() * kLeanCos - along.y() * kLeanSin, along.x() * kLeanSin + along.y() * kLeanCos);
        const double len = std::hypot(tangent.x(), tangent.y());
        const QPointF normal(tangent.y() / len, -tangent.x() / len);
        const double w = width * (0.9 + 0.25 * raster::valueNoise(t * 5.0, 1.5, 3304));
        outer << at + normal * (w / 2);
        inner << at - normal * (w / 2);
        spine << at;
    }
    QPainterPath ribbon;
    ribbon.setFillRule(Qt::WindingFill);
    QPolygonF polygon;
    for (const QPointF &pt : outer)
        polygon << pt;
    for (qsizetype i = inner.size() - 1; i >= 0; --i)
        polygon << inner[i];
    ribbon.addPolygon(polygon);
    ribbon.closeSubpath();
    // Round ends, as a felt tip leaves them.
    ribbon.addEllipse(spine.first(), width * 0.45, width * 0.45);
    ribbon.addEllipse(spine.last(), width * 0.45, width * 0.45);
    return ribbon;
}

} // namespace

QImage numeral(const Lettering &lettering, int value, int scale)
{
    QImage face;
    QPainter p;
    const QString text = QString::number(value);
    startFace(lettering, text, scale, p, face);
    const double height = kCentreHeight * scale;
    const QPainterPath glyphs = lettering.outline(text, height);
    const QRectF box = glyphs.boundingRect();
    const double baseline = std::round((kHeight * scale + height) / 2.0);
    fillAt(p, glyphs, kWidth * scale / 2.0 - box.center().x(), baseline);
    p.end();
    return face;
}

QImage king(const Lettering &lettering, const QImage &portrait, int scale)
{
    QImage face;
    QPainter p;
    startFace(lettering, QStringLiteral("K"), scale, p, face);
    const QRect place = scaled(kKingPortrait, scale);
    p.drawImage(place.topLeft(), portrait.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    p.end();
    return face;
}

QImage ace(const Lettering &lettering, const QImage &photograph, int scale)
{
    QImage face;
    QPainter p;
    startFace(lettering, QStringLiteral("11"), scale, p, face);
    // A head-and-shoulders snapshot, small and out of focus.
    const QRect place = scaled(kAcePhotograph, scale);
    const QImage small = photograph.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage blurred = raster::gaussianBlur(small, 1.1 * scale).convertToFormat(QImage::Format_RGB32);
    p.drawImage(place.topLeft(), blurred);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(232, 18, 24));
    p.drawPath(markerLoop(QPointF(36.5, 48.5) * scale, 24.5 * scale, 27.5 * scale, 5.0 * scale));
    p.end();
    return face;
}

} // namespace cardfaces
