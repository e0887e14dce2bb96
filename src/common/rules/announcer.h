#pragma once

#include <QObject>
#include <QString>

class ControlState;

// What a game tells a player who plays by ear, as it happens: the cards just
// dealt with the new total, the money when it changes, the lines the dealer
// and the table speak. The rules say it, at the moment a watching player sees
// it; the window hands it to the screen reader (ui::announce). Nothing of it
// is drawn, so the table looks the same to a player who watches it.
class Announcer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void say(const QString &text) { emit said(text, nullptr); }
    // The money of a cash label, as money: "Cash: $1100."
    void sayCash(const QString &cashText);
    // A line of text that speaks to the player (the dealer's remarks): says
    // what it holds now, if anything, and every new text it takes.
    void follow(const ControlState &line);

signals:
    // `line` is the line whose new text this is, or null: what a hidden
    // window's line said before its newest text nobody saw.
    void said(const QString &text, const QObject *line);
};
