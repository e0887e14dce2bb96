#include "messagebox.h"

#include <QAbstractButton>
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
};

QTEST_MAIN(MessageBoxTest)
#include "tst_messagebox.moc"
