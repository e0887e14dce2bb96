/*
 * Holds a control's shown values. changed() is emitted only when a setter really alters a value,
 * so bound widgets and listeners react only to real changes.
 */
#include "controlstate.h"

ControlState::ControlState(const QString &name, ControlInit init)
    : m_enabled(init.enabled), m_visible(init.visible), m_text(std::move(init.text))
{
    setObjectName(name);
}

void ControlState::setEnabled(bool on)
{
    // Setting the same value again returns here and emits nothing; every setter below follows this
    // rule.
    if (m_enabled == on)
        return;
    m_enabled = on;
    emit changed();
}

void ControlState::setVisible(bool on)
{
    if (m_visible == on)
        return;
    m_visible = on;
    emit changed();
}

void ControlState::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit changed();
}

void ControlState::setBackground(const Colour &colour)
{
    if (m_background == colour)
        return;
    m_background = colour;
    emit changed();
}

void ControlState::setForeground(const Colour &colour)
{
    if (m_foreground == colour)
        return;
    m_foreground = colour;
    emit changed();
}
