#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>

class QWidget;

namespace ui {

// Where a keyboard player's focus goes when the game takes his button away.
//
// Qt moves the focus of a disabled control on to the next control that Tab
// reaches (the boxes that only show a value are not among them), or drops it
// when there is none. The game then usually enables what comes next, Clear
// Cards after a hand or Spin once the reels stop: the first button it enables
// after the player lost his takes the focus, as long as the player has not
// moved meanwhile. A button last pressed with the mouse is left as it is, so
// a mouse player sees what he always saw.
//
// The window may be behind a message box while this happens: Qt then moves
// its focus without a word, so the keeper follows the window's own focus
// widget rather than the application's focus changes alone.
class KeyboardKeeper final : public QObject
{
public:
    explicit KeyboardKeeper(QWidget *client);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusMoved(QWidget *old, QWidget *now);
    void enabledChanged(QWidget *button);
    void giveTo(QWidget *next);
    void forget();

    QWidget *m_window;
    // The window's focus widget as last seen: what had the focus before Qt moved it.
    QPointer<QWidget> m_lastFocus;
    // Set while the player's button is gone: where Qt left the focus (or null).
    bool m_displaced = false;
    QPointer<QWidget> m_parkedOn;
    // The first button enabled since, which is to take the focus.
    QPointer<QWidget> m_next;
    QSet<QObject *> m_byMouse;
    QPointer<QWidget> m_afterMouse;
};

} // namespace ui
