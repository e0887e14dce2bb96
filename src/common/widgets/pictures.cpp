#include "pictures.h"

#include <QHash>
#include <QImageReader>

#include <cmath>

namespace pictures {

QString resourcePath(const QString &asset, int scale)
{
    if (scale == 1)
        return QStringLiteral(":/pictures/%1.png").arg(asset);
    return QStringLiteral(":/pictures/%1@%2x.png").arg(asset).arg(scale);
}

namespace {

// Every picture is a PNG, which Qt reads itself. Told so, the reader does not
// first load each image plugin there is (and the libraries under them) to ask
// whether it knows the format better.
QPixmap readPng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace

QPixmap pixmap(const QString &asset)
{
    static QHash<QString, QPixmap> cache;
    auto it = cache.find(asset);
    if (it == cache.end())
        it = cache.insert(asset, readPng(resourcePath(asset)));
    return *it;
}

QPixmap finePixmap(const QString &asset)
{
    static QHash<QString, QPixmap> cache;
    auto it = cache.find(asset);
    if (it == cache.end()) {
        QPixmap fine = readPng(resourcePath(asset, 2));
        fine.setDevicePixelRatio(2);
        it = cache.insert(asset, fine);
    }
    return *it;
}

QPixmap pixmapFor(const QString &asset, QSize size, qreal ratio)
{
    const QPixmap own = pixmap(asset);
    if (ratio <= 1.0 && size == own.size())
        return own;
    const QPixmap source = ratio > 1.0 ? finePixmap(asset) : own;
    const QSize pixels(int(std::lround(size.width() * ratio)), int(std::lround(size.height() * ratio)));
    if (pixels == source.size() && ratio == source.devicePixelRatio())
        return source;

    // Every card slot of a size shares one copy, as they share the picture.
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1 %2x%3 %4").arg(asset).arg(pixels.width()).arg(pixels.height()).arg(ratio);
    auto it = cache.find(key);
    if (it == cache.end()) {
        QPixmap fitted = QPixmap::fromImage(
            source.toImage().scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        fitted.setDevicePixelRatio(ratio);
        it = cache.insert(key, fitted);
    }
    return *it;
}

QIcon icon(const QString &asset)
{
    QIcon both(pixmap(asset));
    both.addPixmap(finePixmap(asset));
    return both;
}

QCursor cursor(const QString &asset)
{
    // The pizza slice points down-right from its top-left stroke; the portrait
    // pointer is aimed from its centre.
    if (asset == QLatin1String("pizzaicon"))
        return QCursor(pixmap(asset), 1, 1);
    return QCursor(pixmap(asset), 8, 8);
}

} // namespace pictures
