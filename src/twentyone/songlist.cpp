/*
 * Turns the fixed song table into web addresses. A server given as text is first checked against a
 * strict shape, then built into a QUrl. songUrl() joins the dealer or band server with a song's
 * fixed path, and builtIn() gives the servers compiled into the game.
 */
#include "songlist.h"

#include <QRegularExpression>

namespace songs {

namespace {

struct Song
{
    const char *player;
    bool dealerServer;
    const char *path;
};

constexpr Song table[] = {
    {"song1", true, "/dadeded/song1.mid"},
    {"songhmmt", false, "/zeppelin/sound/how_many.mid"},
    {"songls", false, "/zeppelin/sound/lemonsng.mid"},
    {"songro", false, "/zeppelin/sound/rambleon.mid"},
};

} // namespace

SongServers SongServers::builtIn()
{
    // A malformed built-in server becomes an empty QUrl, and songUrl() then returns an empty
    // address for every song on that server.
    return {parseSongServer(QStringLiteral(KOV_DEALER_SONG_SERVER)).value_or(QUrl()),
            parseSongServer(QStringLiteral(KOV_BAND_SONG_SERVER)).value_or(QUrl())};
}

std::optional<QUrl> parseSongServer(const QString &text)
{
    // The whole shape is checked before QUrl sees it: QUrl would quietly take
    // a path, a query or user info as parts of an address.
    static const QRegularExpression shape(QStringLiteral(
        R"(\A[Hh][Tt][Tt][Pp]://([A-Za-z0-9._~-]+|\[[0-9A-Fa-f:.]+\])(?::([0-9]{1,5}))?\z)"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;

    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(match.captured(1), QUrl::StrictMode);
    if (url.host().isEmpty())
        return std::nullopt;
    if (match.hasCaptured(2)) {
        const int port = match.captured(2).toInt();
        // The pattern lets through five digits such as 99999, and also 0, so the range is checked
        // here.
        if (port < 1 || port > 65535)
            return std::nullopt;
        url.setPort(port);
    }
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QStringList playerNames()
{
    QStringList names;
    for (const Song &song : table)
        names.append(QString::fromLatin1(song.player));
    return names;
}

QUrl songUrl(const SongServers &servers, const QString &playerName)
{
    for (const Song &song : table) {
        if (playerName != QLatin1String(song.player))
            continue;
        // Example: "songls" takes the band server and gets the song's path set on it.
        QUrl url = song.dealerServer ? servers.dealer : servers.band;
        if (url.isEmpty())
            return {};
        url.setPath(QString::fromLatin1(song.path));
        return url;
    }
    return {};
}

} // namespace songs
