/*
 * Builds the borderless black splash frame with its red welcome label, places it, and starts its
 * timer. A left-button press followed by a release inside the frame becomes the clicked signal.
 * Presses and releases on the label are caught by the event filter, mapped into frame coordinates
 * and sent through the same mouse routine as those on the frame, so m_leftDown pairs them
 * whichever widget gets them.
 */
#include "splashwindow.h"

#include "fonts.h"
#include "pictures.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

SplashWindow::SplashWindow(QWidget *parent)
    : ui::Frame(QStringLiteral("frmsplash"), QStringLiteral("KOV's 21!"), ui::Border::None, 4680,
                3090, Qt::black)
{
    if (parent)
        setParent(parent, windowFlags());
    setCursor(pictures::cursor(QStringLiteral("pizzaicon")));
    m_label = ui::label(client(), QStringLiteral("lblsplash"), QStringLiteral("WELCOME TO KOV'S 21!"),
                        {480, 120, 3615, 2775}, gameFont(QStringLiteral("Curlz MT"), 36, true),
                        Qt::AlignHCenter | Qt::AlignTop);
    ui::setForeground(m_label, QColor(255, 0, 0));
    // Filtering the label lets presses and releases on the welcome text reach mouse() in frame
    // coordinates, like those on the bare frame.
    m_label->installEventFilter(this);
    finishFrame();
    placeAt(5310, 4215);
    // WindowSet counts the ticks of this timer in splashticks and hands over to the table at the
    // second one.
    tmrsplash.start();
}

bool SplashWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        auto *mouseEvent = static_cast<QMouseEvent *>(event);
        mouse(mouseEvent, m_label->mapTo(this, mouseEvent->position().toPoint()));
        // Returning true keeps the label from handling the event after mouse() has.
        return true;
    }
    return ui::Frame::eventFilter(watched, event);
}

void SplashWindow::mousePressEvent(QMouseEvent *event) { mouse(event, event->position().toPoint()); }

void SplashWindow::mouseReleaseEvent(QMouseEvent *event) { mouse(event, event->position().toPoint()); }

void SplashWindow::mouse(QMouseEvent *event, QPoint onSplash)
{
    // Every press and release is accepted, whatever the button, so none is passed on.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    if (event->type() == QEvent::MouseButtonPress) {
        m_leftDown = true;
    } else if (event->type() == QEvent::MouseButtonRelease && m_leftDown) {
        m_leftDown = false;
        // A release outside the frame, such as after dragging off before letting go, clears
        // m_leftDown without emitting clicked.
        if (rect().contains(onSplash))
            emit clicked();
    }
}
