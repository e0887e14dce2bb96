/*
 * Draws a card as random.choose(kValues) and turns a value into its picture-name stem, its face
 * picture name and its spoken word, with 11 always given as the ace.
 */
#include "cardvalue.h"

#include "randomsource.h"

#include <QStringList>

namespace cards {

int draw(RandomSource &random) { return random.choose(kValues); }

QString stem(int value)
{
    return value == kAce ? QStringLiteral("ace") : QString::number(value);
}

QString face(int value) { return QStringLiteral("card") + stem(value); }

QString spoken(int value)
{
    static const QStringList words = {
        QStringLiteral("Zero"), QStringLiteral("One"), QStringLiteral("Two"),
        QStringLiteral("Three"), QStringLiteral("Four"), QStringLiteral("Five"),
        QStringLiteral("Six"), QStringLiteral("Seven"), QStringLiteral("Eight"),
        QStringLiteral("Nine"), QStringLiteral("Ten"), QStringLiteral("Ace"),
    };
    // QStringList::value gives an empty string for a value outside 0 to 11.
    return words.value(value);
}

} // namespace cards
