#include "songlist.h"

#include "songserverrule.h"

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

// The configure step has refused a bad one already; this keeps a build made
// some other way from getting past the compiler with it.
static_assert(readSongServer(KOV_DEALER_SONG_SERVER), "the built-in dealer-song server is malformed");
static_assert(readSongServer(KOV_BAND_SONG_SERVER), "the built-in band-song server is malformed");

QUrl serverUrl(const ServerParts &parts)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QString::fromLatin1(parts.host.data(), qsizetype(parts.host.size())), QUrl::StrictMode);
    if (parts.port > 0)
        url.setPort(parts.port);
    return url;
}

} // namespace

SongServers SongServers::builtIn()
{
    return {serverUrl(*readSongServer(KOV_DEALER_SONG_SERVER)), serverUrl(*readSongServer(KOV_BAND_SONG_SERVER))};
}

std::optional<QUrl> parseSongServer(const QString &text)
{
    // Outside Latin-1 nothing can pass the rule; toLatin1() would turn such
    // characters into '?', which it refuses too.
    const QByteArray bytes = text.toLatin1();
    const std::optional<ServerParts> parts = readSongServer(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!parts)
        return std::nullopt;
    return serverUrl(*parts);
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
        QUrl url = song.dealerServer ? servers.dealer : servers.band;
        if (url.isEmpty())
            return {};
        url.setPath(QString::fromLatin1(song.path));
        return url;
    }
    return {};
}

} // namespace songs
