#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// The pictures bound into the program, by their catalogue names ("card0",
// "deckback", "kov", "pizzaicon", ...). Each is drawn twice: at its own size
// and at twice the resolution ("card0@2x"), for screens of twice the density.
// Each is decoded once; every control that shows it shares that one copy.
namespace pictures {

// The file of the picture drawn at `scale` (1 or 2).
QString resourcePath(const QString &asset, int scale = 1);
// The picture at its own size.
QPixmap pixmap(const QString &asset);
// The picture drawn at twice the resolution: twice as many pixels each way,
// with a device pixel ratio of 2, so it covers the same place on the screen.
QPixmap finePixmap(const QString &asset);
// The picture to cover `size` (device-independent pixels) on a screen of
// `ratio` device pixels to one: from the finest art, smoothly brought to the
// screen's own pixels, with the screen's device pixel ratio. At 1x and the
// picture's own size this is the picture itself.
QPixmap pixmapFor(const QString &asset, QSize size, qreal ratio);
// Both drawings, so a window icon is sharp on either kind of screen.
QIcon icon(const QString &asset);
// A mouse pointer made from a 16 x 16 icon.
QCursor cursor(const QString &asset);

} // namespace pictures
