#include "widgets.h"

#include "accessibility.h"
#include "controlstate.h"
#include "fonts.h"
#include "twips.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStylePainter>

#include <algorithm>
#include <cmath>
#include <functional>

#include "pictures.h"

namespace ui {

namespace {

QRect rectOf(Place p) { return twips::rect(p.left, p.top, p.width, p.height); }

QColor toolkitColour(const Colour &colour)
{
    return colour.isValid() ? QColor(colour.red(), colour.green(), colour.blue()) : QColor();
}

// Black or white, whichever stands out more on `face` (by relative luminance).
QColor contrasting(const QColor &face)
{
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double luminance = 0.2126 * linear(face.redF()) + 0.7152 * linear(face.greenF())
                             + 0.0722 * linear(face.blueF());
    // Equal contrast with black and with white lies at a luminance of about 0.18.
    return luminance > 0.18 ? Qt::black : Qt::white;
}

// The game's buttons are small; a caption that does not fit on one line breaks
// between its words, as the classic desktop buttons did, instead of being cut.
class WrappingButton final : public QPushButton
{
public:
    using QPushButton::QPushButton;

    // A coloured face is painted flat in exactly its colour, with a plain
    // raised edge, rather than the style's shaded gradient.
    QColor face;

protected:
    bool event(QEvent *event) override
    {
        // The first key that reaches a button shows where the focus is, in the
        // whole window, from then on: Tab, and also a Space or Enter that
        // presses a button and passes the focus on.
        if (event->type() == QEvent::KeyPress && !window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            window()->setAttribute(Qt::WA_KeyboardFocusChange);
            update();
        }
        return QPushButton::event(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Enter presses the button that has the keyboard focus, as Space does:
        // once for each press, however long the key is held.
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (!event->isAutoRepeat())
                click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString caption = option.text;
        option.text.clear();
        if (face.isValid())
            paintFlatFace(painter);
        else
            painter.drawControl(QStyle::CE_PushButton, option);
        // The focus shows as a dotted frame inside the edge, dark on a light
        // face and light on a dark one, once the keyboard has been used in the
        // window (as the desktop's own buttons show it): a window that has only
        // seen the mouse looks as it always did.
        if (hasFocus() && (option.state & QStyle::State_KeyboardFocusChange))
            paintFocusDots(painter, face.isValid() ? face : option.palette.color(QPalette::Button));
        const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        const int flags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
        painter.drawItemText(area.adjusted(-2, 0, 2, 0), flags, option.palette, isEnabled(), caption,
                             QPalette::ButtonText);
    }

private:
    void paintFlatFace(QPainter &painter)
    {
        const QRect r = rect();
        const bool sunk = isDown() || isChecked();
        painter.fillRect(r, face);
        const QColor light = sunk ? QColor(64, 64, 64) : Qt::white;
        const QColor dark = sunk ? Qt::white : QColor(64, 64, 64);
        painter.setPen(isDefault() || hasFocus() ? Qt::black : face.darker(160));
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(light);
        painter.drawLine(r.left() + 1, r.top() + 1, r.right() - 2, r.top() + 1);
        painter.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 2);
        painter.setPen(dark);
        painter.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
        painter.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
    }

    void paintFocusDots(QPainter &painter, const QColor &behind)
    {
        // Dots of one pixel each, so they stay dots on a screen of any density.
        const QRect dots = rect().adjusted(4, 4, -5, -5);
        const QColor ink = contrasting(behind);
        for (int x = dots.left(); x <= dots.right(); x += 2) {
            painter.fillRect(x, dots.top(), 1, 1, ink);
            painter.fillRect(x, dots.bottom(), 1, 1, ink);
        }
        for (int y = dots.top(); y <= dots.bottom(); y += 2) {
            painter.fillRect(dots.left(), y, 1, 1, ink);
            painter.fillRect(dots.right(), y, 1, 1, ink);
        }
    }
};

// A box that shows a value the game writes (a clock, a total), which the
// player may still click into and type over.
class ValueBox final : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void focusOutEvent(QFocusEvent *event) override
    {
        // Leaving the box drops what was selected in it: the player moved on,
        // and "Text unselected" would only be noise.
        const QuietRewrite quiet(this);
        QLineEdit::focusOutEvent(event);
    }
};

// Tells a widget's binding that the desktop's colour scheme has changed: the
// widget's palette changes with the application's.
class SchemeWatcher final : public QObject
{
public:
    SchemeWatcher(QWidget *widget, std::function<void()> changed)
        : QObject(widget), m_changed(std::move(changed))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The binding's own colours are a palette change of the widget too.
        if (event->type() == QEvent::PaletteChange && !m_rendering) {
            m_rendering = true;
            m_changed();
            m_rendering = false;
        }
        return false;
    }

private:
    std::function<void()> m_changed;
    bool m_rendering = false;
};

