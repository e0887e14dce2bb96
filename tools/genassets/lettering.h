#pragma once

#include <QPainterPath>
#include <QRawFont>
#include <QString>

// Numerals and names drawn as outlines of a font file loaded directly, so the
// pictures come out the same whatever the desktop's font settings are.
class Lettering
{
public:
    // Loads the face from its file; false if the file cannot be read.
    bool load(const QString &fontFile);

    // The outline of a text with its baseline at y = 0, scaled so that a
    // numeral (and a capital) stands `height` pixels tall.
    QPainterPath outline(const QString &text, double height) const;

private:
    QRawFont font;
    double numeralHeight = 0; // at the loaded pixel size
};
