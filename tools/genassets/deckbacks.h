#pragma once

#include <QImage>

// The three deck backs, 73 x 97, one per colour theme of the table. Each is
// drawn at a scale of 1 or 2: at 2 it is 146 x 194, the same back with twice
// the detail, for screens of twice the density.
namespace deckbacks {

constexpr int kWidth = 73;
constexpr int kHeight = 97;
// The sky back's second black line stands 4 pixels inside its right edge.
constexpr int kSkyInnerLine = kWidth - 1 - 4;

// Pale blue sky and clouds, a black frame and a second line near the right edge.
QImage sky(int scale = 1);
// Red and black fractal lobes under a dark-red lattice, a concentric motif in the centre.
QImage redAndBlack(int scale = 1);
// Streaks of bright colour noise on black, dark at the left and right edges.
QImage multiColoured(int scale = 1);

} // namespace deckbacks
