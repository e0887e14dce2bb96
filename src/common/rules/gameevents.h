#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class ControlState;

// What happens at a table, told as it happens to whoever follows the game
// beyond its controls: the screen reader's announcer, the keyboard keeper. The
// rules emit these among their steps, each where a watching player sees it;
// a listener changes nothing the rules read, so every step stays in its place.
// A new table gets all its listeners by emitting these.
class GameEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The line through which the table speaks to the player (the dealer's
    // remarks, the supervisor's, the table's own line): each new text it takes
    // is a remark changed. It only changes colour with the themes, too: only
    // new words are news.
    void speakThrough(const ControlState &line);
    // What the line says now, if anything: said to a listener as it comes.
    QString remark() const;

signals:
    // `who` drew `cards` (the two of a deal, or one), making `total`:
    // "You", "KOV", "P1", "P2".
    void cardsDrawn(const QString &who, const QList<int> &cards, int total);
    // A hand was judged, with the message that says how; a hand may be judged
    // twice.
    void handEnded(const QString &result);
    // The window's money, as its cash label now reads.
    void cashChanged(const QString &cash);
    void remarkChanged(const QString &remark);
    // The last reel stopped: what the three show, before what they bring.
    void spinEnded(const QStringList &reels);
    // A song was chosen: its title, as the table now shows it.
    void songChanged(const QString &title);

private:
    const ControlState *m_line = nullptr;
};
