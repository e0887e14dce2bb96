#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace songs {

// The four song players of the one-player table, in the order the song
// commands address them.
QStringList playerNames();

// The web address of a player's song: "http://", the host (and port) of its
// server as set when the game was built, then the song's fixed path. An empty
// address for a name that is not one of the four.
QUrl songUrl(const QString &playerName);

// The same, for a server given here (the port is left out when empty).
QUrl songUrl(const QString &host, const QString &port, const QString &path);

} // namespace songs
