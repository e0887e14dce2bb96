#pragma once

#include <QImage>
#include <QList>
#include <QString>

class Lettering;

struct NamedPicture
{
    QString name;
    QImage image;
};

// All pictures enlarged four times (square pixels, no smoothing) beside their
// names, on one sheet for review.
QImage contactSheet(const QList<NamedPicture> &pictures, const Lettering &lettering);
