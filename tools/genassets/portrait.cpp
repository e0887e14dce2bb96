#include "portrait.h"

#include "raster.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>

#include <cmath>
#include <functional>

namespace {

constexpr int kWidth = 316;
constexpr int kHeight = 340;
// The photograph is painted finer and averaged down, which gives every edge
// the softness of a lens: three times finer at 1x; twice at 2x, where the
// photograph's own pixels are already twice as fine.
constexpr int fineness(int scale) { return scale == 1 ? 3 : 2; }

const QColor kRedPaint(250, 12, 12);

// The head is drawn a little smaller than its shapes, hanging from the top of
// the hair, so the neck shows between chin and collar.
const QTransform kHeadPlace = QTransform().translate(158, 12).scale(0.93, 0.93).translate(-158, -12);

using Paint = std::function<void(QPainter &)>;

QColor rgb(int r, int g, int b, int a = 255) { return QColor(r, g, b, a); }

QPainterPath mirrored(const QPainterPath &path)
{
    return QTransform(-1, 0, 0, 1, kWidth, 0).map(path);
}

QPointF mirrored(QPointF point) { return QPointF(kWidth - point.x(), point.y()); }

// A painting surface at the fine resolution of a photograph taken `scale`
// times finer than the 1x one; paint code works in pixels of the 1x photograph.
class Canvas
{
public:
    Canvas(QColor fill, int scale)
        : image(QSize(kWidth, kHeight) * fineness(scale) * scale, QImage::Format_ARGB32_Premultiplied),
          scale(scale), fine(fineness(scale))
    {
        image.fill(fill);
    }

    // The size of the finished photograph.
    QSize photoSize() const { return QSize(kWidth, kHeight) * scale; }

    void draw(const Paint &paint)
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(fine * scale, fine * scale);
        p.setTransform(place, true);
        paint(p);
    }

    // Paints on a layer of its own, softens it with a blur of `sigma` photograph
    // pixels and lays it on: shadows, glows and blushes have no hard edges.
    void soft(double sigma, QPainter::CompositionMode mode, double opacity, const Paint &paint)
    {
        QImage layer;
        if (sigma <= 2.0) {
            layer = raster::newLayer(image.size());
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(fine * scale, fine * scale);
            p.setTransform(place, true);
            paint(p);
            p.end();
            layer = raster::gaussianBlur(layer, sigma * fine * scale);
        } else {
            // Wide blurs lose nothing when worked at the photograph's own size.
            layer = raster::newLayer(photoSize());
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing);
            if (scale != 1)
                p.scale(scale, scale);
            p.setTransform(place, scale != 1);
            paint(p);
            p.end();
            layer = raster::gaussianBlur(layer, sigma * scale)
                        .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        lay(layer, mode, opacity);
    }

