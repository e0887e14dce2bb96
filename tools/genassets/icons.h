#pragma once

#include <QImage>

// The two 16 x 16 icons, also used as mouse pointers.
namespace icons {

// The dealer's photograph reduced to 16 x 16.
QImage portrait(const QImage &photograph);
// A slice of pizza, point down, transparent around it; its top-left stroke
// at (1, 1) is the pointer's hot spot.
QImage pizza();

} // namespace icons
