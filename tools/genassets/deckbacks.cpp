#include "deckbacks.h"

#include "raster.h"

#include <algorithm>
#include <cmath>

namespace deckbacks {

namespace {

// What a finer back shows of a cloud that its 1x pixels cannot: fleece as fine
// as the finer back's own pixels, frayed wisps where cloud meets sky and soft
// lumps of shade inside the cloud. Clear sky stays clear. `t` is how much cloud
// the pixel holds, 0 for clear sky and 1 for the thick of a cloud. The 1x back
// is left as it always was.
double withFleece(double t, int x, int y)
{
    const double fleece = raster::fractalNoise(x / 2.4, y / 1.8, 3, 777) - 0.5;
    const double wisps = 4.0 * t * (1.0 - t);
    // No fleece is bluer than clear sky or paler than the thickest cloud.
    return std::clamp(t + fleece * (1.5 * wisps + 0.8 * t), 0.0, 1.0);
}

} // namespace

QImage sky(int scale)
{
    const QColor blue(140, 185, 255);
    const QColor cloud(175, 205, 255);
    const int width = kWidth * scale;
    const int height = kHeight * scale;
    const int octaves = raster::octavesAt(5, scale);
    QImage back(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Clouds drift in wide soft banks; the finer octaves give them their fleece.
            const double n = raster::fractalNoise(raster::at1x(x, scale) / 24.0 + 3.0,
                                                  raster::at1x(y, scale) / 18.0 + 5.0, octaves, 2024);
            double t = raster::smoothstep(0.36, 0.62, n);
            if (scale > 1)
                t = withFleece(t, x, y);
            back.setPixel(x, y, raster::mix(blue, cloud, t).rgb());
        }
    // The frame and the inner line are one pixel of the 1x back wide.
    const QRgb black = qRgb(0, 0, 0);
    for (int i = 0; i < scale; ++i) {
        for (int x = 0; x < width; ++x) {
            back.setPixel(x, i, black);
            back.setPixel(x, height - 1 - i, black);
        }
        for (int y = 0; y < height; ++y) {
            back.setPixel(i, y, black);
            back.setPixel(width - 1 - i, y, black);
            back.setPixel(kSkyInnerLine * scale + i, y, black);
        }
    }
    return back;
}

namespace {

// A folding fractal (each step mirrors the point into one quadrant and inverts
// it in the unit circle): it grows symmetric lobes like a carpet ornament.
// Gives the smallest |x * y| the point passes, whose bands are the lobes.
double ornamentTrap(double x, double y)
{
    constexpr double cx = -0.5;
    constexpr double cy = -0.5;
    double trap = 1e9;
    for (int i = 0; i < 4; ++i) {
        x = std::fabs(x);
        y = std::fabs(y);
        const double d = x * x + y * y;
        x = x / d + cx;
        y = y / d + cy;
        trap = std::min(trap, std::fabs(x * y));
    }
    return trap;
}

} // namespace

QImage redAndBlack(int scale)
{
    const QColor red(236, 16, 16);
    const QColor black(0, 0, 0);
    const QColor darkRed(118, 0, 0);
    // The ornament is laid out in pixels of the 1x back and sampled at this back's own pixels.
    const QPointF centre((kWidth - 1) / 2.0, (kHeight - 1) / 2.0);
    QImage back(kWidth * scale, kHeight * scale, QImage::Format_RGB32);
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x) {
            // Four samples a pixel keep the fine lobes from breaking up.
            double redness = 0.0;
            for (int s = 0; s < 4; ++s) {
                const double px = (x + 0.25 + 0.5 * (s % 2)) / scale - centre.x();
                const double py = (y + 0.25 + 0.5 * (s / 2)) / scale - centre.y();
                const double trap = ornamentTrap(px * 0.025, py * 0.025);
                const bool isRed = std::fmod(std::log(trap + 1e-9) * 0.6 + 100.0, 2.0) < 1.0;
                redness += isRed ? 0.25 : 0.0;
            }
            QColor c = raster::mix(black, red, redness);
            // Dark-red bands, three pixels of the 1x back wide, run both ways
            // across the ornament and make a lattice.
            const double fx = raster::at1x(x, scale);
            const double fy = raster::at1x(y, scale);
            const bool rising = std::fmod(fx + fy + 0.5 + 16 * 16, 16.0) < 3.0;
            const bool falling = std::fmod(fx - fy + 0.5 + 16 * 16, 16.0) < 3.0;
            if (rising || falling)
                c = raster::mix(c, darkRed, 0.75);
            // The small target in the middle: red and black rings.
            const double r = std::hypot(fx - centre.x(), fy - centre.y());
            if (r < 8.5) {
                const int ring = int(r / 1.75);
                c = (ring % 2 == 0) ? red : black;
                if (r < 1.2)
                    c = red;
            }
            back.setPixel(x, y, c.rgb());
        }
    return back;
}

QImage multiColoured(int scale)
{
    static const QRgb colours[] = {qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(0, 0, 255),    qRgb(255, 0, 255),
                                   qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    raster::Rng rng(6060);
    const int width = kWidth * scale;
    QImage back(width, kHeight * scale, QImage::Format_RGB32);
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < width; ++x) {
            // Each diagonal of pixels is cut into short runs of one colour or of
            // black; a finer back has finer streaks of the same length.
            const int streak = x - y;
            const int along = x + y;
            const int length = (2 + int(raster::latticeValue(streak, 0, 61) * 6)) * scale;
            const int offset = int(raster::latticeValue(streak, 1, 62) * length);
            const double pick = raster::latticeValue(streak, (along + offset) / length, 63);
            QRgb c = pick < 0.34 ? qRgb(0, 0, 0) : colours[int((pick - 0.34) / 0.66 * 7)];
            // Single stray pixels break the runs up into noise.
            const double flicker = rng.unit();
            const int stray = rng.below(9);
            if (flicker < 0.14)
                c = stray < 7 ? colours[stray] : qRgb(0, 0, 0);
            // The edges fade to near black.
            const int edge = std::min(x, width - 1 - x);
            if (edge < 4 * scale) {
                const double dim = edge < 3 * scale ? 0.07 : 0.3;
                c = qRgb(int(qRed(c) * dim), int(qGreen(c) * dim), int(qBlue(c) * dim));
            }
            back.setPixel(x, y, c);
        }
    return back;
}

} // namespace deckbacks
