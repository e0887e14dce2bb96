#pragma once

#include "oneplayerrules.h"
#include "widgets.h"

class CardTableView;
class Jukebox;
class MessageService;
class QAction;
class RandomSource;

// The one-player window `frmtw`: the card table against the dealer, its
// buttons, money, the dealer's line, the themes and the songs.
class OnePlayerWindow : public ui::Frame
{
    Q_OBJECT
public:
    OnePlayerWindow(RandomSource &random, MessageService &messages, Jukebox &jukebox,
                    QWidget *parent = nullptr);

    OnePlayerRules &rules() { return m_rules; }
    CardTableView &tableView() { return *m_tableView; }

    // Commands that lead to other windows; the window set answers them.
    QAction *mnuslots = nullptr;
    QAction *mnuexit = nullptr;
    QAction *mnu2playrs = nullptr;
    QAction *mnuinfo = nullptr;
    QAction *mnuabout = nullptr;

private:
    void buildMenus();
    void buildControls();

    OnePlayerRules m_rules;
    CardTableView *m_tableView = nullptr;
};
