#include "pictures.h"

#include <QHash>

namespace pictures {

QString resourcePath(const QString &asset)
{
    return QStringLiteral(":/pictures/%1.png").arg(asset);
}

QPixmap pixmap(const QString &asset)
{
    static QHash<QString, QPixmap> cache;
    auto it = cache.find(asset);
    if (it == cache.end())
        it = cache.insert(asset, QPixmap(resourcePath(asset)));
    return *it;
}

QIcon icon(const QString &asset) { return QIcon(pixmap(asset)); }

QCursor cursor(const QString &asset)
{
    // The pizza slice points down-right from its top-left stroke; the portrait
    // pointer is aimed from its centre.
    if (asset == QLatin1String("pizzaicon"))
        return QCursor(pixmap(asset), 1, 1);
    return QCursor(pixmap(asset), 8, 8);
}

} // namespace pictures
