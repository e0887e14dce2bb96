/*
 * Supplies the deterministic building blocks the asset generator paints with: a seeded random
 * number generator, hashed lattice noise and its fractal sum, easing and colour mixing, and
 * whole-image passes for blur, downsampling and grain. The image passes convert to or keep
 * premultiplied ARGB32 and clamp each colour channel to its alpha, so every pixel they write stays
 * a valid premultiplied value. The noise and grain depend only on their seed and coordinates, so
 * the same seed reproduces the same picture.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace raster {

std::uint64_t Rng::next()
{
    // The state advances by a fixed step on every call and is then scrambled, so one seed always
    // yields the same sequence.
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Shifting off 11 bits leaves 53, which the divisor scales into [0, 1), so the result never
// reaches 1.
double Rng::unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }

double Rng::between(double low, double high) { return low + (high - low) * unit(); }

// Because unit() stays below 1, the result runs from 0 to n - 1; for n = 6 and unit() = 0.99 it is
// 5.
int Rng::below(int n) { return int(unit() * n); }

// Hashes the integer corner and seed into [0, 1), so a lattice point gets the same value on every
// call.
double latticeValue(int x, int y, std::uint32_t seed)
{
    std::uint32_t h = seed * 0x27D4EB2DU;
    h ^= std::uint32_t(x) * 0x85EBCA6BU;
    h = (h ^ (h >> 13)) * 0xC2B2AE35U;
    h ^= std::uint32_t(y) * 0x165667B1U;
    h = (h ^ (h >> 16)) * 0x85EBCA6BU;
    h ^= h >> 13;
    h *= 0xC2B2AE35U;
    h ^= h >> 16;
    return double(h) / 4294967296.0;
}

static double fade(double t) { return t * t * (3.0 - 2.0 * t); }

double valueNoise(double x, double y, std::uint32_t seed)
{
    // Flooring rather than truncating keeps negative coordinates on the correct cell, so -0.5
    // lands in cell -1.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int ix = int(fx);
    const int iy = int(fy);
    // The eased fractions hide the lattice grid; x = 2.25 gives cell 2 and t = 0.25, eased to
    // 0.15625.
    const double tx = fade(x - fx);
    const double ty = fade(y - fy);
    const double a = latticeValue(ix, iy, seed);
    const double b = latticeValue(ix + 1, iy, seed);
    const double c = latticeValue(ix, iy + 1, seed);
    const double d = latticeValue(ix + 1, iy + 1, seed);
    const double top = a + (b - a) * tx;
    const double bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

// Expects at least one octave. Each octave doubles the frequency, halves the weight and offsets
// the seed so the layers do not repeat. Dividing by the summed weights, 1.75 for three octaves,
// keeps the result in [0, 1).
double fractalNoise(double x, double y, int octaves, std::uint32_t seed)
{
    double sum = 0.0;
    double weight = 1.0;
    double total = 0.0;
    for (int i = 0; i < octaves; ++i) {
        sum += weight * valueNoise(x, y, seed + std::uint32_t(i) * 101U);
        total += weight;
        weight *= 0.5;
        x *= 2.0;
        y *= 2.0;
    }
    return sum / total;
}

double smoothstep(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

QColor mix(const QColor &a, const QColor &b, double t)
{
    auto channel = [t](int p, int q) { return int(std::lround(p + (q - p) * t)); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}

QImage newLayer(QSize size)
{
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    return layer;
}

// Blurs in two separable passes, first rows from a into b and then columns from b into the output.
// Each pass reaches 3 sigma but at least one pixel, so sigma 1.5 gives radius 5 and 11 taps,
// normalised to sum to 1. Edge pixels repeat beyond the border. Working on premultiplied values
// stops transparent pixels from bleeding their colour into the blur.
QImage gaussianBlur(const QImage &source, double sigma)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    const int radius = std::max(1, int(std::ceil(sigma * 3.0)));
    std::vector<double> kernel(2 * radius + 1);
    double total = 0.0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[i + radius] = std::exp(-(i * i) / (2.0 * sigma * sigma));
        total += kernel[i + radius];
    }
    for (double &k : kernel)
        k /= total;

    // Four channels per pixel, in the order alpha, red, green, blue.
    std::vector<double> a(std::size_t(w) * h * 4);
    std::vector<double> b(a.size());
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            double *p = &a[(std::size_t(y) * w + x) * 4];
            p[0] = qAlpha(line[x]);
            p[1] = qRed(line[x]);
            p[2] = qGreen(line[x]);
            p[3] = qBlue(line[x]);
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double acc[4] = {0, 0, 0, 0};
            for (int i = -radius; i <= radius; ++i) {
                const int sx = std::clamp(x + i, 0, w - 1);
                const double *p = &a[(std::size_t(y) * w + sx) * 4];
                for (int c = 0; c < 4; ++c)
                    acc[c] += kernel[i + radius] * p[c];
            }
            std::copy(acc, acc + 4, &b[(std::size_t(y) * w + x) * 4]);
        }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            double acc[4] = {0, 0, 0, 0};
            for (int i = -radius; i <= radius; ++i) {
                const int sy = std::clamp(y + i, 0, h - 1);
                const double *p = &b[(std::size_t(sy) * w + x) * 4];
                for (int c = 0; c < 4; ++c)
                    acc[c] += kernel[i + radius] * p[c];
            }
            const int alpha = std::clamp(int(std::lround(acc[0])), 0, 255);
            // Rounding can push a colour channel past the blurred alpha, so it is clamped back.
            auto colour = [alpha](double v) { return std::clamp(int(std::lround(v)), 0, alpha); };
            line[x] = qRgba(colour(acc[1]), colour(acc[2]), colour(acc[3]), alpha);
        }
    }
    return out;
}

QImage boxDownsample(const QImage &source, int factor)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Integer division drops any leftover rows or columns; a 633-wide source at factor 2 yields
    // 316.
    const int w = image.width() / factor;
    const int h = image.height() / factor;
    const int n = factor * factor;
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < factor; ++dy) {
                const QRgb *src = reinterpret_cast<const QRgb *>(image.constScanLine(y * factor + dy));
                for (int dx = 0; dx < factor; ++dx) {
                    const QRgb p = src[x * factor + dx];
                    sum[0] += qAlpha(p);
                    sum[1] += qRed(p);
                    sum[2] += qGreen(p);
                    sum[3] += qBlue(p);
                }
            }
            // Rounds to the nearest integer; at factor 2, n is 4 and a sum of 5 averages to (5 +
            // 2) / 4 = 1.
            auto avg = [n](int s) { return (s + n / 2) / n; };
            const int alpha = avg(sum[0]);
            line[x] = qRgba(std::min(avg(sum[1]), alpha), std::min(avg(sum[2]), alpha),
                            std::min(avg(sum[3]), alpha), alpha);
        }
    }
    return out;
}

void addGrain(QImage &image, double strength, std::uint64_t seed)
{
    Rng rng(seed);
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The sum of three uniforms: a soft, roughly bell-shaped grain.
            const double g = (rng.unit() + rng.unit() + rng.unit() - 1.5) * strength;
            const int alpha = qAlpha(line[x]);
            if (alpha == 0)
                continue;
            const int limit = premultiplied ? alpha : 255;
            // In premultiplied images the shift is scaled by alpha, so the visible change stays
            // the same; at alpha 128 a grain of 10 becomes 5.
            const int delta = int(std::lround(g * limit / 255.0));
            auto shift = [&](int v) { return std::clamp(v + delta, 0, limit); };
            line[x] = qRgba(shift(qRed(line[x])), shift(qGreen(line[x])), shift(qBlue(line[x])), alpha);
        }
    }
}

} // namespace raster
