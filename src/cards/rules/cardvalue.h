#pragma once

#include <QList>
#include <QString>

class RandomSource;

// A card is a value from 0 to 11 that counts its own value: 0 is the zero
// card, 10 the king, 11 the ace (always 11, never 1). There is no deck.
namespace cards {

constexpr int kLowest = 0;
constexpr int kAce = 11;
constexpr int kValues = 12;

int draw(RandomSource &random);

// "0" ... "10", "ace": the stem of the picture names of a value.
QString stem(int value);
// "card0" ... "card10", "cardace": the face picture of a value.
QString face(int value);
// "Zero" ... "Ten", "Ace": what a screen reader says for a card.
QString spoken(int value);
// A card as a sentence says it: "a seven", "an eight", "an ace".
QString named(int value);
// What a screen reader says when cards are dealt: "You draw a two and a
// three: 5.", "KOV draws an ace: 21." `who` is "You" or the drawer's name.
QString drawnAnnouncement(const QString &who, const QList<int> &cards, int total);

} // namespace cards
