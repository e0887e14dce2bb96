#pragma once

#include "messages.h"
#include "timers.h"

#include <QCoreApplication>
#include <QList>
#include <QStringList>
#include <functional>

// Stands in for the message box: it records each text and, while the message
// is "open", lets the test look at the windows as the player would see them.
//
// Like the real box it runs the event loop while a message is open, so what
// the program has posted (the settlement, the dealer-done mirror, the window
// guards) really happens under the message. The game timers listed in
// ticksWhileOpen each tick once under every message as well, as if the player
// took a while to press OK.
//
// A message that opens while another is still open is recorded with a mark,
// so any comparison of the texts shows a box stacked on a box.
class RecordedMessages final : public MessageService
{
    Q_OBJECT
public:
    using MessageService::MessageService;

    static inline const QString stackedMark = QStringLiteral(" [over an open message]");

    QStringList texts;
    // Called while the message is open, with its text, after the loop has run.
    std::function<void(const QString &)> whileOpen;
    // Timers that tick once under every message (only those that are running tick).
    QList<GameTimer *> ticksWhileOpen;

    QStringList take()
    {
        QStringList out = texts;
        texts.clear();
        return out;
    }

    // Delivers what has been posted, and what that posts in turn.
    static void runEventLoop()
    {
        // One pass delivers only what was posted before it; reactions queue
        // each other (the mirror, then the settlement), so give them a few.
        for (int pass = 0; pass < 8; ++pass)
            QCoreApplication::processEvents();
    }

protected:
    void present(const QString &text) override
    {
        ++m_depth;
        texts.append(m_depth > 1 ? text + stackedMark : text);
        runEventLoop();
        for (GameTimer *timer : ticksWhileOpen) {
            timer->fire();
            runEventLoop();
        }
        if (whileOpen)
            whileOpen(text);
        runEventLoop();
        --m_depth;
    }

private:
    int m_depth = 0;
};
