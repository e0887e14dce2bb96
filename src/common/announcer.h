#pragma once

#include <QObject>
#include <QString>

// What a game tells a player who plays by ear, as it happens: the cards just
// dealt with the new total, the money when it changes. The rules say it; the
// window hands it to the screen reader (ui::announce). Nothing of it is drawn,
// so the table looks the same to a player who watches it.
class Announcer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void say(const QString &text) { emit said(text); }
    // The money of a cash label, as money: "Cash: $1100."
    void sayCash(const QString &cashText);

signals:
    void said(const QString &text);
};
