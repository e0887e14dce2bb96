/*
 * Marks a message as open while it is presented, then signals that it closed.
 */
#include "messages.h"

#include <QScopedValueRollback>

void MessageService::show(const QString &text)
{
    {
        QScopedValueRollback<bool> openWhileShown(m_open, true);
        emit opened(text);
        present(text);
    }
    emit closed();
}
