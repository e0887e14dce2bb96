#pragma once

#include <QImage>

// The dealer's portrait, painted as a photograph: a close-up of a smiling young
// man with thick dark hair in front of a light grey wall. The hair is painted
// on a layer of its own whose alpha is the hair mask, so the themed portraits
// repaint the hair and nothing else.
struct Portrait
{
    QImage base; // everything but the scalp hair, opaque
    QImage hair; // the scalp hair, premultiplied; its alpha is the hair mask
    int scale = 1;
};

// The photograph is 316 x 340 at scale 1; at scale 2 the same sitting is
// painted at 632 x 680, with the finer detail that resolution holds.
Portrait paintPortrait(int scale = 1);

// The photograph itself.
QImage photograph(const Portrait &portrait);
// The same photograph with the hair painted over in solid bright red.
QImage withRedHair(const Portrait &portrait);
// The same photograph with the hair painted over in speckles of red, blue and yellow.
QImage withSpeckledHair(const Portrait &portrait);
