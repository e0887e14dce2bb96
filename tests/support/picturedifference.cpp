/*
 * Measures how far apart two pictures look, as a mean per-channel difference, and compares a
 * picture with a small one enlarged in both the blocky and the smooth way, keeping whichever comes
 * nearer.
 */
#include "picturedifference.h"

#include <algorithm>
#include <cstdlib>

double meanDifference(const QImage &a, const QImage &b)
{
    double sum = 0;
    // Both images must be of one size: b is read at a's coordinates, so a's size sets the loop.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    // Each pixel adds up to three channel gaps, so dividing by three times the pixel count gives a
    // mean per channel; black against white yields 255.
    return sum / (3.0 * a.width() * a.height());
}

double differenceFromEnlarged(const QImage &picture, const QImage &small)
{
    const QSize size = picture.size();
    const QImage nearest = small.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QImage smooth = small.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return std::min(meanDifference(picture, nearest), meanDifference(picture, smooth));
}
