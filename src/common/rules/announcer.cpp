/*
 * Turns a table's game events into words on the said signal. The line's current remark is said at
 * once, and later remarks, cash changes, reel stops and songs are said as they come. Draws are
 * said only when cardWords is given. Only remarks carry their table as the line; every other event
 * passes null.
 */
#include "announcer.h"

#include "gameevents.h"
#include "moneytext.h"

#include <QList>
#include <QStringList>

#include <utility>

void Announcer::listen(const GameEvents &events, CardWords cardWords)
{
    const QObject *line = &events;
    // A remark already on the line when listening starts is said first, so it is not lost.
    if (const QString remark = events.remark(); !remark.isEmpty())
        emit said(remark, line);
    connect(&events, &GameEvents::remarkChanged, this,
            [this, line](const QString &remark) { emit said(remark, line); });
    if (cardWords) {
        connect(&events, &GameEvents::cardsDrawn, this,
                [this, cardWords = std::move(cardWords)](const QString &who, const QList<int> &drawn, int total) {
                    emit said(cardWords(who, drawn, total), nullptr);
                });
    }
    connect(&events, &GameEvents::cashChanged, this,
            [this](const QString &cash) { emit said(money::spokenCash(cash) + QLatin1Char('.'), nullptr); });
    connect(&events, &GameEvents::spinEnded, this, [this](const QStringList &reels) {
        emit said(QStringLiteral("Reels: %1.").arg(reels.join(QStringLiteral(", "))), nullptr);
    });
    connect(&events, &GameEvents::songChanged, this, [this](const QString &title) {
        // An empty title is not said.
        if (!title.isEmpty())
            emit said(title, nullptr);
    });
}
