#include "messagebox.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// The real message box, closed by a timer the way a player presses OK.
class MessageBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void aPlainModalBoxWithOneOkThatWaits()
    {
        BoxMessageService messages;
        QSignalSpy closed(&messages, &MessageService::closed);
        QString caption, text, buttonText;
        int buttons = -1;
        bool iconless = false, open = false, modal = false;
        QString spoken;

        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            caption = box->windowTitle();
            text = box->text();
            buttons = int(box->buttons().size());
            buttonText = box->buttons().value(0)->text();
            iconless = box->icon() == QMessageBox::NoIcon && box->buttons().value(0)->icon().isNull();
            open = messages.isOpen();
            modal = box->windowModality() == Qt::ApplicationModal;
            spoken = box->accessibleName();
            QCOMPARE(closed.count(), 0);
            box->button(QMessageBox::Ok)->click();
        });
        messages.show(QStringLiteral("You Win!"));

        QCOMPARE(caption, QStringLiteral("KOV's 21!"));
        QCOMPARE(text, QStringLiteral("You Win!"));
        QCOMPARE(buttons, 1);
        QCOMPARE(buttonText.remove(QLatin1Char('&')), QStringLiteral("OK"));
        QVERIFY(iconless);
        QVERIFY(open);
        QVERIFY(modal);
        QCOMPARE(spoken, QStringLiteral("You Win!"));
        QVERIFY(!messages.isOpen());
        QCOMPARE(closed.count(), 1);
    }

    // A window manager draws the caption in a title bar's bold face, with its
    // buttons (close, menu, and on some themes one more), each about as wide
    // as the bar is tall, beside it: a box narrower than that cuts the
    // caption to "KOV's ...".
    void aBoxIsWideEnoughForItsWholeCaption_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("You Win!") << "You Win!";
        QTest::newRow("You bust") << "You bust";
        QTest::newRow("P1 busts!") << "P1 busts!";
        QTest::newRow("a word") << "!";
        QTest::newRow("a long message") << "Congratulations! You have broken the bank and won every dollar there was.";
    }

    void aBoxIsWideEnoughForItsWholeCaption()
    {
        QFETCH(QString, text);
        BoxMessageService messages;
        int width = 0;
        int textWidth = 0;
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            width = box->width();
            textWidth = box->fontMetrics().horizontalAdvance(text);
            box->button(QMessageBox::Ok)->click();
        });
        messages.show(text);

        QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        titleFont.setBold(true);
        const QFontMetrics title(titleFont);
        const int buttons = 3 * (title.height() + 8);
        QVERIFY2(width >= title.horizontalAdvance(QStringLiteral("KOV's 21!")) + buttons,
                 qPrintable(QStringLiteral("%1 pixels").arg(width)));
        // A long message still widens the box as before (up to where it wraps).
        QVERIFY(width >= std::min(textWidth, 400));
    }
};

QTEST_MAIN(MessageBoxTest)
#include "tst_messagebox.moc"
