#pragma once

#include "timers.h"
#include "widgets.h"

class QLabel;

// The black welcome window the program opens on. It hands over to the
// one-player table on a click or at the second tick of its timer.
class SplashWindow : public ui::Frame
{
    Q_OBJECT
public:
    explicit SplashWindow(QWidget *parent = nullptr);

    GameTimer tmrsplash{QStringLiteral("tmrsplash"), 4000};
    // Counts for the life of the program; wide enough never to overflow.
    qint64 splashticks = 0;

signals:
    void clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // A click is the left button pressed and then released on the splash or
    // its label; other buttons, and a release off the splash, do nothing.
    void mouse(QMouseEvent *event, QPoint onSplash);

    QLabel *m_label;
    bool m_leftDown = false;
};
