/*
 * Shows game messages as modal boxes with an OK button, and tells listeners when one opens and
 * when it closes.
 */
#include "messages.h"

#include <QAccessible>
#include <QMessageBox>
#include <QScopedValueRollback>

void MessageService::show(const QString &text)
{
    {
        // m_open goes back to its former value when the block ends, before closed() is emitted, so
        // closed() handlers see it already restored.
        QScopedValueRollback<bool> openWhileShown(m_open, true);
        emit opened(text);
        present(text);
    }
    emit closed();
}

void BoxMessageService::present(const QString &text)
{
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("KOV's 21!"));
    box.setIcon(QMessageBox::NoIcon);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.setAccessibleName(text);
    box.exec();
}
