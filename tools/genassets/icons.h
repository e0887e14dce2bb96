#pragma once

#include <QImage>

// The two 16 x 16 icons, also used as mouse pointers. Each is drawn at a scale
// of 1 or 2: at 2 it is 32 x 32, for screens of twice the density.
namespace icons {

// The dealer's photograph reduced to 16 x 16 (from the photograph of the same scale).
QImage portrait(const QImage &photograph, int scale = 1);
// A slice of pizza, point down, transparent around it; its top-left stroke
// at (1, 1) is the pointer's hot spot.
QImage pizza(int scale = 1);

} // namespace icons
