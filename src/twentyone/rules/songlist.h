#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace songs {

// The two web servers the songs come from, each "http://host" or
// "http://host:port". The dealer's own song lies on the first, the three band
// songs on the second.
struct SongServers
{
    QUrl dealer;
    QUrl band;

    // The servers the game was built for (a packager's choice, checked by the
    // configure step with the same rule as parseSongServer()).
    static SongServers builtIn();
};

// Reads a server as a player or packager writes it: "http://", a host name or
// address, and at most a port from 1 to 65535. Anything more (user info, a
// path, even a lone "/", a query, a fragment) or any other scheme is refused,
// so what comes from outside can only ever choose the server, never the song's
// path. The rule itself is in songserverrule.h.
std::optional<QUrl> parseSongServer(const QString &text);

// The four song players of the one-player table, in the order the song
// commands address them.
QStringList playerNames();

// The web address of a player's song: its server, then the song's fixed path.
// An empty address for a name that is not one of the four.
QUrl songUrl(const SongServers &servers, const QString &playerName);

} // namespace songs
