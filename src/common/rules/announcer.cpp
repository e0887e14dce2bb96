#include "announcer.h"

#include "controlstate.h"
#include "moneytext.h"

#include <memory>

void Announcer::sayCash(const QString &cashText)
{
    say(money::spokenCash(cashText) + QLatin1Char('.'));
}

void Announcer::follow(const ControlState &line)
{
    // The line also changes colour with the themes: only new words are news.
    auto heard = std::make_shared<QString>(line.text());
    if (!heard->isEmpty())
        emit said(*heard, &line);
    connect(&line, &ControlState::changed, this, [this, &line, heard] {
        if (line.text() == *heard)
            return;
        *heard = line.text();
        if (!heard->isEmpty())
            emit said(*heard, &line);
    });
}
