#pragma once

#include "messages.h"

#include <QStringList>
#include <functional>

// Stands in for the message box: it records each text and, while the message
// is "open", lets the test look at the windows as the player would see them.
class RecordedMessages final : public MessageService
{
    Q_OBJECT
public:
    using MessageService::MessageService;

    QStringList texts;
    // Called while the message is open, with its text.
    std::function<void(const QString &)> whileOpen;

    QStringList take()
    {
        QStringList out = texts;
        texts.clear();
        return out;
    }

protected:
    void present(const QString &text) override
    {
        texts.append(text);
        if (whileOpen)
            whileOpen(text);
    }
};
