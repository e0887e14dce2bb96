#pragma once

#include "announcer.h"

class GameEvents;
class MessageService;
class QWidget;

namespace ui {

// Everything that follows a table beyond its controls, wired once for the
// window that holds `client`: the screen reader hears the table's events in
// words (`cardWords` for a table of cards), and a keyboard player keeps his
// place on a button that the game takes away for a while. A new table calls
// this once its controls are built, and emits its events.
void followTable(QWidget *client, const GameEvents &events, MessageService &messages,
                 Announcer::CardWords cardWords = {});

} // namespace ui
