/*
 * Draws fractions from a clock- or device-seeded 64-bit Mersenne Twister and maps them onto n
 * outcomes.
 */
#include "randomsource.h"

#include <algorithm>
#include <chrono>
#include <cmath>

int RandomSource::choose(int n)
{
    const double r = next();
    // With n = 6 and r = 0.5, k is 3; the clamp keeps k within 0 to n - 1 even if the product
    // rounds up to n.
    const int k = static_cast<int>(std::floor(r * n));
    return std::clamp(k, 0, n - 1);
}

double ClockSeededRandom::next()
{
    // generate_canonical can round up to 1.0 on some libraries; keep r below 1.
    const double r = std::generate_canonical<double, 53>(m_engine);
    return r < 1.0 ? r : std::nextafter(1.0, 0.0);
}

void ClockSeededRandom::seedFromClock()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    m_engine.seed(static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}
