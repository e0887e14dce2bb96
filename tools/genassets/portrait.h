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
};

Portrait paintPortrait();

// The photograph itself.
QImage photograph(const Portrait &portrait);
// The same photograph with the hair painted over in solid bright red.
QImage withRedHair(const Portrait &portrait);
// The same photograph with the hair painted over in speckles of red, blue and yellow.
QImage withSpeckledHair(const Portrait &portrait);
