#pragma once

#include <QImage>

// The two 16 x 16 icons, also used as mouse pointers, and the game's icon for
// the desktop's menus at the sizes desktops ask for. The two icons are also
// drawn at twice the resolution, 32 x 32, for screens of twice the density.
namespace icons {

// The sizes, in pixels, of the game's square icon for the desktop.
inline constexpr int desktopSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The dealer's photograph reduced to a square of `size` pixels: at 16 the
// window icon (at 32, from the finer photograph, its 2x twin), larger the same
// face for the desktop.
QImage portrait(const QImage &photograph, int size = 16);
// A slice of pizza, point down, transparent around it; its top-left stroke
// at (1, 1) is the pointer's hot spot. At scale 2 the same slice on 32 x 32.
QImage pizza(int scale = 1);

} // namespace icons
