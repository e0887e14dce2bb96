#pragma once

#include <QString>
#include <functional>

class Announcer;
class ControlState;
class QLineEdit;
class QWidget;

// How the game windows speak to a screen reader beyond what their controls say
// by themselves.
namespace ui {

// Makes a screen reader say each thing the announcer says, on the window that
// holds `client`: each announcement is an object of the notification role,
// shown for it and never drawn. A reader drops what a window says while a
// message box stands over it (or while the window is in the background), so
// what is said then waits until the window is in front again.
void announce(QWidget *client, Announcer &announcer);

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
