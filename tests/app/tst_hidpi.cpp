#include "cardvalueswindow.h"
#include "fonts.h"
#include "oneplayerwindow.h"
#include "pictures.h"
#include "recordedmessages.h"
#include "recordingjukebox.h"
#include "scriptedrandom.h"
#include "slotswindow.h"
#include "timers.h"
#include "twoplayerwindow.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

#include <cmath>

// The game on a screen of twice the density (as Qt scales it for a 2x screen):
// the deck pile, the card faces and the portraits are drawn from the pictures
// made at twice the resolution, not enlarged from the 1x ones.
class HiDpiTest : public QObject
{
    Q_OBJECT

    struct Game
    {
        ScriptedRandom random;
        RecordedMessages messages;
        RecordingJukebox jukebox;
        OnePlayerWindow frmtw{random, messages, jukebox};
    };

    // What a picture control puts on the screen: its inside, in device pixels.
    static QImage onScreen(QLabel *picture)
    {
        const QPixmap shot = picture->grab(picture->contentsRect());
        return shot.toImage().convertToFormat(QImage::Format_RGB32);
    }

    static QImage art(const QString &asset, int scale)
    {
        return QImage(pictures::resourcePath(asset, scale)).convertToFormat(QImage::Format_RGB32);
    }

    // The picture brought smoothly to `size` device pixels from its art at `scale`.
    static QImage fitted(const QString &asset, int scale, QSize size)
    {
        return art(asset, scale).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    // Mean difference per colour channel, on the scale of 0 to 255.
    static double meanDifference(const QImage &a, const QImage &b)
    {
        double sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                       + std::abs(qBlue(p) - qBlue(q));
            }
        return sum / (3.0 * a.width() * a.height());
    }

    // Shows a window and waits until it is on the screen.
    static bool present(QWidget *window)
    {
        window->show();
        return QTest::qWaitForWindowExposed(window);
    }

    // The picture on the screen is the fine art itself, and it differs clearly
    // from the 1x art enlarged with bilinear filtering to the same pixels (the
    // 1x art that Qt enlarges on its own matches that enlargement to 0.00 here,
    // and to within 0.4 on a real 2x screen). The pictures drawn at 2x stand
    // 1.2 to 4.9 of 255 away from it.
    static void checkDrawnFromTheFineArt(QLabel *picture, const QImage &fine, const QString &asset)
    {
        constexpr double kClearlyApart = 0.8;
        const QImage shown = onScreen(picture);
        QCOMPARE(shown.size(), picture->contentsRect().size() * 2);
        QCOMPARE(shown, fine);
        const double fromEnlarged = meanDifference(shown, fitted(asset, 1, shown.size()));
        qInfo("%s as %s: %.2f of 255 from the 1x art enlarged", qPrintable(picture->objectName()),
              qPrintable(asset), fromEnlarged);
        QVERIFY2(fromEnlarged > kClearlyApart, qPrintable(QString::number(fromEnlarged)));
    }

private slots:
    void initTestCase()
    {
        GameTimer::setClockDriven(false);
        installFontSubstitutes();
        QWidget probe;
        QVERIFY(present(&probe));
        QCOMPARE(probe.devicePixelRatioF(), 2.0);
    }

    void deckPileAndCardFacesComeFromTheFineArt_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("asset");
        QTest::newRow("deck") << "deck" << "deckback";
        QTest::newRow("crd7") << "crd7" << "card7";
        QTest::newRow("crd0c") << "crd0c" << "card0";
        QTest::newRow("dealer10a") << "dealer10a" << "card10";
        QTest::newRow("crdaceb") << "crdaceb" << "cardace";
    }

    void deckPileAndCardFacesComeFromTheFineArt()
    {
        QFETCH(QString, picture);
        QFETCH(QString, asset);

        Game game;
        CardTable &table = game.frmtw.rules().table;
        table.scan(CardTable::Bottom, {7, 11, 0, 0, 0});
        table.scan(CardTable::Top, {10, 0, 0, 0, 0});
        table.showZero(CardTable::Bottom, 2);
        QVERIFY(present(&game.frmtw));

        auto *label = game.frmtw.findChild<QLabel *>(picture);
        QVERIFY(label && label->isVisible());
        checkDrawnFromTheFineArt(label, art(asset, 2), asset);
    }

    void scaledFacesAndPortraitsComeFromTheFineArt_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("asset");
        QTest::newRow("Card Values, the seven") << "frmcv" << "imgcrd7" << "card7";
        QTest::newRow("Card Values, the king") << "frmcv" << "imgcrd10" << "card10";
        QTest::newRow("Lucky Slots, the supervisor") << "frmluckyslots" << "Image1" << "kov";
        QTest::newRow("the dealer on the table") << "frmtw" << "kov" << "kov";
    }

    void scaledFacesAndPortraitsComeFromTheFineArt()
    {
        QFETCH(QString, window);
        QFETCH(QString, picture);
        QFETCH(QString, asset);

        Game game;
        CardValuesWindow frmcv;
        SlotsWindow frmluckyslots(SlotsWindow::Kind::First, game.random, game.messages, [] {});
        QWidget *shown = window == QLatin1String("frmcv")           ? static_cast<QWidget *>(&frmcv)
                         : window == QLatin1String("frmluckyslots") ? static_cast<QWidget *>(&frmluckyslots)
                                                                    : static_cast<QWidget *>(&game.frmtw);
        QVERIFY(present(shown));
        auto *label = shown->findChild<QLabel *>(picture);
        QVERIFY(label && label->isVisible() && label->hasScaledContents());
        // Stretched to its box from the fine art, smoothly, in the screen's own pixels.
        checkDrawnFromTheFineArt(label, fitted(asset, 2, label->contentsRect().size() * 2), asset);
    }

    void windowIconsCarryBothDrawings()
    {
        Game game;
        TwoPlayerWindow frmtw2players(game.random, game.messages);
        const std::pair<QWidget *, QString> windows[] = {{&game.frmtw, QStringLiteral("kovicon")},
                                                         {&frmtw2players, QStringLiteral("pizzaicon")}};
        for (const auto &[window, asset] : windows) {
            const QIcon icon = window->windowIcon();
            const auto image = [&](qreal ratio) {
                return icon.pixmap(QSize(16, 16), ratio).toImage().convertToFormat(QImage::Format_ARGB32);
            };
            // The 16 x 16 icon as it always was, and its finer twin for a 2x screen.
            QCOMPARE(image(1.0), QImage(pictures::resourcePath(asset)).convertToFormat(QImage::Format_ARGB32));
            QCOMPARE(image(2.0),
                     QImage(pictures::resourcePath(asset, 2)).convertToFormat(QImage::Format_ARGB32));
        }
    }
};

int main(int argc, char **argv)
{
    // A screen of twice the density, as Qt gives it to a player with a 2x screen.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    HiDpiTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hidpi.moc"
