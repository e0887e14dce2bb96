#pragma once

#include <QFont>
#include <QString>

// The windows are laid out for a handful of classic desktop faces. Each is
// mapped once at start-up to a close face that Debian ships (metric-compatible
// where one exists), so the code can keep naming the faces it was laid out for.
void installFontSubstitutes();

QFont gameFont(const QString &family, double points, bool bold = false);

// The default face of the game's controls: "MS Sans Serif" 8.25 point.
QFont defaultFont();
