#pragma once

#include "twoplayerrules.h"
#include "widgets.h"

class CardTableView;
class MessageService;
class QAction;
class QKeyEvent;
class QPushButton;
class RandomSource;

// The two-player window `frmtw2players`: the card table, the two Hit buttons,
// Stand, Clear Cards and the game clock, each drawn from its rules' state.
class TwoPlayerWindow : public ui::Frame
{
    Q_OBJECT
public:
    TwoPlayerWindow(RandomSource &random, MessageService &messages, QWidget *parent = nullptr);

    TwoPlayerRules &rules() { return m_rules; }
    CardTableView *tableView() const { return m_tableView; }

    // The window set answers these commands.
    QAction *mnuls2;
    QAction *mnuexit;
    QAction *mnu1plyer;
    QAction *mnuinfo2;
    QAction *mnuabout2;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildMenus();
    void buildControls();

    TwoPlayerRules m_rules;
    CardTableView *m_tableView = nullptr;
    QPushButton *m_cmdStart = nullptr;
};
