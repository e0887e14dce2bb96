#pragma once

#include "widgets.h"

class QAction;
class QFrame;
class QMenu;
class QPlainTextEdit;

// Game Info: the instructions beside a short list of terms. Its words are
// fixed when it is made and never follow a game.
class InfoWindow : public ui::Frame
{
    Q_OBJECT
public:
    explicit InfoWindow(QWidget *parent = nullptr);

    QMenu *mnureturn;
    QAction *mnu1p;
    QAction *mnu2p;
    QAction *mnucv;

    QPlainTextEdit *txtinstruct;
    QFrame *Line1;
    QPlainTextEdit *Text1;
};
