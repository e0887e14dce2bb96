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
    m_label->installEventFilter(this);
    finishFrame();
    placeAt(5310, 4215);
    tmrsplash.start();
}

bool SplashWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && event->type() == QEvent::MouseButtonPress) {
        emit clicked();
        return true;
    }
    return ui::Frame::eventFilter(watched, event);
}

void SplashWindow::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit clicked();
}
