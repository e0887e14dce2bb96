#include "picturedifference.h"
#include "pictures.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// The pixels of a picture (a finer one's ratio of 2 set aside).
QImage load(const QString &name, int scale = 1)
{
    QImage image = QImage(pictures::resourcePath(name, scale)).convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    return image;
}

// A picture laid on white, so see-through pixels compare by what they show.
QImage onWhite(const QImage &image)
{
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    return out;
}

bool isWhite(QRgb p) { return qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255; }
bool isBlack(QRgb p) { return qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0; }
// Ink of a numeral: dark grey to black, never the red of the ace's ring.
bool isInk(QRgb p) { return std::max({qRed(p), qGreen(p), qBlue(p)}) < 140; }
bool isBrightRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 70 && qBlue(p) < 70; }
bool isYellow(QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 80; }

// The smallest rectangle inside `area` that holds every pixel of ink.
QRect inkBox(const QImage &image, const QRect &area)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (isInk(image.pixel(x, y)))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

const QStringList kFaces = {"card0", "card1", "card2", "card3", "card4", "card5",
                            "card6", "card7", "card8", "card9", "card10", "cardace"};

// The top-left and bottom-right corners, where the small indices stand; they
// stop short of the king's portrait and of the ace's photograph and ring.
const QRect kTopLeftCorner(0, 0, 25, 19);
const QRect kBottomRightCorner(48, 80, 25, 17);

// The game's icon for the desktop's menus, at every size it is installed at.
const int kDesktopIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

QImage loadDesktopIcon(int size)
{
    return QImage(QStringLiteral(KOV_ASSETS_DIR "/icons/kovs21-%1.png").arg(size)).convertToFormat(QImage::Format_ARGB32);
}

// The column of the sky back's second line, 4 pixels inside its right edge.
constexpr int kSkyInnerLine = 68;

} // namespace