// A picture control. At 1x it shows its picture as a plain label does; on a
// finer screen it draws the picture from the art drawn at twice the
// resolution, brought to the screen's own pixels, so faces and portraits stay
// sharp instead of being the 1x art enlarged. A disabled window (the table
// behind Game Info) only stops taking input: its pictures look as they do
// enabled, not washed out as a label draws a disabled picture.
class Picture final : public QLabel
{
public:
    Picture(const QString &asset, QWidget *parent) : QLabel(parent), m_asset(asset)
    {
        setPixmap(pictures::pixmap(asset));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (frameShape() == QFrame::WinPanel && frameShadow() == QFrame::Sunken && frameWidth() == 2) {
            sunkenPanel(painter);
        } else {
            QStyleOptionFrame option;
            initStyleOption(&option);
            option.state |= QStyle::State_Enabled;
            option.palette.setCurrentColorGroup(QPalette::Active);
            style()->drawControl(QStyle::CE_ShapedFrame, &option, &painter, this);
        }
        const QRect area = contentsRect();
        const QRect target = hasScaledContents()
                                 ? area
                                 : QStyle::alignedRect(layoutDirection(), alignment(),
                                                       pixmap().deviceIndependentSize().toSize(), area);
        painter.drawPixmap(target.topLeft(), pictures::pixmapFor(m_asset, target.size(), devicePixelRatioF()));
    }

private:
    // A card's sunken border, two lines of shade, each a whole pixel of the
    // window (two of the screen's at 2x): it meets the face wherever the face
    // begins, at any scale, where the style's own lines are one pixel of the
    // screen each and leave a ring of the table between border and face. In
    // the colours of an enabled window, as the rest of the picture.
    void sunkenPanel(QPainter &painter) const
    {
        const auto shade = [this](QPalette::ColorRole role) { return palette().color(QPalette::Active, role); };
        const auto lines = [&painter](const QRectF &r, const QColor &topLeft, const QColor &bottomRight) {
            painter.fillRect(QRectF(r.left(), r.top(), r.width(), 1), topLeft);
            painter.fillRect(QRectF(r.left(), r.top(), 1, r.height()), topLeft);
            painter.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), bottomRight);
            painter.fillRect(QRectF(r.right() - 1, r.top(), 1, r.height()), bottomRight);
        };
        const QRectF outer(frameRect());
        lines(outer, shade(QPalette::Dark), shade(QPalette::Light));
        lines(outer.adjusted(1, 1, -1, -1), shade(QPalette::Shadow), shade(QPalette::Midlight));
    }

    const QString m_asset;
};

} // namespace

QLabel *label(QWidget *parent, const QString &name, const QString &text, Place place,
              const QFont &font, Qt::Alignment align, const QString &tooltip)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(rectOf(place));
    l->setFont(font);
    l->setAlignment(align);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    if (!tooltip.isEmpty())
        l->setToolTip(tooltip);
    return l;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text, Place place,
                    const QString &tooltip)
{
    auto *b = new WrappingButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(rectOf(place));
    b->setFont(defaultFont());
    b->setAutoDefault(false);
    if (!tooltip.isEmpty())
        b->setToolTip(tooltip);
    return b;
}

QLineEdit *textBox(QWidget *parent, const QString &name, Place place, const QString &accessibleName,
                   const QString &tooltip)
{
    auto *t = new ValueBox(parent);
    t->setObjectName(name);
    t->setGeometry(rectOf(place));
    t->setFont(defaultFont());
    t->setAccessibleName(accessibleName);
    // A box shows a value: a click still puts the cursor there to type, but
    // Tab passes it by, and the keyboard never falls into it when the game
    // disables a button (a screen reader's review still reads it).
    t->setFocusPolicy(Qt::ClickFocus);
    keepRewritesQuiet(t);
    if (!tooltip.isEmpty())
        t->setToolTip(tooltip);
    return t;
}

