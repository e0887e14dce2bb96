#pragma once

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

} // namespace cards
