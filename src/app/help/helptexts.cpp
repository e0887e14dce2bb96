/*
 * Holds the fixed help texts as lists of lines joined with CRLF. Each text is built once, into a
 * function-local static, on its function's first call. blanks pads lines with runs of spaces so
 * that they keep their typed widths.
 */
#include "helptexts.h"

#include <QStringList>

namespace help {

namespace {

// Appended after every line, the last included, so a text of n lines holds n line ends.
const QLatin1String kLineEnd("\r\n");

// A run of count spaces, as in blanks(81) for a line made only of 81 blanks.
QString blanks(int count) { return QString(count, QLatin1Char(' ')); }

// Adds the line end to each line in order; an empty line still gets its line end, and an empty
// list gives an empty string.
QString joined(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + kLineEnd;
    return text;
}

} // namespace

QString instructions()
{
    // Joined only on the first call (C++ initialises a function-local static once, even across
    // threads); later calls return the same text without joining it again.
    static const QString text = joined({
        QStringLiteral("Instructions:") + blanks(63),
        QStringLiteral(" "),
        blanks(81),
        QStringLiteral("The object of the game is to get as close to 21 as "),
        QStringLiteral("possible without going over. You only get 5 cards to "),
        QStringLiteral("either hit or get as close to 21 as you can. By the end of "),
        QStringLiteral("those 5 cards, the player with the total closer to 21 "),
        QStringLiteral("without going over wins the hand. If the dealer hits 21 "),
        QStringLiteral("after you Stand, he wins twice: Once for getting closest "),
        QStringLiteral("to 21 and another for hitting 21. So be careful when you "),
        QStringLiteral("hit the Stand button!"),
        blanks(81),
        QStringLiteral("    "),
        QStringLiteral("Watch out for the 0 card, as it takes up one of your five "),
        QStringLiteral("cards but doesn't bring you any closer to 21!    "),
        QStringLiteral("  "),
        QStringLiteral("For two players, simply click 2 Players in the options "),
        QStringLiteral("menu. There are no themes for 2 Player mode.        "),
        QStringLiteral("        "),
        QStringLiteral("Click Card Values to see how much each card is worth."),
    });
    return text;
}

QString terms()
{
    // The lines holding a single space separate one term from the next.
    static const QString text = joined({
        QStringLiteral("Terms:"),
        QStringLiteral("  "),
        QStringLiteral("Hit: To take another card from the "),
        QStringLiteral("deck"),
        QStringLiteral(" "),
        QStringLiteral("Stand: To stop taking cards and "),
        QStringLiteral("check who is closer to 21 "),
        QStringLiteral("without going over."),
        QStringLiteral(" "),
        QStringLiteral("Bust: To exceed 21 in your hand's "),
        QStringLiteral("total value."),
        QStringLiteral(" "),
        QStringLiteral("Hand: The collection of cards that "),
        QStringLiteral("are currently being held."),
        QStringLiteral(" "),
        QStringLiteral("Tie: When both the Dealer and the User Stand with the same total value."),
    });
    return text;
}

// The padding counts differ from line to line (17, 5, 17 and 25 blanks), and they are part of the
// returned text.
QString about()
{
    // The names are this game's own: its author, the artist who drew the ace
    // and the studio that publishes it. The artist's surname runs straight on
    // into "for", as the note was first typed.
    static const QString text = joined({
        QStringLiteral("KOV's 21! by Merrick "),
        QStringLiteral("Talbrook") + blanks(17),
        QStringLiteral("06.08.07") + blanks(5),
        blanks(17),
        QStringLiteral("Special thanks to Ida "),
        QStringLiteral("Fennimorewoodfor the picture on "),
        QStringLiteral("the Ace."),
        blanks(25),
        QStringLiteral("Available from "),
        QStringLiteral("KOV Games"),
    });
    return text;
}

} // namespace help