QLabel *picture(QWidget *parent, const QString &name, const QString &asset, Place place,
                bool stretch, const QString &accessibleName, const QString &tooltip)
{
    auto *p = new Picture(asset, parent);
    p->setObjectName(name);
    p->setGeometry(rectOf(place));
    p->setScaledContents(stretch);
    p->setAlignment(Qt::AlignCenter);
    p->setAccessibleName(accessibleName);
    if (!tooltip.isEmpty())
        p->setToolTip(tooltip);
    return p;
}

void tabInReadingOrder(QWidget *area)
{
    // A box that takes a click but not Tab keeps its place too, so that Tab
    // from it goes on in reading order.
    QList<QWidget *> controls;
    for (QWidget *child : area->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->focusPolicy() != Qt::NoFocus)
            controls << child;
    std::stable_sort(controls.begin(), controls.end(), [](const QWidget *a, const QWidget *b) {
        const QPoint p = a->geometry().topLeft();
        const QPoint q = b->geometry().topLeft();
        return p.y() != q.y() ? p.y() < q.y() : p.x() < q.x();
    });
    for (qsizetype i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls[i - 1], controls[i]);
}

QMenu *menu(QMenuBar *bar, const QString &name, const QString &caption)
{
    QMenu *m = bar->addMenu(caption);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    return m;
}

QMenu *menu(QMenu *parent, const QString &name, const QString &caption)
{
    QMenu *m = parent->addMenu(caption);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    return m;
}

QAction *command(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

QAction *command(QMenuBar *bar, const QString &name, const QString &caption)
{
    QAction *a = bar->addAction(caption);
    a->setObjectName(name);
    return a;
}

void setBackground(QWidget *widget, const QColor &colour)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::Base, colour);
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

void setForeground(QWidget *widget, const QColor &colour)
{
    QPalette pal = widget->palette();
    const QColor c = colour.isValid() ? colour : QGuiApplication::palette().color(QPalette::ButtonText);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::WindowText, c);
        pal.setColor(group, QPalette::Text, c);
    }
    widget->setPalette(pal);
}

void setButtonFace(QPushButton *button, const QColor &colour)
{
    QPalette pal = button->palette();
    pal.setColor(QPalette::Button, colour);
    // Greyed captions must stay readable on a strong face.
    pal.setColor(QPalette::Disabled, QPalette::ButtonText,
                 colour.lightnessF() > 0.4 ? QColor(110, 110, 110) : QColor(200, 200, 200));
    button->setPalette(pal);
    if (auto *wrapping = dynamic_cast<WrappingButton *>(button)) {
        wrapping->face = colour;
        wrapping->update();
    }
}

void bind(QWidget *widget, ControlState &state, QPalette::ColorRole schemeText)
{
    // A colour reset to "none" gives the control back the colour it was built
    // with, or the scheme's colour as the scheme stands now.
    const QPalette built = widget->palette();
    auto render = [widget, &state, built, schemeText] {
        widget->setEnabled(state.enabled());
        widget->setVisible(state.visible());
        if (auto *b = qobject_cast<QAbstractButton *>(widget))
            b->setText(state.text());
        else if (auto *e = qobject_cast<QLineEdit *>(widget); e && e->text() != state.text()) {
            // A reader in the box would read every rewrite out over the game;
            // elsewhere it is told the whole new text, and says nothing.
            const QuietRewrite quiet(e->hasFocus() ? e : nullptr);
            e->setText(state.text()); // only a real change: typing keeps its cursor
        } else if (auto *l = qobject_cast<QLabel *>(widget); l && l->pixmap().isNull())
            l->setText(state.text());
        QPalette pal = widget->palette();
        if (const QColor background = toolkitColour(state.background()); background.isValid()) {
            pal.setColor(QPalette::Window, background);
            // Only a box's own face: a window's children keep their white text boxes.
            if (qobject_cast<QLineEdit *>(widget))
                pal.setColor(QPalette::Base, background);
            widget->setAutoFillBackground(true);
        }
        const QColor foreground = toolkitColour(state.foreground());
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            for (auto role : {QPalette::WindowText, QPalette::Text}) {
                const QColor none = schemeText == QPalette::NoRole
                                        ? built.color(group, role)
                                        : QGuiApplication::palette().color(group, schemeText);
                pal.setColor(group, role, foreground.isValid() ? foreground : none);
            }
        }
        widget->setPalette(pal);
    };
    render();
    QObject::connect(&state, &ControlState::changed, widget, render);
    if (schemeText != QPalette::NoRole)
        new SchemeWatcher(widget, render);
    // What the user types into a box becomes its state, so the program's next
    // write replaces it, even when it writes the text it wrote before.
    if (auto *e = qobject_cast<QLineEdit *>(widget))
        QObject::connect(e, &QLineEdit::textEdited, &state, &ControlState::setText);
}

