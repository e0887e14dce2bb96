#pragma once

#include <QColor>
#include <QObject>
#include <QString>

// How a control stands when its window is created.
struct ControlInit
{
    bool enabled = true;
    bool visible = true;
    QString text;
};

// What a control of a game window shows, held by the window's rules as plain
// values. The window binds each control to one of these and renders every
// change at once, so the screen behind an open message is what the rules hold.
class ControlState : public QObject
{
    Q_OBJECT
public:
    using Init = ControlInit;

    explicit ControlState(const QString &name, ControlInit init = ControlInit());

    bool enabled() const { return m_enabled; }
    bool visible() const { return m_visible; }
    const QString &text() const { return m_text; }
    // Invalid colours mean the control's own default.
    const QColor &background() const { return m_background; }
    const QColor &foreground() const { return m_foreground; }

    void setEnabled(bool on);
    void setVisible(bool on);
    void setText(const QString &text);
    void setBackground(const QColor &colour);
    void setForeground(const QColor &colour);

    void enable() { setEnabled(true); }
    void disable() { setEnabled(false); }
    void show() { setVisible(true); }
    void hide() { setVisible(false); }

signals:
    void changed();

private:
    bool m_enabled;
    bool m_visible;
    QString m_text;
    QColor m_background;
    QColor m_foreground;
};