    void lay(const QImage &layer, QPainter::CompositionMode mode, double opacity)
    {
        QPainter p(&image);
        p.setCompositionMode(mode);
        p.setOpacity(opacity);
        if (layer.size() == image.size())
            p.drawImage(0, 0, layer);
        else
            p.drawImage(QRect(QPoint(0, 0), image.size()),
                        layer.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }

    QImage image;
    const int scale;
    const int fine; // fine pixels to a pixel of the photograph, each way
    // Where the part being painted sits: the head is drawn in its own place.
    QTransform place;
};

// A layer at the photograph's own size whose pixels come from `shade`, given
// the place of each pixel's centre in pixels of the 1x photograph.
QImage texture(const Canvas &canvas, const std::function<QRgb(double, double)> &shade)
{
    const QSize size = canvas.photoSize();
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            layer.setPixel(x, y, shade(raster::at1x(x, canvas.scale), raster::at1x(y, canvas.scale)));
    return layer;
}

void fill(QPainter &p, const QPainterPath &path, const QBrush &brush)
{
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawPath(path);
}

void stroke(QPainter &p, const QPainterPath &path, const QColor &colour, double width)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void ellipse(QPainter &p, QPointF centre, double rx, double ry, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(centre, rx, ry);
}

// ---- The shapes of the sitter, in photograph pixels --------------------------------------------

QPainterPath facePath()
{
    QPainterPath path(QPointF(158, 84));
    path.cubicTo(198, 84, 229, 106, 232, 150);
    path.cubicTo(235, 180, 234, 200, 229, 222);
    path.cubicTo(224, 246, 210, 270, 190, 288);
    path.cubicTo(178, 298, 166, 301, 158, 301);
    path.cubicTo(150, 301, 138, 298, 126, 288);
    path.cubicTo(106, 270, 92, 246, 87, 222);
    path.cubicTo(82, 200, 81, 180, 84, 150);
    path.cubicTo(87, 106, 118, 84, 158, 84);
    path.closeSubpath();
    return path;
}

QPainterPath leftEarPath()
{
    QPainterPath path(QPointF(90, 158));
    path.cubicTo(78, 146, 62, 154, 63, 178);
    path.cubicTo(64, 200, 72, 220, 93, 232);
    path.closeSubpath();
    return path;
}

QPainterPath neckPath()
{
    QPainterPath path(QPointF(124, 234));
    path.cubicTo(126, 268, 124, 290, 117, 306);
    path.lineTo(158, 356);
    path.lineTo(199, 306);
    path.cubicTo(192, 290, 190, 268, 192, 234);
    path.closeSubpath();
    return path;
}

QPainterPath torsoPath()
{
    QPainterPath path(QPointF(-4, 342));
    path.lineTo(-4, 322);
    path.cubicTo(30, 310, 80, 304, 116, 294);
    path.lineTo(200, 294);
    path.cubicTo(236, 304, 286, 310, 320, 322);
    path.lineTo(320, 342);
    path.closeSubpath();
    return path;
}

QPainterPath collarBandPath()
{
    QPainterPath path(QPointF(110, 302));
    path.cubicTo(112, 284, 130, 276, 158, 276);
    path.cubicTo(186, 276, 204, 284, 206, 302);
    path.lineTo(196, 304);
    path.cubicTo(190, 290, 176, 285, 158, 285);
    path.cubicTo(140, 285, 126, 290, 120, 304);
    path.closeSubpath();
    return path;
}

QPainterPath leftCollarPath()
{
    QPainterPath path(QPointF(112, 298));
    path.lineTo(124, 293);
    path.cubicTo(131, 310, 138, 326, 146, 342);
    path.lineTo(128, 342);
    path.cubicTo(116, 334, 104, 326, 92, 320);
    path.cubicTo(100, 312, 106, 304, 112, 298);
    path.closeSubpath();
    return path;
}

QPainterPath hairlinePath();

// The scalp hair: thick, dark, brushed up from the forehead and over to the
// right from a parting on the left.
QPainterPath hairPath()
{
    QPainterPath path(QPointF(82, 178));
    path.cubicTo(78, 160, 73, 140, 72, 118);
    path.cubicTo(70, 92, 78, 62, 100, 40);
    path.cubicTo(120, 22, 146, 14, 168, 14);
    path.cubicTo(198, 14, 228, 30, 241, 58);
    path.cubicTo(251, 80, 251, 110, 247, 134);
    path.cubicTo(244, 152, 240, 166, 235, 178);
    path.lineTo(227, 178);
    path.connectPath(hairlinePath().toReversed());
    path.closeSubpath();
    return path;
}

// Where the hair meets the face: from the left sideburn up the temple, across
// the forehead and down to the right sideburn.
QPainterPath hairlinePath()
{
    QPainterPath path(QPointF(89, 178));
    path.cubicTo(88, 164, 89, 150, 93, 138);
    path.cubicTo(97, 126, 103, 115, 112, 108);
    path.cubicTo(126, 100, 144, 97, 160, 97);
    path.cubicTo(180, 97, 198, 101, 210, 109);
    path.cubicTo(218, 117, 223, 128, 225, 140);
    path.cubicTo(228, 154, 228, 166, 227, 178);
    return path;
}

// ---- The sitter, part by part ------------------------------------------------------------------

void paintWall(Canvas &canvas)
{
    canvas.draw([](QPainter &p) {
        QLinearGradient light(QPointF(0, 0), QPointF(kWidth, kHeight));
        light.setColorAt(0.0, rgb(222, 222, 219));
        light.setColorAt(1.0, rgb(178, 178, 176));
        p.fillRect(QRectF(0, 0, kWidth, kHeight), light);
    });
    // A painted wall is never quite even: a faint, cloudy unevenness.
    const int octaves = raster::octavesAt(4, canvas.scale);
    const QImage mottle = texture(canvas, [octaves](double x, double y) {
        const double n = raster::fractalNoise(x / 46.0, y / 46.0, octaves, 7001);
        const int v = std::clamp(int(std::lround(128 + (n - 0.5) * 150)), 0, 255);
        return qRgb(v, v, v);
    });
    canvas.lay(mottle, QPainter::CompositionMode_Overlay, 0.22);
    // The lamp throws a soft pool of light on the wall behind the head.
    canvas.soft(30, QPainter::CompositionMode_Screen, 0.35,
                [](QPainter &p) { ellipse(p, QPointF(96, 70), 90, 80, rgb(120, 120, 118)); });
}

void paintCastShadow(Canvas &canvas)
{
    // The head and shoulders throw a soft shadow on the wall down and to the right.
    canvas.soft(13, QPainter::CompositionMode_Multiply, 0.6, [](QPainter &p) {
        p.translate(22, 12);
        const QColor shade = rgb(120, 120, 128);
        fill(p, neckPath(), shade);
        fill(p, torsoPath(), shade);
        p.setTransform(kHeadPlace, true);
        fill(p, hairPath().united(facePath()), shade);
        fill(p, mirrored(leftEarPath()), shade);
    });
}

void paintShirt(Canvas &canvas)
{
    canvas.draw([](QPainter &p) {
        QLinearGradient cloth(QPointF(0, 312), QPointF(kWidth, 340));
        cloth.setColorAt(0.0, rgb(104, 136, 188));
        cloth.setColorAt(0.5, rgb(86, 116, 168));
        cloth.setColorAt(1.0, rgb(52, 74, 118));
        fill(p, torsoPath(), cloth);
        fill(p, collarBandPath(), rgb(48, 66, 104));
    });
    // Folds of the cloth over the shoulders.
    canvas.soft(3, QPainter::CompositionMode_Multiply, 0.5, [](QPainter &p) {
        QPainterPath fold(QPointF(24, 340));
        fold.cubicTo(44, 330, 62, 324, 84, 318);
        stroke(p, fold, rgb(60, 70, 100), 4);
        QPainterPath fold2(QPointF(240, 338));
        fold2.cubicTo(258, 330, 280, 326, 300, 328);
        stroke(p, fold2, rgb(60, 70, 100), 5);
    });
    canvas.soft(4, QPainter::CompositionMode_Screen, 0.35, [](QPainter &p) {
        QPainterPath ridge(QPointF(10, 324));
        ridge.cubicTo(40, 314, 70, 310, 100, 304);
        stroke(p, ridge, rgb(150, 170, 200), 5);
    });
}

void paintNeck(Canvas &canvas)
{
    canvas.draw([](QPainter &p) {
        QLinearGradient skin(QPointF(124, 0), QPointF(196, 0));
        skin.setColorAt(0.0, rgb(214, 160, 128));
        skin.setColorAt(0.6, rgb(190, 136, 106));
        skin.setColorAt(1.0, rgb(150, 100, 78));
        fill(p, neckPath(), skin);
    });
    // The chin's shadow on the throat, darkest right under the jaw.
    canvas.soft(7, QPainter::CompositionMode_Multiply, 0.9, [](QPainter &p) {
        ellipse(p, QPointF(162, 280), 44, 18, rgb(140, 90, 78));
    });
    // The long muscles of the neck run from behind the ears down to the throat.
    canvas.soft(4, QPainter::CompositionMode_Multiply, 0.35, [](QPainter &p) {
        QPainterPath left(QPointF(126, 262));
        left.cubicTo(134, 282, 144, 300, 152, 318);
        stroke(p, left, rgb(180, 124, 104), 5);
        QPainterPath right(QPointF(190, 262));
        right.cubicTo(182, 282, 172, 300, 164, 318);
        stroke(p, right, rgb(150, 100, 84), 6);
    });
    canvas.soft(4, QPainter::CompositionMode_Screen, 0.2, [](QPainter &p) {
        QPainterPath lit(QPointF(130, 290));
        lit.cubicTo(132, 300, 136, 310, 142, 320);
        stroke(p, lit, rgb(200, 160, 140), 5);
    });
    // The hollow at the base of the throat.
    canvas.soft(3, QPainter::CompositionMode_Multiply, 0.5, [](QPainter &p) {
        ellipse(p, QPointF(160, 328), 9, 6, rgb(170, 120, 100));
    });
    canvas.draw([](QPainter &p) {
        QLinearGradient cloth(QPointF(92, 304), QPointF(150, 342));
        cloth.setColorAt(0.0, rgb(120, 152, 204));
        cloth.setColorAt(1.0, rgb(96, 126, 178));
        fill(p, leftCollarPath(), cloth);
        QLinearGradient shaded(QPointF(224, 304), QPointF(166, 342));
        shaded.setColorAt(0.0, rgb(70, 94, 140));
        shaded.setColorAt(1.0, rgb(84, 110, 158));
        fill(p, mirrored(leftCollarPath()), shaded);
    });
    // The collar lies on the shirt and throws a thin shadow.
    canvas.soft(1.5, QPainter::CompositionMode_Multiply, 0.6, [](QPainter &p) {
        QPainterPath edges = leftCollarPath().united(mirrored(leftCollarPath()));
        QPainterPath below = edges.translated(1.5, 2.5).subtracted(edges);
        fill(p, below, rgb(40, 50, 80));
        stroke(p, leftCollarPath(), rgb(60, 76, 112), 0.8);
        stroke(p, mirrored(leftCollarPath()), rgb(40, 52, 84), 0.8);
    });
}

void paintEars(Canvas &canvas)
{
    canvas.draw([](QPainter &p) {
        QLinearGradient lit(QPointF(62, 0), QPointF(92, 0));
        lit.setColorAt(0.0, rgb(230, 170, 140));
        lit.setColorAt(1.0, rgb(200, 142, 114));
        fill(p, leftEarPath(), lit);
        QLinearGradient shaded(QPointF(254, 0), QPointF(224, 0));
        shaded.setColorAt(0.0, rgb(182, 120, 96));
        shaded.setColorAt(1.0, rgb(160, 104, 82));
        fill(p, mirrored(leftEarPath()), shaded);
    });
    // The folds inside the ear and the rim around them.
    canvas.soft(1.8, QPainter::CompositionMode_Multiply, 0.75, [](QPainter &p) {
        QPainterPath concha(QPointF(84, 170));
        concha.cubicTo(74, 164, 70, 178, 72, 190);
        concha.cubicTo(74, 204, 80, 212, 88, 216);
        stroke(p, concha, rgb(160, 96, 82), 4);
        stroke(p, mirrored(concha), rgb(130, 76, 64), 4);
        ellipse(p, QPointF(84, 196), 4, 7, rgb(150, 90, 76));
        ellipse(p, mirrored(QPointF(84, 196)), 4, 7, rgb(120, 70, 60));
    });
    canvas.soft(1.5, QPainter::CompositionMode_Screen, 0.3, [](QPainter &p) {
        QPainterPath rim(QPointF(84, 158));
        rim.cubicTo(72, 154, 66, 164, 67, 180);
        stroke(p, rim, rgb(200, 170, 150), 2.5);
    });
}

void paintFaceSkin(Canvas &canvas)
{
    canvas.draw([](QPainter &p) {
        // Light from the upper left: the face turns from warm highlight to shadow.
        QRadialGradient light(QPointF(150, 178), 100, QPointF(128, 150));
        light.setColorAt(0.0, rgb(246, 206, 178));
        light.setColorAt(0.45, rgb(232, 182, 152));
        light.setColorAt(0.8, rgb(208, 152, 122));
        light.setColorAt(1.0, rgb(176, 118, 92));
        QBrush brush(light);
        brush.setTransform(QTransform().translate(150, 178).scale(1.0, 1.3).translate(-150, -178));
        fill(p, facePath(), brush);
    });
    // The turn of the face away from the light on the right.
    canvas.soft(14, QPainter::CompositionMode_Multiply, 0.9, [](QPainter &p) {
        ellipse(p, QPointF(244, 196), 40, 104, rgb(170, 116, 98));
    });
    // The jaw and the underside of the chin.
    canvas.soft(6, QPainter::CompositionMode_Multiply, 0.5, [](QPainter &p) {
        QPainterPath jaw(QPointF(92, 240));
        jaw.cubicTo(104, 272, 132, 299, 158, 301);
        jaw.cubicTo(184, 299, 212, 272, 224, 240);
        stroke(p, jaw, rgb(170, 112, 92), 7);
    });
    // Rosy cheeks lifted by the smile, each with its highlight.
    canvas.soft(10, QPainter::CompositionMode_Multiply, 0.35, [](QPainter &p) {
        ellipse(p, QPointF(114, 222), 20, 14, rgb(236, 150, 138));
        ellipse(p, QPointF(204, 222), 20, 14, rgb(236, 150, 138));
    });
    canvas.soft(7, QPainter::CompositionMode_Screen, 0.32, [](QPainter &p) {
        ellipse(p, QPointF(118, 206), 12, 8, rgb(200, 160, 140));
        ellipse(p, QPointF(136, 124), 24, 10, rgb(170, 140, 120)); // forehead
    });
    canvas.soft(6, QPainter::CompositionMode_Screen, 0.15, [](QPainter &p) {
        ellipse(p, QPointF(200, 206), 10, 7, rgb(200, 160, 140));
    });
    // The eye sockets under the brow.
    canvas.soft(5, QPainter::CompositionMode_Multiply, 0.6, [](QPainter &p) {
        ellipse(p, QPointF(124, 166), 24, 13, rgb(200, 148, 132));
        ellipse(p, QPointF(193, 166), 24, 13, rgb(186, 134, 118));
    });
    // Temples.
    canvas.soft(8, QPainter::CompositionMode_Multiply, 0.35, [](QPainter &p) {
        ellipse(p, QPointF(92, 160), 10, 22, rgb(190, 136, 116));
        ellipse(p, QPointF(226, 160), 12, 24, rgb(170, 120, 100));
    });
    // The hollows under the cheekbones, and light on the bones above them.
    canvas.soft(7, QPainter::CompositionMode_Multiply, 0.4, [](QPainter &p) {
        p.save();
        p.translate(102, 236);
        p.rotate(20);
        ellipse(p, QPointF(0, 0), 8, 20, rgb(186, 128, 110));
        p.restore();
        p.translate(216, 236);
        p.rotate(-20);
        ellipse(p, QPointF(0, 0), 9, 22, rgb(170, 114, 96));
    });
    canvas.soft(6, QPainter::CompositionMode_Screen, 0.25, [](QPainter &p) {
        ellipse(p, QPointF(104, 190), 9, 7, rgb(200, 170, 150));
    });
    // Skin is never one even colour: a faint blotchiness.
    const int octaves = raster::octavesAt(3, canvas.scale);
    const QImage blotches = texture(canvas, [octaves](double x, double y) {
        const double n = raster::fractalNoise(x / 9.0, y / 9.0, octaves, 5150);
        const int v = std::clamp(int(std::lround(128 + (n - 0.5) * 200)), 0, 255);
        return qRgb(v, std::max(0, v - 6), std::max(0, v - 8));
    });
    QImage skinOnly = raster::newLayer(canvas.photoSize());
    {
        QPainter p(&skinOnly);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath skin = kHeadPlace.map(facePath()).united(neckPath());
        if (canvas.scale != 1)
            skin = QTransform::fromScale(canvas.scale, canvas.scale).map(skin);
        p.setClipPath(skin);
        p.drawImage(0, 0, blotches);
    }
    canvas.lay(skinOnly, QPainter::CompositionMode_Overlay, 0.16);
}

void paintNose(Canvas &canvas)
{
    // The shadow side of the bridge and the wing of the nose.
    canvas.soft(3.5, QPainter::CompositionMode_Multiply, 0.6, [](QPainter &p) {
        QPolygonF bridge({QPointF(164, 168), QPointF(170, 170), QPointF(178, 214), QPointF(168, 220)});
        p.setPen(Qt::NoPen);
        p.setBrush(rgb(176, 118, 98));
        p.drawPolygon(bridge);
    });
    canvas.soft(3.5, QPainter::CompositionMode_Multiply, 0.25, [](QPainter &p) {
        QPolygonF bridge({QPointF(146, 170), QPointF(151, 168), QPointF(148, 212), QPointF(141, 214)});
        p.setPen(Qt::NoPen);
        p.setBrush(rgb(190, 136, 116));
        p.drawPolygon(bridge);
    });
    // Light along the bridge and on the tip.
    canvas.soft(2.5, QPainter::CompositionMode_Screen, 0.4, [](QPainter &p) {
        QPainterPath ridge(QPointF(156, 178));
        ridge.cubicTo(156, 192, 156, 204, 156, 212);
        stroke(p, ridge, rgb(210, 180, 160), 4);
    });
    canvas.soft(2, QPainter::CompositionMode_Screen, 0.5, [](QPainter &p) {
        ellipse(p, QPointF(155, 215), 4.5, 3.5, rgb(220, 190, 170));
    });
    // The wings of the nose.
    canvas.soft(1.4, QPainter::CompositionMode_Multiply, 0.7, [](QPainter &p) {
        QPainterPath left(QPointF(142, 212));
        left.cubicTo(136, 216, 135, 226, 142, 230);
        stroke(p, left, rgb(150, 92, 78), 2.2);
        QPainterPath right(QPointF(174, 212));
        right.cubicTo(181, 216, 182, 226, 175, 230);
        stroke(p, right, rgb(130, 78, 66), 2.4);
    });
    // Under the nose and the nostrils.
    canvas.soft(3, QPainter::CompositionMode_Multiply, 0.55, [](QPainter &p) {
        ellipse(p, QPointF(159, 235), 18, 4.5, rgb(176, 116, 98));
    });
    canvas.soft(1.0, QPainter::CompositionMode_Multiply, 0.85, [](QPainter &p) {
        p.save();
        p.translate(149, 229);
        p.rotate(18);
        ellipse(p, QPointF(0, 0), 5, 2.4, rgb(100, 54, 46));
        p.restore();
        p.translate(168, 229);
        p.rotate(-18);
        ellipse(p, QPointF(0, 0), 5, 2.4, rgb(84, 44, 38));
    });
    // The philtrum above the upper lip.
    canvas.soft(1.8, QPainter::CompositionMode_Multiply, 0.3, [](QPainter &p) {
        ellipse(p, QPointF(158, 242), 3, 5, rgb(190, 130, 112));
    });
}

// The smile lifts the cheeks: the folds from the nose to the corners of the mouth.
void paintSmileLines(Canvas &canvas)
{
    canvas.soft(2.4, QPainter::CompositionMode_Multiply, 0.45, [](QPainter &p) {
        QPainterPath left(QPointF(136, 226));
        left.cubicTo(128, 234, 122, 244, 121, 258);
        stroke(p, left, rgb(168, 108, 92), 3);
        QPainterPath right(QPointF(181, 226));
        right.cubicTo(189, 234, 195, 244, 196, 258);
        stroke(p, right, rgb(150, 94, 80), 3.4);
    });
    canvas.soft(3, QPainter::CompositionMode_Screen, 0.25, [](QPainter &p) {
        QPainterPath left(QPointF(131, 222));
        left.cubicTo(122, 230, 115, 242, 114, 256);
        stroke(p, left, rgb(200, 160, 140), 3);
    });
}

void paintEye(Canvas &canvas, QPointF c, double towardNose, bool shaded)
{
    const double d = towardNose; // +1 when the nose lies to the right of this eye
    const QPointF outer = c + QPointF(-16 * d, 1);
    const QPointF inner = c + QPointF(15 * d, 2.5);
    QPainterPath opening(outer);
    opening.cubicTo(outer + QPointF(7 * d, -10), inner + QPointF(-9 * d, -11), inner);
    opening.cubicTo(inner + QPointF(-6 * d, 6), outer + QPointF(8 * d, 6.5), outer);
    opening.closeSubpath();
    QPainterPath upperLid(outer + QPointF(-0.5 * d, 0.5));
    upperLid.cubicTo(outer + QPointF(7 * d, -10), inner + QPointF(-9 * d, -11), inner);
    QPainterPath lowerLid(inner);
    lowerLid.cubicTo(inner + QPointF(-6 * d, 6), outer + QPointF(8 * d, 6.5), outer);
    QPainterPath crease(outer + QPointF(1 * d, -4));
    crease.cubicTo(outer + QPointF(8 * d, -15), inner + QPointF(-10 * d, -16), inner + QPointF(-1 * d, -6));

    // The lid's crease and the little fold of the smile under the eye.
    canvas.soft(1.3, QPainter::CompositionMode_Multiply, 0.55, [&](QPainter &p) {
        stroke(p, crease, rgb(160, 104, 90), 1.6);
        QPainterPath smileFold(outer + QPointF(4 * d, 7));
        smileFold.cubicTo(c + QPointF(-6 * d, 12), c + QPointF(6 * d, 12), inner + QPointF(-2 * d, 7));
        stroke(p, smileFold, rgb(190, 134, 116), 1.4);
    });

    const QPointF irisCentre = c + QPointF(0.5 * d, 0.5);
    canvas.draw([&](QPainter &p) {
        p.save();
        p.setClipPath(opening);
        // The white of the eye, greyer towards the corners.
        QRadialGradient white(irisCentre, 17);
        white.setColorAt(0.0, shaded ? rgb(214, 206, 198) : rgb(236, 230, 222));
        white.setColorAt(0.7, shaded ? rgb(196, 184, 176) : rgb(220, 208, 200));
        white.setColorAt(1.0, rgb(170, 140, 130));
        fill(p, opening, white);
        // The iris: warm brown, a dark rim, lighter flecks.
        QRadialGradient iris(irisCentre, 7.4);
        iris.setColorAt(0.0, rgb(120, 80, 48));
        iris.setColorAt(0.55, rgb(98, 62, 36));
        iris.setColorAt(0.85, rgb(64, 40, 24));
        iris.setColorAt(1.0, rgb(36, 22, 16));
        p.setBrush(iris);
        p.drawEllipse(irisCentre, 7.4, 7.4);
        p.setPen(QPen(rgb(150, 110, 70, 90), 0.6));
        for (int i = 0; i < 14; ++i) {
            const double a = i * 2 * M_PI / 14 + 0.2;
            p.drawLine(irisCentre + QPointF(std::cos(a), std::sin(a)) * 3.4,
                       irisCentre + QPointF(std::cos(a), std::sin(a)) * 6.4);
        }
        ellipse(p, irisCentre, 3.1, 3.1, rgb(14, 9, 8));
        // The upper lid shades the top of the eyeball.
        QLinearGradient lid(QPointF(0, c.y() - 9), QPointF(0, c.y() + 2));
        lid.setColorAt(0.0, rgb(40, 20, 15, 170));
        lid.setColorAt(1.0, rgb(40, 20, 15, 0));
        fill(p, opening, lid);
        // The catchlight of the lamp, the same in both eyes.
        ellipse(p, irisCentre + QPointF(-2.6, -2.6), 1.7, 1.7, rgb(255, 255, 255, 240));
        ellipse(p, irisCentre + QPointF(2.4, 2.2), 0.8, 0.8, rgb(255, 255, 255, 120));
        p.restore();
        // The pink inner corner.
        ellipse(p, inner + QPointF(-2 * d, -0.5), 2.2, 1.6, rgb(206, 130, 120));
        // Lashes along the upper lid, thickest at the outer end.
        stroke(p, upperLid, rgb(38, 24, 20), 1.9);
        stroke(p, lowerLid, rgb(140, 86, 76, 150), 0.9);
    });
}

void paintBrow(Canvas &canvas, bool left, std::uint64_t seed)
{
    QPainterPath brow(QPointF(145, 156));
    brow.cubicTo(140, 149, 132, 142, 122, 141);
    brow.cubicTo(112, 140, 104, 144, 98, 151);
    brow.cubicTo(106, 148, 114, 147, 122, 148);
    brow.cubicTo(132, 149, 140, 153, 145, 158);
    brow.closeSubpath();
    if (!left)
        brow = mirrored(brow);
    canvas.soft(1.0, QPainter::CompositionMode_SourceOver, 0.85,
                [&](QPainter &p) { fill(p, brow, rgb(44, 30, 24)); });
    // Single hairs, so the brow is not a painted bar.
    canvas.draw([&](QPainter &p) {
        raster::Rng rng(seed);
        const QRectF box = brow.boundingRect();
        for (int i = 0; i < 160; ++i) {
            const QPointF at(rng.between(box.left(), box.right()), rng.between(box.top(), box.bottom()));
            if (!brow.contains(at))
                continue;
            // Hairs grow away from the nose and lie flat along the brow.
            const double along = left ? -1.0 : 1.0;
            const double rise = (left ? (at.x() < 122 ? 0.25 : -0.5) : (at.x() > 194 ? 0.25 : -0.5));
            const QPointF tip = at + QPointF(along * rng.between(3, 6), rise * rng.between(2, 4));
            p.setPen(QPen(rgb(24 + rng.below(30), 16 + rng.below(20), 12 + rng.below(14), 150), 0.5,
                          Qt::SolidLine, Qt::RoundCap));
            p.drawLine(at, tip);
        }
    });
}

void paintMouth(Canvas &canvas)
{
    // The smile lifts the corners above the middle of the lips.
    const QPointF left(130, 250);
    const QPointF right(187, 250);
    QPainterPath upperLip(left);
    upperLip.cubicTo(136, 247, 144, 245, 150, 245);
    upperLip.cubicTo(154, 245, 156, 246.5, 158, 247.5);
    upperLip.cubicTo(160, 246.5, 163, 245, 167, 245);
    upperLip.cubicTo(174, 245, 181, 247, right.x(), right.y());
    upperLip.cubicTo(176, 255, 141, 255, left.x(), left.y());
    upperLip.closeSubpath();

    QPainterPath opening(left);
    opening.cubicTo(141, 255, 176, 255, right.x(), right.y());
    opening.cubicTo(180, 260, 169, 264, 158, 264);
    opening.cubicTo(147, 264, 137, 260, left.x(), left.y());
    opening.closeSubpath();

    QPainterPath lowerLip(right);
    lowerLip.cubicTo(180, 260, 169, 264, 158, 264);
    lowerLip.cubicTo(147, 264, 137, 260, left.x(), left.y());
    lowerLip.cubicTo(139, 267, 148, 272, 158, 272);
    lowerLip.cubicTo(169, 272, 178, 267, right.x(), right.y());
    lowerLip.closeSubpath();

    canvas.draw([&](QPainter &p) {
        // The teeth, in the shadow of the cheeks towards the corners.
        QRadialGradient teeth(QPointF(156, 259), 30);
        teeth.setColorAt(0.0, rgb(240, 234, 222));
        teeth.setColorAt(0.5, rgb(218, 206, 190));
        teeth.setColorAt(0.8, rgb(140, 100, 92));
        teeth.setColorAt(1.0, rgb(80, 44, 40));
        QBrush brush(teeth);
        brush.setTransform(QTransform().translate(156, 259).scale(1.0, 0.5).translate(-156, -259));
        fill(p, opening, brush);
        p.save();
        p.setClipPath(opening);
        // The gap below the upper teeth.
        QPainterPath gap(QPointF(133, 254));
        gap.cubicTo(145, 265.5, 171, 265.5, 184, 254);
        stroke(p, gap, rgb(96, 50, 46), 2.6);
        // The edges between the front teeth.
        p.setPen(QPen(rgb(176, 160, 150, 190), 0.7));
        for (double x : {143.0, 150.5, 158.0, 165.5, 173.0})
            p.drawLine(QPointF(x, 253), QPointF(x + (x - 158) * 0.05, 261 - std::abs(x - 158) * 0.2));
        // The upper lip's shadow on the teeth.
        QLinearGradient lipShadow(QPointF(0, 252), QPointF(0, 258));
        lipShadow.setColorAt(0.0, rgb(60, 30, 25, 110));
        lipShadow.setColorAt(1.0, rgb(60, 30, 25, 0));
        fill(p, opening, lipShadow);
        p.restore();

        QLinearGradient upper(QPointF(0, 245), QPointF(0, 255));
        upper.setColorAt(0.0, rgb(184, 116, 100));
        upper.setColorAt(1.0, rgb(150, 84, 74));
        fill(p, upperLip, upper);
        QLinearGradient lower(QPointF(0, 262), QPointF(0, 273));
        lower.setColorAt(0.0, rgb(168, 98, 86));
        lower.setColorAt(0.5, rgb(190, 122, 106));
        lower.setColorAt(1.0, rgb(194, 132, 114));
        fill(p, lowerLip, lower);
    });
    // The line of the lips, and the corners tucked into the cheeks.
    canvas.soft(0.8, QPainter::CompositionMode_Multiply, 0.8, [&](QPainter &p) {
        QPainterPath line(left);
        line.cubicTo(141, 255, 176, 255, right.x(), right.y());
        stroke(p, line, rgb(120, 60, 56), 1.0);
        QPainterPath leftCorner(left + QPointF(1, 0.5));
        leftCorner.cubicTo(left + QPointF(-2, -1), left + QPointF(-4, -3), left + QPointF(-5, -6));
        stroke(p, leftCorner, rgb(150, 88, 76), 1.4);
        QPainterPath rightCorner(right + QPointF(-1, 0.5));
        rightCorner.cubicTo(right + QPointF(2, -1), right + QPointF(4, -3), right + QPointF(5, -6));
        stroke(p, rightCorner, rgb(140, 80, 70), 1.4);
    });
    // A sheen on the lower lip and the shadow it throws on the chin.
    canvas.soft(1.8, QPainter::CompositionMode_Screen, 0.45, [](QPainter &p) {
        ellipse(p, QPointF(152, 268.5), 8, 1.8, rgb(200, 160, 150));
    });
    canvas.soft(2.5, QPainter::CompositionMode_Multiply, 0.5, [](QPainter &p) {
        ellipse(p, QPointF(159, 278), 13, 3, rgb(176, 118, 100));
    });
    canvas.soft(4, QPainter::CompositionMode_Screen, 0.25, [](QPainter &p) {
        ellipse(p, QPointF(154, 289), 11, 5, rgb(200, 170, 150));
    });
}

void paintHairShadow(Canvas &canvas)
{
    // The hair shades the skin just below its edge.
    canvas.soft(4, QPainter::CompositionMode_Multiply, 0.45, [](QPainter &p) {
        p.translate(2, 4);
        stroke(p, hairlinePath(), rgb(150, 100, 84), 6);
    });
}

// ---- The hair ----------------------------------------------------------------------------------

QPointF hairFlow(QPointF at, std::uint32_t seed)
{
    constexpr double kParting = 114.0;
    const QPointF crown(150, 140);
    QPointF radial = at - crown;
    radial /= std::hypot(radial.x(), radial.y());
    QPointF d;
    if (at.x() < kParting) {
        // Left of the parting the hair is combed down the side of the head.
        d = radial * 0.6 + QPointF(-0.2, 1.0) * 0.8;
    } else {
        // Right of it the hair rises from the forehead and sweeps over to the right.
        const QPointF across(-radial.y(), radial.x());
        d = across * 0.6 + radial * 0.8;
    }
    d /= std::hypot(d.x(), d.y());
    const double turn = (raster::valueNoise(at.x() / 22.0, at.y() / 22.0, seed) - 0.5) * 0.8;
    return QPointF(d.x() * std::cos(turn) - d.y() * std::sin(turn), d.x() * std::sin(turn) + d.y() * std::cos(turn));
}

QImage paintHair(int scale)
{
    Canvas canvas(Qt::transparent, scale);
    canvas.place = kHeadPlace;
    const QPainterPath mass = hairPath();
    // Loose hairs stray a few pixels beyond the outline.
    QPainterPathStroker fuzz;
    fuzz.setWidth(7);
    QPainterPathStroker hairlineBand;
    hairlineBand.setWidth(7);
    const QPainterPath reach = mass.united(fuzz.createStroke(mass)).united(hairlineBand.createStroke(hairlinePath()));

    canvas.draw([&](QPainter &p) {
        QLinearGradient depth(QPointF(90, 30), QPointF(240, 170));
        depth.setColorAt(0.0, rgb(42, 31, 25));
        depth.setColorAt(1.0, rgb(20, 14, 12));
        fill(p, mass, depth);
    });
    // The hair thins out towards the hairline, so the skin shows through a little.
    canvas.soft(2.5, QPainter::CompositionMode_DestinationOut, 0.75,
                [](QPainter &p) { stroke(p, hairlinePath(), Qt::black, 4); });
    // Strands, following the flow of the hair, lighter where the lamp catches them.
    canvas.draw([&](QPainter &p) {
        p.setClipPath(reach);
        raster::Rng rng(4242);
        const QRectF box = reach.boundingRect();
        for (int i = 0; i < 7000; ++i) {
            QPointF at(rng.between(box.left(), box.right()), rng.between(box.top(), box.bottom()));
            if (!reach.contains(at))
                continue;
            const double sheen = std::exp(-std::pow((at.x() - 140) / 56.0, 2) - std::pow((at.y() - 46) / 22.0, 2));
            const double pick = rng.unit();
            int level = int(10 + rng.below(38) + sheen * 80 * pick);
            if (pick > 0.94)
                level += 30;
            const QColor colour = rgb(level + 8, int(level * 0.78) + 4, int(level * 0.64) + 3,
                                      int(rng.between(90, 210)));
            QPainterPath strand(at);
            const int steps = 5 + rng.below(14);
            for (int s = 0; s < steps; ++s) {
                at += hairFlow(at, 77) * 2.0;
                strand.lineTo(at);
            }
            p.setPen(QPen(colour, rng.between(0.4, 1.1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(strand);
        }
    });
    // Depth: the hair darkens where it turns away from the lamp.
    canvas.soft(8, QPainter::CompositionMode_SourceAtop, 0.6, [](QPainter &p) {
        ellipse(p, QPointF(258, 120), 26, 80, rgb(6, 4, 3));
        ellipse(p, QPointF(70, 150), 10, 40, rgb(6, 4, 3));
    });
    canvas.soft(5, QPainter::CompositionMode_SourceAtop, 0.35, [](QPainter &p) {
        QPainterPath parting(QPointF(112, 108));
        parting.cubicTo(114, 86, 116, 64, 122, 40);
        stroke(p, parting, rgb(6, 4, 3), 6);
    });
    canvas.soft(10, QPainter::CompositionMode_SourceAtop, 0.25, [](QPainter &p) {
        p.translate(148, 44);
        p.rotate(-10);
        ellipse(p, QPointF(0, 0), 50, 15, rgb(170, 146, 126));
    });
    return canvas.image;
}

QImage composed(const QImage &base, const QImage &hair)
{
    QImage out = base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.drawImage(0, 0, hair);
    p.end();
    return out.convertToFormat(QImage::Format_RGB32);
}

} // namespace

Portrait paintPortrait(int scale)
{
    Canvas canvas(Qt::white, scale);
    paintWall(canvas);
    paintCastShadow(canvas);
    paintShirt(canvas);
    paintNeck(canvas);
    canvas.place = kHeadPlace;
    paintEars(canvas);
    paintFaceSkin(canvas);
    paintNose(canvas);
    paintSmileLines(canvas);
    paintEye(canvas, QPointF(124, 172), 1.0, false);
    paintEye(canvas, QPointF(193, 172), -1.0, true);
    paintBrow(canvas, true, 31);
    paintBrow(canvas, false, 32);
    paintMouth(canvas);
    paintHairShadow(canvas);

    Portrait portrait;
    // A touch of lens softness, then the grain of the film: both are of the
    // photograph's own pixels, so a finer photograph is the sharper one.
    portrait.base = raster::gaussianBlur(raster::boxDownsample(canvas.image, canvas.fine), 0.55);
    raster::addGrain(portrait.base, 7, 9001);
    portrait.hair = raster::gaussianBlur(raster::boxDownsample(paintHair(scale), fineness(scale)), 0.45);
    raster::addGrain(portrait.hair, 6, 9002);
    portrait.scale = scale;
    return portrait;
}

QImage photograph(const Portrait &portrait) { return composed(portrait.base, portrait.hair); }

QImage withRedHair(const Portrait &portrait)
{
    QImage paint = portrait.hair;
    for (int y = 0; y < paint.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(paint.scanLine(y));
        for (int x = 0; x < paint.width(); ++x) {
            const int a = qAlpha(line[x]);
            line[x] = qRgba(kRedPaint.red() * a / 255, kRedPaint.green() * a / 255, kRedPaint.blue() * a / 255, a);
        }
    }
    return composed(portrait.base, paint);
}

QImage withSpeckledHair(const Portrait &portrait)
{
    static const QRgb speckles[] = {qRgb(240, 16, 16), qRgb(24, 40, 240), qRgb(250, 230, 20)};
    QImage paint = portrait.hair;
    for (int y = 0; y < paint.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(paint.scanLine(y));
        for (int x = 0; x < paint.width(); ++x) {
            // Dabs of two by two pixels of the 1x photograph, each row of dabs
            // shifted by one: a speckle, not a grid.
            const int px = x / portrait.scale;
            const int py = y / portrait.scale;
            const int cellX = (px + (py / 2) % 2) / 2;
            const int cellY = py / 2;
            const QRgb c = speckles[int(raster::latticeValue(cellX, cellY, 555) * 3)];
            const int a = qAlpha(line[x]);
            line[x] = qRgba(qRed(c) * a / 255, qGreen(c) * a / 255, qBlue(c) * a / 255, a);
        }
    }
    return composed(portrait.base, paint);
}
