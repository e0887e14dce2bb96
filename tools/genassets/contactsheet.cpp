/*
 * Lays out named pictures on one sheet. Each picture is enlarged to four times its scale-1 size
 * with nearest-pixel scaling and has its label drawn in white to its right. Pictures are packed
 * left to right in rows that wrap at the sheet width. A first pass places the items and tracks
 * each row's height, and a second pass paints them once the sheet height is known.
 */
#include "contactsheet.h"

#include "lettering.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr int kZoom = 4;
constexpr int kGap = 24;
constexpr int kSheetWidth = 3000;
constexpr double kNameHeight = 22.0;
} // namespace

QString NamedPicture::fileName() const { return label() + QStringLiteral(".png"); }

QString NamedPicture::label() const
{
    // Scale 1 keeps the bare name, while a picture named card3 at scale 2 is labelled card3@2x.
    return scale == 1 ? name : QStringLiteral("%1@%2x").arg(name).arg(scale);
}

QImage contactSheet(const QList<NamedPicture> &pictures, const Lettering &lettering)
{
    struct Placed
    {
        QPoint at;
        QImage enlarged;
        QPainterPath name;
    };
    QList<Placed> placed;
    int x = kGap;
    int y = kGap;
    int rowHeight = 0;
    for (const NamedPicture &picture : pictures) {
        Placed item;
        // Dividing by the scale makes both sizes come out alike: 73 pixels at scale 1 gives 73*4 =
        // 292, and 146 pixels at scale 2 gives 146*4/2 = 292.
        item.enlarged = picture.image.scaled(picture.image.size() * kZoom / picture.scale,
                                             Qt::IgnoreAspectRatio, Qt::FastTransformation);
        item.name = lettering.outline(picture.label(), kNameHeight);
        const int width = item.enlarged.width() + kGap / 2 + int(item.name.boundingRect().right()) + kGap;
        // The x > kGap test stops an item wider than the sheet from leaving an empty row behind
        // it; such an item starts its row and runs past the edge.
        if (x + width > kSheetWidth && x > kGap) {
            x = kGap;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        item.at = QPoint(x, y);
        x += width;
        rowHeight = std::max(rowHeight, item.enlarged.height());
        placed << item;
    }
    QImage sheet(kSheetWidth, y + rowHeight + kGap, QImage::Format_RGB32);
    sheet.fill(QColor(96, 102, 96));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    for (const Placed &item : placed) {
        p.drawImage(item.at, item.enlarged);
        const QPointF nameAt(item.at.x() + item.enlarged.width() + kGap / 2, item.at.y() + kNameHeight + 4);
        p.fillPath(item.name.translated(nameAt), Qt::white);
    }
    p.end();
    return sheet;
}
