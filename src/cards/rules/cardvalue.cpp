/*
 * Draws a card as random.choose(kValues) and gives a value's picture stem, face name and spoken
 * word. It also builds the sentence a screen reader hears when cards are dealt, from those words.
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
    return words.value(value);
}

QString named(int value)
{
    const QString word = spoken(value).toLower();
    // Only "eight" and "ace" start with a or e among the words, so they get "an"; "one" gets "a".
    const bool vowel = word.startsWith(QLatin1Char('a')) || word.startsWith(QLatin1Char('e'));
    return (vowel ? QStringLiteral("an ") : QStringLiteral("a ")) + word;
}

QString drawnAnnouncement(const QString &who, const QList<int> &cards, int total)
{
    // "You" takes the verb without an s ("You draw"); any other name takes "draws".
    const QString whoDraws = who + (who == QLatin1String("You") ? QStringLiteral(" draw") : QStringLiteral(" draws"));
    QStringList names;
    for (int card : cards)
        names << named(card);
    // The first arg fills %1 and %2, and the second fills %3. For example, "You", {2, 3} and 5
    // give "You draw a two and a three: 5."
    return QStringLiteral("%1 %2: %3.").arg(whoDraws, names.join(QStringLiteral(" and ")))
        .arg(total);
}

} // namespace cards
