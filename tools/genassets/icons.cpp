#include "icons.h"

namespace icons {

QImage portrait(const QImage &photograph, int size)
{
    // Squeezed like the window icon, so every size shows one face.
    return photograph.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

QImage pizza()
{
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
