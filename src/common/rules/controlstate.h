#pragma once

#include <QObject>
#include <QString>

// A colour of a control as the rules give it: red, green, blue. The default
// one is none, the control's own colour. The rules need no GUI, so this is
// not the toolkit's colour; the window turns it into one (ui::bind).
class Colour
{
public:
    constexpr Colour() = default;
    constexpr Colour(int red, int green, int blue) : m_red(red), m_green(green), m_blue(blue), m_valid(true) {}

    constexpr bool isValid() const { return m_valid; }
    constexpr int red() const { return m_red; }
    constexpr int green() const { return m_green; }
    constexpr int blue() const { return m_blue; }

    friend constexpr bool operator==(const Colour &, const Colour &) = default;

private:
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    bool m_valid = false;
};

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
    const Colour &background() const { return m_background; }
    const Colour &foreground() const { return m_foreground; }

    void setEnabled(bool on);
    void setVisible(bool on);
    void setText(const QString &text);
    void setBackground(const Colour &colour);
    void setForeground(const Colour &colour);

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
    Colour m_background;
    Colour m_foreground;
};
