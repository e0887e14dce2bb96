#pragma once

#include <QImage>

class Lettering;

// The card faces, 73 x 97: white, no frame, black anti-aliased indices in the
// top-left and bottom-right corners. Each is drawn at a scale of 1 or 2: at 2
// it is 146 x 194, its numerals drawn from the outlines at twice the size.
namespace cardfaces {

constexpr int kWidth = 73;
constexpr int kHeight = 97;

// card0 ... card9: the value large in the centre and small in two corners.
QImage numeral(const Lettering &lettering, int value, int scale = 1);
// card10: K in the corners, the dealer's portrait reduced in the middle. The
// portrait is the one drawn at the same scale.
QImage king(const Lettering &lettering, const QImage &portrait, int scale = 1);
// cardace: 11 in the corners, a blurred photograph of a face ringed by hand in red marker.
QImage ace(const Lettering &lettering, const QImage &photograph, int scale = 1);

} // namespace cardfaces
