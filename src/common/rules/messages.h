#pragma once

#include <QObject>
#include <QString>

// The games talk to the player through modal messages with one OK button.
// show() returns once the player has pressed OK. Only one message of the
// program is open at a time: timers whose handlers could show a message look
// at isOpen() and let their tick pass, and closed() tells them to look again.
class MessageService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void show(const QString &text);
    bool isOpen() const { return m_open; }

signals:
    void opened(const QString &text);
    void closed();

protected:
    // Blocks until OK.
    virtual void present(const QString &text) = 0;

private:
    bool m_open = false;
};
