#pragma once

#include <QImage>
#include <QList>
#include <QString>

class Lettering;

struct NamedPicture
{
    QString name;
    QImage image;
    int scale = 1; // 2 for the picture drawn at twice the resolution

    // "card0.png", or "card0@2x.png" for the finer one, as Qt names them.
    QString fileName() const;
    QString label() const;
};

// All pictures beside their names on one sheet for review, enlarged (square
// pixels, no smoothing) to four times the size of the 1x pictures: a picture
// at twice the resolution is enlarged half as much, so the two show their
// detail side by side at one size.
QImage contactSheet(const QList<NamedPicture> &pictures, const Lettering &lettering);
