#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class GameEvents;

// What a table tells a player who plays by ear, in words, as its game events
// come: the cards just drawn with the new total, the money when it changes,
// the reels as they stop, the lines the table speaks. The window hands the
// words to the screen reader (ui::announce). Nothing of it is drawn, so the
// table looks the same to a player who watches it.
class Announcer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // How a table of cards words a draw ("You draw a two and a three: 5.");
    // the rules of cards know the names of the cards.
    using CardWords = std::function<QString(const QString &who, const QList<int> &cards, int total)>;

    // Says what the table's line says now, if anything, then words every
    // event of the table as it comes.
    void listen(const GameEvents &events, CardWords cardWords = {});

signals:
    // `line` is the table whose remark this is, or null: what a hidden
    // window's line said before its newest text nobody saw.
    void said(const QString &text, const QObject *line);
};
