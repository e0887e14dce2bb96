/*
 * Turns a cash label's text into spoken money, said as a sentence.
 */
#include "announcer.h"

#include "moneytext.h"

void Announcer::sayCash(const QString &cashText)
{
    say(money::spokenCash(cashText) + QLatin1Char('.'));
}
