#include "cardvalueswindow.h"
#include "fonts.h"
#include "oneplayerwindow.h"
#include "picturedifference.h"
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

// The game on a screen finer than 1x, as Qt scales it for the player: twice the
// density, or the 150 % and 125 % that many laptops use (QT_SCALE_FACTOR says
// which; 2 unless set). The deck pile, the card faces and the portraits are
// drawn from the pictures made at twice the resolution, brought to the
// screen's own pixels, not enlarged from the 1x ones.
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

    // Pictures compare by their pixels alone, whatever ratio they carry.
    static QImage pixels(const QImage &image)
    {
        QImage plain = image.convertToFormat(QImage::Format_RGB32);
        plain.setDevicePixelRatio(1);
        return plain;
    }

    // What a picture control puts on the screen: its inside, in device pixels.
    static QImage onScreen(QLabel *picture)
    {
        return pixels(picture->grab(picture->contentsRect()).toImage());
    }

    static QImage art(const QString &asset, int scale)
    {
        return pixels(QImage(pictures::resourcePath(asset, scale)));
    }

    // The picture brought smoothly to `size` device pixels from its art at `scale`.
    static QImage fitted(const QString &asset, int scale, QSize size)
    {
        return art(asset, scale).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    // Shows a window and waits until it is on the screen.
    static bool present(QWidget *window)
    {
        window->show();
        return QTest::qWaitForWindowExposed(window);
    }

    // The picture on the screen, in the screen's own pixels, is the fine art
    // brought smoothly to them (at 2x and its own size, the fine art itself).
    // It stands clearly apart from the 1x art enlarged to the same pixels, pixel
    // for pixel or smoothly, as the 1x art that Qt enlarges on its own would be.
    static void checkDrawnFromTheFineArt(QLabel *picture, const QString &asset)
    {
        constexpr double kClearlyApart = 0.5;
        const QImage shown = onScreen(picture);
        QCOMPARE(shown.size(), picture->contentsRect().size() * picture->devicePixelRatioF());
        QCOMPARE(shown, fitted(asset, 2, shown.size()));
        const double fromEnlarged = differenceFromEnlarged(shown, art(asset, 1));
        qInfo("%s as %s: %.2f of 255 from the 1x art enlarged", qPrintable(picture->objectName()),
              qPrintable(asset), fromEnlarged);
        QVERIFY2(fromEnlarged > kClearlyApart, qPrintable(QString::number(fromEnlarged)));
    }

private slots:
    void initTestCase()
    {
        GameTimer::setClockDriven(false);
        installFontSubstitutes();
        const qreal ratio = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
        QVERIFY2(ratio > 1.0, "a screen finer than 1x");
        QWidget probe;
        QVERIFY(present(&probe));
        QCOMPARE(probe.devicePixelRatioF(), ratio);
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
        checkDrawnFromTheFineArt(label, asset);
    }

    // A card's border meets its face: no pixel of the table's green shows
    // between them (a ring of it showed at 2x), and the border's outer line
    // is the shade it is at 1x, as thick as the screen's pixels allow.
    void aCardsBorderMeetsItsFace_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::newRow("crd7") << "crd7";
        QTest::newRow("crdaceb") << "crdaceb";
        QTest::newRow("dealer10a") << "dealer10a";
    }

    void aCardsBorderMeetsItsFace()
    {
        QFETCH(QString, picture);

        Game game;
        CardTable &table = game.frmtw.rules().table;
        table.scan(CardTable::Bottom, {7, 11, 0, 0, 0});
        table.scan(CardTable::Top, {10, 0, 0, 0, 0});
        QVERIFY(present(&game.frmtw));
        auto *label = game.frmtw.findChild<QLabel *>(picture);
        QVERIFY(label && label->isVisible());

        const QImage card = pixels(label->grab().toImage());
        const qreal ratio = label->devicePixelRatioF();
        QCOMPARE(card.size(), label->size() * ratio);
        const QRgb green = qRgb(0, 128, 0);
        int seen = 0;
        for (int y = 0; y < card.height(); ++y)
            for (int x = 0; x < card.width(); ++x)
                seen += card.pixel(x, y) == green;
        QVERIFY2(seen == 0, qPrintable(QStringLiteral("%1 pixels of the table's green on the card").arg(seen)));

        // The outer line, top left, and the inner one below it, by rows of the screen's pixels.
        const QColor dark = label->palette().color(QPalette::Active, QPalette::Dark);
        const QColor shadow = label->palette().color(QPalette::Active, QPalette::Shadow);
        const int mid = card.width() / 2;
        const int outer = qRound(ratio);
        for (int y = 0; y < outer; ++y)
            QCOMPARE(card.pixel(mid, y), dark.rgb());
        for (int y = outer; y < qRound(2 * ratio); ++y)
            QCOMPARE(card.pixel(mid, y), shadow.rgb());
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
        checkDrawnFromTheFineArt(label, asset);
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
    // A screen of twice the density, as Qt gives it to a player with a 2x
    // screen, unless the run asks for another scale.
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    HiDpiTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hidpi.moc"
