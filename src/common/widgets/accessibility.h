#pragma once

#include <QString>
#include <functional>

class Announcer;
class ControlState;
class MessageService;
class QLineEdit;
class QWidget;

// How the game windows speak to a screen reader beyond what their controls say
// by themselves.
namespace ui {

// Makes a screen reader say each thing the announcer says, on the window that
// holds `client`, in the order said: what is said together is one object of
// the notification role, shown for it and never drawn. What is said while the
// window is behind a message box or in the background waits until the window
// is in front again; what is said just before a message comes up (the card
// that brought it) is told before the message, which Orca then reads after it.
void announce(QWidget *client, Announcer &announcer, MessageService &messages);
// The clock, in milliseconds, by which a notice is old enough to be used for
// new words; null gives back the steady clock. For tests.
void setNoticeClock(qint64 (*now)());

// Keeps a keyboard player's focus on a button when the game takes his own
// away (see KeyboardKeeper).
void keepKeyboardPlace(QWidget *client);

// A box that shows a value the game keeps writing (the clock, a total): with
// a screen reader in it, every rewrite would be read aloud over everything
// else. Its rewrites in scope of a QuietRewrite are kept from the reader; what
// the player types there is not, and the reader still finds the whole value
// whenever it asks for the box's text.
void keepRewritesQuiet(QLineEdit *box);
// While one lives, the quiet box given (if any; null is none) tells the
// reader nothing.
class QuietRewrite
{
public:
    explicit QuietRewrite(QWidget *widget);
    ~QuietRewrite();
    QuietRewrite(const QuietRewrite &) = delete;
    QuietRewrite &operator=(const QuietRewrite &) = delete;

private:
    QWidget *m_previous;
};

// Keeps a control that only repeats what another says (the "$" beside the
// cash, whose name says the money) out of a reader's review.
void hideFromReader(QWidget *widget);

// Names a control that shows a value by what it is and what it shows ("Cash:
// $1000"), kept up with every change of its state, so flat review and Where Am
// I tell whose value it is and still tell the value.
void nameWithValue(QWidget *widget, ControlState &state,
                   std::function<QString(const QString &text)> name);

} // namespace ui
