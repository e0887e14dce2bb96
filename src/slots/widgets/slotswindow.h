#pragma once

#include "slotsrules.h"
#include "widgets.h"

#include <functional>

class QAction;
class QKeyEvent;
class QPushButton;

// A Lucky Slots window. The two slot windows show the same game; they differ
// only in their frames and in the F1 key of the first one's Instructions.
class SlotsWindow : public ui::Frame
{
    Q_OBJECT
public:
    enum class Kind { First, Second };

    SlotsWindow(Kind kind, RandomSource &random, MessageService &messages,
                std::function<void()> beep, QWidget *parent = nullptr);

    SlotsRules &rules() { return m_rules; }

    QAction *mnureturn = nullptr;
    QAction *mnuexit = nullptr;
    QAction *mnuinstruct = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildMenus(Kind kind);
    void buildControls();

    SlotsRules m_rules;
    QPushButton *m_cmdstart = nullptr;
};