Frame::Frame(const QString &name, const QString &caption, Border border, int clientWidth,
             int clientHeight, const QColor &background)
    : m_client(new QWidget(this)), m_border(border)
{
    setObjectName(name);
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(defaultFont());

    Qt::WindowFlags flags = Qt::Window;
    switch (border) {
    case Border::None:
        flags = Qt::SplashScreen | Qt::FramelessWindowHint;
        break;
    case Border::FixedSingle:
    case Border::Sizable:
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                 | Qt::WindowCloseButtonHint;
        break;
    case Border::SizableMinMax:
        flags |= Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
        break;
    }
    setWindowFlags(flags);

    m_client->setObjectName(name + QStringLiteral("_client"));
    m_client->setFixedSize(twips::size(clientWidth, clientHeight));
    if (background.isValid()) {
        QPalette pal = m_client->palette();
        pal.setColor(QPalette::Window, background);
        m_client->setPalette(pal);
        m_client->setAutoFillBackground(true);
    }
    if (border == Border::Sizable || border == Border::SizableMinMax) {
        // The controls keep their places; a larger window shows more of the background.
        m_client->setMinimumSize(0, 0);
        m_client->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_client->resize(twips::size(clientWidth, clientHeight));
        m_client->setProperty("clientSize", twips::size(clientWidth, clientHeight));
    }
    setCentralWidget(m_client);
}

void Frame::finishFrame()
{
    const int menuHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    if (m_border == Border::None || m_border == Border::FixedSingle) {
        setFixedSize(m_client->width(), m_client->height() + menuHeight);
    } else {
        const QSize clientSize = m_client->property("clientSize").toSize();
        resize(clientSize.width(), clientSize.height() + menuHeight);
    }
}

void Frame::placeAt(int left, int top)
{
    // The geometry of a window excludes its frame, so this puts the client area
    // (below the menu bar) where the window table wants it.
    const int menuHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    setGeometry(QRect(QPoint(twips::px(left), twips::px(top) - menuHeight), size()));
}

void Frame::setVisible(bool visible)
{
    if (visible && !isVisible() && m_hiddenAt) {
        // Placed by its frame, not by its client area: a window manager that
        // puts a hidden window back where its frame stood would otherwise raise
        // the window by its title bar at every show.
        QPoint place = m_hiddenAt->frame;
        if (const QScreen *room = screen())
            place.setY(std::max(place.y(), room->availableGeometry().top()));
        move(place);
        m_hiddenAt->tellWeston(*this, place - m_hiddenAt->frame);
    } else if (!visible && isVisible() && testAttribute(Qt::WA_Mapped)) {
        // Only a window that has been on the screen has a place of its own: one
        // hidden again before it came up (a guard's doing) keeps the last one.
        // Where the X server has it, where there is one: a manager may have
        // moved it without a word to Qt.
        m_hiddenAt = wm::HiddenPlace::of(*this);
    }
    QMainWindow::setVisible(visible);
}

void Frame::closeEvent(QCloseEvent *event)
{
    event->ignore();
    // A disabled window ignores its close box as it ignores every other input;
    // the window in front of it (Game Info) leads the way back.
    if (isEnabled())
        emit closeRequested();
}

} // namespace ui
