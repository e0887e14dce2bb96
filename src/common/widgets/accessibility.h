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

// Keeps a keyboard player's focus on a button when the game takes his own
// away (see KeyboardKeeper).
void keepKeyboardPlace(QWidget *client);

// The game clock's box: the program rewrites it every tick, and a screen reader
// in it would read each count aloud over everything else. Its rewrites are
// kept from the reader; what the player types there is not, and the reader
// still finds the count whenever it asks for the box's text.
void keepRewritesQuiet(QLineEdit *box);
// True while a rewrite of a quiet box is under way (the binding asks).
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

// Names a control that shows a value by what it is and what it shows ("Cash:
// $1000"), kept up with every change of its state, so flat review and Where Am
// I tell whose value it is and still tell the value.
void nameWithValue(QWidget *widget, ControlState &state,
                   std::function<QString(const QString &text)> name);

} // namespace ui
