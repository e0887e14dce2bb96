#pragma once

#include <QImage>

// How far apart two pictures look, for the tests of the pictures and of finer screens.

// Mean difference per colour channel of two images of one size, on the scale of 0 to 255.
double meanDifference(const QImage &a, const QImage &b);

// How far `picture` stands from `small` enlarged to its size, both ways an
// enlargement is made: pixel for pixel and smoothly. The nearer of the two
// counts: a picture with detail of its own stands clear of both.
double differenceFromEnlarged(const QImage &picture, const QImage &small);
