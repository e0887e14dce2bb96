#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The pictures bound into the program, by their catalogue names ("card0",
// "deckback", "kov", "pizzaicon", ...). Each is decoded once; every control
// that shows it shares that one copy.
namespace pictures {

QString resourcePath(const QString &asset);
QPixmap pixmap(const QString &asset);
QIcon icon(const QString &asset);
// A mouse pointer made from a 16 x 16 icon.
QCursor cursor(const QString &asset);

} // namespace pictures
