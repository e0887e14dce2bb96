#pragma once

#include <QColor>
#include <QFont>
#include <QMainWindow>
#include <QString>

#include <optional>

#include "windowmanager.h"

class ControlState;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QLineEdit;
class QPushButton;
class QWidget;

// Small builders for the game's controls, placed in twips on their window.
namespace ui {

struct Place
{
    int left, top, width, height; // twips
};

QLabel *label(QWidget *parent, const QString &name, const QString &text, Place place,
              const QFont &font, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop,
              const QString &tooltip = {});

QPushButton *button(QWidget *parent, const QString &name, const QString &text, Place place,
                    const QString &tooltip = {});

QLineEdit *textBox(QWidget *parent, const QString &name, Place place, const QString &accessibleName,
                   const QString &tooltip = {});

// A picture control: the asset at natural size or stretched to the box.
QLabel *picture(QWidget *parent, const QString &name, const QString &asset, Place place,
                bool stretch, const QString &accessibleName, const QString &tooltip = {});

// Lets the Tab key visit the controls of `area` that take focus in reading
// order: by their places, top to bottom, and left to right within a line.
void tabInReadingOrder(QWidget *area);

// Menus and commands carry the game's names as object names, so a test (or a
// screen reader's tree) finds them the way the windows name them.
QMenu *menu(QMenuBar *bar, const QString &name, const QString &caption);
QMenu *menu(QMenu *parent, const QString &name, const QString &caption);
QAction *command(QMenu *menu, const QString &name, const QString &caption);
// A command that stands directly on the menu bar.
QAction *command(QMenuBar *bar, const QString &name, const QString &caption);

void setBackground(QWidget *widget, const QColor &colour);
void setForeground(QWidget *widget, const QColor &colour);
void setButtonFace(QPushButton *button, const QColor &colour);

// Renders every change of the state on the widget at once. While the state's
// text colour is none, the widget shows the text colour it was built with; or,
// given a role of the desktop's colour scheme (such as the button-text colour),
// that colour, followed whenever the scheme changes.
void bind(QWidget *widget, ControlState &state, QPalette::ColorRole schemeText = QPalette::NoRole);

// The border of a window frame.
enum class Border {
    None,          // no border, no title bar, not in the task bar
    FixedSingle,   // fixed size, no minimise or maximise box
    Sizable,       // resizable, no minimise or maximise box
    SizableMinMax, // resizable with minimise and maximise boxes
};

// A window of the game: a frame whose client area (below its menu bar)
// measures exactly the given twips. Its close box does not close it: the
// window set decides what closing means (see closeRequested). While the
// window is disabled its close box does nothing.
class Frame : public QMainWindow
{
    Q_OBJECT
public:
    Frame(const QString &name, const QString &caption, Border border, int clientWidth,
          int clientHeight, const QColor &background);

    QWidget *client() const { return m_client; }

    // The client area's top-left corner on the screen, in twips, for the
    // window's first show. Call after the menu bar is complete.
    void placeAt(int left, int top);
    // Fixes the outer size once the menu bar is complete.
    void finishFrame();

    // Every show after the first puts the window, frame and all, where it was
    // when it was hidden: where the player left it, with its title bar on the
    // screen.
    void setVisible(bool visible) override;

signals:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *m_client;
    Border m_border;
    std::optional<wm::HiddenPlace> m_hiddenAt;
};

} // namespace ui
