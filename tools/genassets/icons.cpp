#include "icons.h"

#include <QPainter>
#include <QPainterPath>

namespace icons {

namespace {

// The slice drawn as shapes on a 32 x 32 grid, two pixels to each pixel of
// the 16 x 16 slice: the same outline, cheese, topping and stroke, with
// smooth slanted edges.
QImage pizzaAt2x()
{
    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    // The slice's corners lie on the middles of the 1x outline's corner pixels.
    QPainterPath slice(QPointF(5, 5));
    slice.lineTo(29, 5);
    slice.lineTo(17, 29);
    slice.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 0));
    p.drawPath(slice);
    // Spots of topping where the 1x slice has its dark-red pixels.
    p.setBrush(QColor(128, 0, 0));
    p.drawEllipse(QPointF(12, 10), 2.2, 2.2);
    p.drawEllipse(QPointF(22, 12), 2.2, 2.2);
    p.drawEllipse(QPointF(16, 18), 2.2, 2.2);
    p.drawEllipse(QPointF(17.5, 22.5), 1.6, 1.6);
    // The black outline, and the short stroke at the top-left corner that the pointer aims with.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPath(slice);
    p.drawLine(QPointF(1, 1), QPointF(5, 5));
    p.end();
    return icon.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

QImage portrait(const QImage &photograph, int size)
{
    // Squeezed like the window icon, so every size shows one face.
    return photograph.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

QImage pizza(int scale)
{
    if (scale == 2)
        return pizzaAt2x();

    // k black outline, y cheese, r topping, . transparent.
    static const char *const rows[16] = {
        "k...............",
        ".k..............",
        "..kkkkkkkkkkkkk.",
        "..kyyyyyyyyyyyk.",
        "...kyrryyyyyyk..",
        "...kyrryyyrryk..",
        "....kyyyyyrrk...",
        "....kyyyyyyyk...",
        ".....kyrryyk....",
        ".....kyrryyk....",
        "......kyyyk.....",
        "......kyyrk.....",
        ".......kyk......",
        ".......kyk......",
        "........k.......",
        "................",
    };
    QImage icon(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            QRgb c = qRgba(0, 0, 0, 0);
            switch (rows[y][x]) {
            case 'k': c = qRgb(0, 0, 0); break;
            case 'y': c = qRgb(255, 255, 0); break;
            case 'r': c = qRgb(128, 0, 0); break;
            default: break;
            }
            icon.setPixel(x, y, c);
        }
    return icon;
}

} // namespace icons
