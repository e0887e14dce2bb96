#include "tablefollowers.h"

#include "accessibility.h"

#include <QWidget>

#include <utility>

namespace ui {

void followTable(QWidget *client, const GameEvents &events, MessageService &messages,
                 Announcer::CardWords cardWords)
{
    auto *announcer = new Announcer(client);
    // The reader listens before the table's line says what it says now.
    announce(client, *announcer, messages);
    announcer->listen(events, std::move(cardWords));
    keepKeyboardPlace(client);
}

} // namespace ui
