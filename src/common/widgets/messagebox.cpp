#include "messagebox.h"

#include <QAbstractButton>
#include <QMessageBox>

void BoxMessageService::present(const QString &text)
{
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("KOV's 21!"));
    box.setIcon(QMessageBox::NoIcon);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    box.setStandardButtons(QMessageBox::Ok);
    // Plain OK, as on the desktops the game was made for: no picture on the button either.
    if (QAbstractButton *ok = box.button(QMessageBox::Ok))
        ok->setIcon(QIcon());
    box.setWindowModality(Qt::ApplicationModal);
    box.setAccessibleName(text);
    box.exec();
}
