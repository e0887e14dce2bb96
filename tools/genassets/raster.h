#pragma once

#include <QColor>
#include <QImage>
#include <cstdint>

// Pixel-level helpers shared by the pictures. Everything here is deterministic:
// the same seeds give the same pictures on every run, with no clock involved.
namespace raster {

// A small seeded generator (splitmix64), so no picture depends on the
// standard library's choice of distributions.
class Rng
{
public:
    explicit Rng(std::uint64_t seed) : state(seed) {}
    std::uint64_t next();
    // A fraction in [0, 1).
    double unit();
    double between(double low, double high);
    // A whole number in [0, n).
    int below(int n);

private:
    std::uint64_t state;
};

// A fraction in [0, 1) fixed by a lattice point and a seed.
double latticeValue(int x, int y, std::uint32_t seed);
// Smoothly interpolated lattice noise in [0, 1).
double valueNoise(double x, double y, std::uint32_t seed);
// Several octaves of value noise, each half as strong and twice as fine, in [0, 1].
double fractalNoise(double x, double y, int octaves, std::uint32_t seed);

double smoothstep(double edge0, double edge1, double x);

// Where the centre of pixel `index` of a picture drawn `scale` times finer
// lies, in the pixels of the 1x picture. At scale 1 it is the index itself,
// exactly, so the 1x pictures keep every bit.
inline double at1x(int index, int scale) { return (index + 0.5) / scale - 0.5; }
// Octaves of noise for a picture drawn `scale` times finer: one more for each
// doubling, so the finer picture carries finer detail, not the same blurred.
inline int octavesAt(int octaves, int scale)
{
    for (; scale >= 2; scale /= 2)
        ++octaves;
    return octaves;
}
QColor mix(const QColor &a, const QColor &b, double t);

// A transparent premultiplied layer.
QImage newLayer(QSize size);
// Gaussian blur of a premultiplied image; the border pixels repeat outwards.
QImage gaussianBlur(const QImage &image, double sigma);
// Averages each factor x factor block into one pixel (premultiplied, so soft
// edges of layers stay clean).
QImage boxDownsample(const QImage &image, int factor);
// Adds a little monochrome grain to the colour of every pixel, leaving alpha alone.
void addGrain(QImage &image, double strength, std::uint64_t seed);

} // namespace raster
