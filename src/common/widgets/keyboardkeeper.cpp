#include "keyboardkeeper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QWidget>

namespace ui {

KeyboardKeeper::KeyboardKeeper(QWidget *client) : QObject(client), m_window(client->window())
{
    for (QAbstractButton *button : client->findChildren<QAbstractButton *>())
        button->installEventFilter(this);
    m_lastFocus = m_window->focusWidget();
    connect(qApp, &QApplication::focusChanged, this, &KeyboardKeeper::focusMoved);
}

bool KeyboardKeeper::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_byMouse.insert(button);
        if (button == m_parkedOn)
            forget();
        break;
    case QEvent::KeyPress:
        m_byMouse.remove(button);
        m_afterMouse = nullptr;
        // The player used the control the focus went to: that is his place now.
        if (button == m_parkedOn)
            forget();
        break;
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::MouseFocusReason)
            m_byMouse.insert(button);
        else if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                 || reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason)
            m_byMouse.remove(button);
        break;
    }
    case QEvent::EnabledChange:
        enabledChanged(button);
        break;
    default:
        break;
    }
    return false;
}

void KeyboardKeeper::enabledChanged(QWidget *button)
{
    QWidget *const now = m_window->focusWidget();
    if (!button->isEnabled()) {
        // Qt has already moved the focus on, when this button had it.
        if (button == m_lastFocus && m_window->isEnabled()) {
            // Where Qt put the focus after a mouse press is no keyboard's place either.
            if (!m_displaced && (m_byMouse.contains(button) || button == m_afterMouse)) {
                m_afterMouse = now;
                m_lastFocus = now;
                return;
            }
            m_displaced = true;
            m_parkedOn = now;
            if (m_next == button)
                m_next = nullptr;
        }
    } else if (m_displaced && !m_next) {
        m_next = button;
        // Once the handler that enabled it is done (it may take it away again).
        QMetaObject::invokeMethod(
            this, [this, next = QPointer<QWidget>(button)] { giveTo(next); }, Qt::QueuedConnection);
    }
    m_lastFocus = now;
}

void KeyboardKeeper::focusMoved(QWidget *old, QWidget *now)
{
    if (!now || now->window() != m_window)
        return;
    // Qt moving the focus off a control the game disables is not the player's
    // doing (a window disabled as a whole takes its focus along instead).
    // The disabled control's EnabledChange, which follows, tells the keeper.
    if (old && old->window() == m_window && old->testAttribute(Qt::WA_ForceDisabled))
        return;
    if (now != m_afterMouse)
        m_afterMouse = nullptr;
    if (m_displaced && now != m_parkedOn && now != m_next)
        forget();
    m_lastFocus = now;
}

void KeyboardKeeper::giveTo(QWidget *next)
{
    // A later loss of the keys has its own turn.
    if (!next || next != m_next)
        return;
    const bool stayed = m_window->focusWidget() == m_parkedOn || !m_window->focusWidget();
    if (m_displaced && next->isEnabled() && next->isVisible() && stayed) {
        next->setFocus(Qt::OtherFocusReason);
        m_lastFocus = next;
    }
    forget();
}

void KeyboardKeeper::forget()
{
    m_displaced = false;
    m_parkedOn = nullptr;
    m_next = nullptr;
}

} // namespace ui
