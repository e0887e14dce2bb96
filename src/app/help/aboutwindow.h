#pragma once

#include "widgets.h"

class QPlainTextEdit;
class QPushButton;

// About: a short credit note and its OK button.
class AboutWindow : public ui::Frame
{
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *parent = nullptr);

    QPlainTextEdit *txtabout;
    QPushButton *cmdok;
};