class AssetsTest : public QObject
{
    Q_OBJECT

private slots:
    void everyPictureLoadsAtItsSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("scale");
        // Each picture at its own size, and drawn at twice the resolution for finer screens.
        for (int scale : {1, 2}) {
            const char *at = scale == 1 ? "" : "@2x";
            for (const QString &face : kFaces)
                QTest::addRow("%s%s", qPrintable(face), at) << face << QSize(73, 97) << scale;
            for (const char *back : {"deckback", "deckbackrb", "deckbackmc"})
                QTest::addRow("%s%s", back, at) << QString(back) << QSize(73, 97) << scale;
            for (const char *portrait : {"kov", "kovrb", "kovmc"})
                QTest::addRow("%s%s", portrait, at) << QString(portrait) << QSize(316, 340) << scale;
            QTest::addRow("kovicon%s", at) << "kovicon" << QSize(16, 16) << scale;
            QTest::addRow("pizzaicon%s", at) << "pizzaicon" << QSize(16, 16) << scale;
        }
    }

    void everyPictureLoadsAtItsSize()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(int, scale);
        QCOMPARE(QImage(pictures::resourcePath(name, scale)).size(), size * scale);
        if (scale == 1) {
            QCOMPARE(pictures::pixmap(name).size(), size);
        } else {
            // The finer picture covers the same place on the screen.
            const QPixmap fine = pictures::finePixmap(name);
            QCOMPARE(fine.size(), size * scale);
            QCOMPARE(fine.deviceIndependentSize(), QSizeF(size));
        }
    }

    void everyPictureButThePizzaIsOpaque_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("scale");
        for (int scale : {1, 2})
            for (const QString &name : kFaces + QStringList{"deckback", "deckbackrb", "deckbackmc", "kov", "kovrb",
                                                            "kovmc", "kovicon"})
                QTest::addRow("%s%s", qPrintable(name), scale == 1 ? "" : "@2x") << name << scale;
    }

    void everyPictureButThePizzaIsOpaque()
    {
        QFETCH(QString, name);
        QFETCH(int, scale);
        const QImage image = load(name, scale);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QVERIFY2(qAlpha(image.pixel(x, y)) == 255, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
    }

    void pizzaSliceIsAYellowTriangleOnTransparency()
    {
        const QImage pizza = load("pizzaicon");
        int transparent = 0;
        int yellow = 0;
        int topping = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QRgb p = pizza.pixel(x, y);
                transparent += qAlpha(p) == 0;
                yellow += qAlpha(p) == 255 && isYellow(p);
                topping += qAlpha(p) == 255 && qRed(p) > 90 && qRed(p) < 180 && qGreen(p) < 40;
            }
        QVERIFY(transparent >= 100);
        QVERIFY(yellow >= 40);
        QVERIFY(topping >= 3);
        // Point down: the slice is wide at the top and narrows to one pixel.
        auto widthOfRow = [&](int y) {
            int n = 0;
            for (int x = 0; x < 16; ++x)
                n += qAlpha(pizza.pixel(x, y)) == 255 && !isBlack(pizza.pixel(x, y)) ? 1 : 0;
            return n;
        };
        QVERIFY(widthOfRow(3) > widthOfRow(8));
        QVERIFY(widthOfRow(8) > widthOfRow(12));
        // The corners around the slice are see-through, the pointer's hot spot is on the black stroke.
        QCOMPARE(qAlpha(pizza.pixel(15, 0)), 0);
        QCOMPARE(qAlpha(pizza.pixel(0, 15)), 0);
        QCOMPARE(qAlpha(pizza.pixel(15, 15)), 0);
        QCOMPARE(pizza.pixel(1, 1), qRgba(0, 0, 0, 255));
    }

    void skyBackHasAFrameAndASecondLineNearTheRightEdge_data()
    {
        QTest::addColumn<int>("scale");
        QTest::newRow("deckback") << 1;
        QTest::newRow("deckback@2x") << 2;
    }

    void skyBackHasAFrameAndASecondLineNearTheRightEdge()
    {
        // At twice the resolution every line is two pixels wide.
        QFETCH(int, scale);
        const int s = scale;
        const QImage sky = load("deckback", s);
        const int right = 73 * s - 1;
        const int bottom = 97 * s - 1;
        for (int i = 0; i < s; ++i) {
            for (int x = 0; x <= right; ++x) {
                QVERIFY2(isBlack(sky.pixel(x, i)), qPrintable(QString::number(x)));
                QVERIFY2(isBlack(sky.pixel(x, bottom - i)), qPrintable(QString::number(x)));
            }
            for (int y = 0; y <= bottom; ++y) {
                QVERIFY2(isBlack(sky.pixel(i, y)), qPrintable(QString::number(y)));
                QVERIFY2(isBlack(sky.pixel(right - i, y)), qPrintable(QString::number(y)));
                QVERIFY2(isBlack(sky.pixel(kSkyInnerLine * s + i, y)), qPrintable(QString::number(y)));
            }
        }
        // One pixel of the 1x back wide each: sky on both sides of the inner line and inside the frame.
        for (int y = s; y < bottom - s; ++y)
            for (int x : {s, kSkyInnerLine * s - 1, kSkyInnerLine * s + s, right - s})
                QVERIFY(!isBlack(sky.pixel(x, y)));
    }

    void eachFinePictureIsItsPictureAtTwiceTheResolution_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("within");
        // Averaged down to 1x, the finer picture is the 1x one but for its finer
        // detail: the glyphs' and lines' edges, the fleece of the clouds, the
        // lobes of the ornament, the brush and grain of the photograph. The
        // slice is drawn with smooth slanted edges where the 1x one has steps.
        for (const QString &face : kFaces)
            QTest::newRow(qPrintable(face)) << face << 3.0;
        QTest::newRow("deckback") << "deckback" << 2.0;
        QTest::newRow("deckbackrb") << "deckbackrb" << 8.0;
        for (const char *portrait : {"kov", "kovrb", "kovmc"})
            QTest::newRow(portrait) << QString(portrait) << 4.0;
        QTest::newRow("kovicon") << "kovicon" << 1.0;
        QTest::newRow("pizzaicon") << "pizzaicon" << 18.0;
    }

    void eachFinePictureIsItsPictureAtTwiceTheResolution()
    {
        QFETCH(QString, name);
        QFETCH(double, within);
        const QImage own = onWhite(load(name));
        const QImage fine = onWhite(load(name, 2));
        const QImage averaged = fine.scaled(own.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double difference = meanDifference(averaged, own);
        QVERIFY2(difference <= within, qPrintable(QString::number(difference)));
        // Not the 1x picture enlarged, pixel for pixel or smoothly: an
        // enlargement averages back down to the 1x picture as well, but carries
        // nothing finer.
        const double fromEnlarged = differenceFromEnlarged(fine, own);
        QVERIFY2(fromEnlarged > 1.0, qPrintable(QString::number(fromEnlarged)));
    }

    void multiColouredBackAtTwiceTheResolutionIsTheSameNoise()
    {
        // Noise has no pixel to match, so the finer back matches in colour and margins.
        const QImage own = load("deckbackmc");
        const QImage fine = load("deckbackmc", 2);
        auto mean = [](const QImage &image, int channel) {
            double sum = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb p = image.pixel(x, y);
                    sum += channel == 0 ? qRed(p) : channel == 1 ? qGreen(p) : qBlue(p);
                }
            return sum / (image.width() * image.height());
        };
        for (int channel = 0; channel < 3; ++channel)
            QVERIFY2(std::abs(mean(own, channel) - mean(fine, channel)) < 6.0, qPrintable(QString::number(channel)));
        for (int x : {0, 1, 2, 3, 4, 5, 140, 141, 142, 143, 144, 145}) {
            int sum = 0;
            for (int y = 0; y < fine.height(); ++y)
                sum += qGray(fine.pixel(x, y));
            QVERIFY2(sum / fine.height() < 25, qPrintable(QString::number(x)));
        }
    }

    void skyBackIsPaleBlueWithClouds()
    {
        const QImage sky = load("deckback");
        int lowestRed = 255;
        int highestRed = 0;
        for (int y = 1; y < 96; ++y)
            for (int x = 1; x < 72; ++x) {
                if (x == kSkyInnerLine)
                    continue;
                const QRgb p = sky.pixel(x, y);
                const QString at = QStringLiteral("(%1, %2)").arg(x).arg(y);
                QVERIFY2(qRed(p) >= 135 && qRed(p) <= 180, qPrintable(at));
                QVERIFY2(qGreen(p) >= 180 && qGreen(p) <= 210, qPrintable(at));
                QVERIFY2(qBlue(p) >= 250, qPrintable(at));
                lowestRed = std::min(lowestRed, qRed(p));
                highestRed = std::max(highestRed, qRed(p));
            }
        // Clouds against clear sky, not one flat colour.
        QVERIFY(highestRed - lowestRed >= 20);
    }

    void redAndBlackBackIsRedAndBlackWithoutFrame()
    {
        const QImage back = load("deckbackrb");
        int red = 0;
        int black = 0;
        int edgeBlack = 0;
        for (int y = 0; y < 97; ++y)
            for (int x = 0; x < 73; ++x) {
                const QRgb p = back.pixel(x, y);
                QVERIFY(qGreen(p) <= 48 && qBlue(p) <= 48);
                red += qRed(p) > 150;
                black += qRed(p) < 30;
                if (x == 0 || y == 0)
                    edgeBlack += isBlack(p);
            }
        QVERIFY(red > 73 * 97 / 5);
        QVERIFY(black > 73 * 97 / 10);
        QVERIFY(edgeBlack < 73 + 97 - 1);
    }

    void multiColouredBackIsColourNoiseWithDarkSides()
    {
        const QImage back = load("deckbackmc");
        // Seven saturated colours on black: red, green, blue, magenta, yellow, cyan and white.
        QHash<int, int> kinds;
        int black = 0;
        for (int y = 0; y < 97; ++y)
            for (int x = 6; x < 67; ++x) {
                const QRgb p = back.pixel(x, y);
                const int r = qRed(p) > 200, g = qGreen(p) > 200, b = qBlue(p) > 200;
                const bool pure = (qRed(p) > 200 || qRed(p) < 40) && (qGreen(p) > 200 || qGreen(p) < 40)
                                  && (qBlue(p) > 200 || qBlue(p) < 40);
                if (pure && (r || g || b))
                    ++kinds[r * 4 + g * 2 + b];
                black += pure && !(r || g || b);
            }
        QCOMPARE(kinds.size(), 7);
        for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
            QVERIFY2(it.value() >= 60, qPrintable(QString::number(it.key())));
        QVERIFY(black >= 300);
        for (int x : {0, 1, 71, 72}) {
            int sum = 0;
            for (int y = 0; y < 97; ++y)
                sum += qGray(back.pixel(x, y));
            QVERIFY2(sum / 97 < 25, qPrintable(QString::number(x)));
        }
    }

    void numeralFacesAreWhiteWithALargeCentreNumeral_data()
    {
        QTest::addColumn<QString>("name");
        for (int value = 0; value <= 9; ++value)
            QTest::newRow(qPrintable(QString::number(value))) << QStringLiteral("card%1").arg(value);
    }

    void numeralFacesAreWhiteWithALargeCentreNumeral()
    {
        QFETCH(QString, name);
        const QImage face = load(name);
        // No frame: the border and the two empty corners are white.
        for (int x = 0; x < 73; ++x) {
            QVERIFY(isWhite(face.pixel(x, 0)));
            QVERIFY(isWhite(face.pixel(x, 96)));
        }
        for (int y = 0; y < 97; ++y) {
            QVERIFY(isWhite(face.pixel(0, y)));
            QVERIFY(isWhite(face.pixel(72, y)));
        }
        QVERIFY(inkBox(face, QRect(50, 0, 23, 30)).isEmpty());
        QVERIFY(inkBox(face, QRect(0, 67, 23, 30)).isEmpty());
        // The centre numeral: about 26 pixels tall, in the middle of the face.
        const QRect centre = inkBox(face, QRect(0, 22, 73, 56));
        QVERIFY2(centre.height() >= 24 && centre.height() <= 29, qPrintable(QString::number(centre.height())));
        QVERIFY(std::abs(centre.center().x() - 36) <= 2);
        QVERIFY(std::abs(centre.center().y() - 48) <= 2);
        // Black, with soft grey edges.
        int black = 0;
        int grey = 0;
        for (int y = centre.top(); y <= centre.bottom(); ++y)
            for (int x = centre.left(); x <= centre.right(); ++x) {
                const int g = qGray(face.pixel(x, y));
                black += g < 30;
                grey += g > 60 && g < 200;
            }
        QVERIFY(black >= 20);
        QVERIFY(grey >= 6);
    }

    void cornerIndicesAreSmallAndUpright_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &face : kFaces)
            QTest::newRow(qPrintable(face)) << face;
    }

    void cornerIndicesAreSmallAndUpright()
    {
        QFETCH(QString, name);
        const QImage face = load(name);
        const QRect topLeft = inkBox(face, kTopLeftCorner);
        const QRect bottomRight = inkBox(face, kBottomRightCorner);
        QVERIFY2(topLeft.height() >= 11 && topLeft.height() <= 14, qPrintable(QString::number(topLeft.height())));
        QVERIFY(topLeft.left() >= 2 && topLeft.top() >= 2);
        QVERIFY(bottomRight.right() <= 70 && bottomRight.bottom() <= 94);
        // The bottom-right index is the same glyph, not turned upside down.
        QCOMPARE(bottomRight.size(), topLeft.size());
        for (int y = 0; y < topLeft.height(); ++y)
            for (int x = 0; x < topLeft.width(); ++x) {
                const int a = qGray(face.pixel(topLeft.topLeft() + QPoint(x, y)));
                const int b = qGray(face.pixel(bottomRight.topLeft() + QPoint(x, y)));
                QVERIFY2(std::abs(a - b) <= 24, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            }
    }

    void kingCardShowsThePortraitReducedAtItsPlace()
    {
        const QImage king = load("card10");
        const QRect place(12, 25, 47, 51);
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x)
                QVERIFY2(!isWhite(king.pixel(x, y)), qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
        for (int x = place.left(); x <= place.right(); ++x) {
            QVERIFY(isWhite(king.pixel(x, place.top() - 1)));
            QVERIFY(isWhite(king.pixel(x, place.bottom() + 1)));
        }
        for (int y = place.top(); y <= place.bottom(); ++y) {
            QVERIFY(isWhite(king.pixel(place.left() - 1, y)));
            QVERIFY(isWhite(king.pixel(place.right() + 1, y)));
        }
        const QImage reduced = load("kov").scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY(meanDifference(king.copy(place), reduced) < 10.0);
    }

    void aceShowsAFaceRingedInRed()
    {
        const QImage ace = load("cardace");
        // The photograph fills its place: colour, not white card.
        const QRect photograph(9, 21, 54, 56);
        int skin = 0;
        for (int y = photograph.top(); y <= photograph.bottom(); ++y)
            for (int x = photograph.left(); x <= photograph.right(); ++x) {
                const QRgb p = ace.pixel(x, y);
                skin += qRed(p) > qGreen(p) + 20 && qGreen(p) > qBlue(p) + 10 && !isBrightRed(p);
            }
        QVERIFY(skin >= 150);
        QVERIFY(isWhite(ace.pixel(4, 40)));
        QVERIFY(isWhite(ace.pixel(68, 40)));
        // A closed ring: every way out from the face crosses thick red.
        const QPointF centre(36, 49);
        for (int i = 0; i < 24; ++i) {
            const double angle = i * 2 * M_PI / 24;
            int run = 0;
            int longest = 0;
            for (double r = 0; r < 60; r += 0.25) {
                const QPoint at = (centre + QPointF(std::cos(angle), std::sin(angle)) * r).toPoint();
                if (!QRect(0, 0, 73, 97).contains(at))
                    break;
                run = isBrightRed(ace.pixel(at)) ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            QVERIFY2(longest * 0.25 >= 3.0, qPrintable(QString::number(i)));
        }
    }

    void themedPortraitsRepaintOnlyTheHair()
    {
        const QImage kov = load("kov");
        const QImage red = load("kovrb");
        const QImage speckled = load("kovmc");
        int changed = 0;
        int disagreements = 0;
        for (int y = 0; y < kov.height(); ++y)
            for (int x = 0; x < kov.width(); ++x) {
                const bool redChanged = red.pixel(x, y) != kov.pixel(x, y);
                const bool speckledChanged = speckled.pixel(x, y) != kov.pixel(x, y);
                changed += redChanged;
                disagreements += redChanged != speckledChanged;
                if (redChanged) {
                    // Only red paint was added, and never on the face, neck or shirt.
                    const QRgb p = red.pixel(x, y);
                    QVERIFY2(qRed(p) >= qGreen(p) && qRed(p) >= qBlue(p),
                             qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
                    QVERIFY2(y < 200, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
                }
            }
        // The hair is a large part of the picture; both themes paint the same hair.
        QVERIFY(changed > kov.width() * kov.height() / 10);
        QVERIFY(disagreements < changed / 100);
        // Face, mouth and collar stay as they were.
        for (QPoint at : {QPoint(158, 200), QPoint(158, 258), QPoint(120, 175), QPoint(60, 320)}) {
            QCOMPARE(red.pixel(at), kov.pixel(at));
            QCOMPARE(speckled.pixel(at), kov.pixel(at));
        }
        // On top of the head: dark hair, solid bright red, and speckles.
        const QPoint crown(160, 45);
        QVERIFY(qGray(kov.pixel(crown)) < 100);
        QVERIFY(isBrightRed(red.pixel(crown)));
        int reds = 0;
        int blues = 0;
        int yellows = 0;
        for (int y = 30; y < 80; ++y)
            for (int x = 110; x < 210; ++x) {
                const QRgb p = speckled.pixel(x, y);
                reds += isBrightRed(p);
                blues += qBlue(p) > 200 && qRed(p) < 80 && qGreen(p) < 80;
                yellows += isYellow(p);
            }
        QVERIFY(reds >= 500);
        QVERIFY(blues >= 500);
        QVERIFY(yellows >= 500);
    }

    void portraitStandsBeforeALightGreyWall()
    {
        const QImage kov = load("kov");
        for (QPoint at : {QPoint(6, 6), QPoint(309, 6), QPoint(6, 200), QPoint(309, 200)}) {
            const QRgb p = kov.pixel(at);
            QVERIFY(qGray(p) > 150);
            QVERIFY(std::abs(qRed(p) - qGreen(p)) < 14 && std::abs(qGreen(p) - qBlue(p)) < 14);
        }
    }

    void iconIsThePortraitReduced()
    {
        const QImage reduced = load("kov").scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY(meanDifference(load("kovicon"), reduced) < 10.0);
    }

    void desktopIconIsTheWindowIconsFaceAtEverySize_data()
    {
        QTest::addColumn<int>("size");
        for (int size : kDesktopIconSizes)
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }

    void desktopIconIsTheWindowIconsFaceAtEverySize()
    {
        QFETCH(int, size);
        const QImage icon = loadDesktopIcon(size);
        QCOMPARE(icon.size(), QSize(size, size));
        // Square and opaque, like the window icon: no see-through corners on a menu.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                QVERIFY2(qAlpha(icon.pixel(x, y)) == 255, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
        // Reduced to 16 pixels it is the window icon: one face in the menu and on the window.
        const QImage reduced = icon.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double fromWindowIcon = meanDifference(reduced, load("kovicon"));
        QVERIFY2(fromWindowIcon < 5.0, qPrintable(QString::number(fromWindowIcon)));
        // And it has the detail of its own size: the portrait reduced, not a smaller icon enlarged.
        const QImage portrait = load("kov").scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double fromPortrait = meanDifference(icon, portrait);
        QVERIFY2(fromPortrait < 2.0, qPrintable(QString::number(fromPortrait)));
    }

    void smallestDesktopIconIsTheWindowIcon()
    {
        QCOMPARE(loadDesktopIcon(16), load("kovicon"));
    }
};

QTEST_MAIN(AssetsTest)
#include "tst_assets.moc"
