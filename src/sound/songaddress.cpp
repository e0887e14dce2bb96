/*
 * Maps the song players of the table to the web addresses of their songs. Each entry names a
 * player, says whether its song lies on the dealer's server or the band's, and gives its fixed
 * path there.
 */
#include "songaddress.h"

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

QStringList playerNames()
{
    QStringList names;
    for (const Song &song : table)
        names.append(QString::fromLatin1(song.player));
    return names;
}

QUrl songUrl(const QString &host, const QString &port, const QString &path)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    if (!port.isEmpty()) {
        bool ok = false;
        const int number = port.toInt(&ok);
        // A port that is not a whole number from 1 to 65535, such as "0", "80x" or "70000", gives
        // an empty address rather than one without a port.
        if (!ok || number < 1 || number > 65535)
            return {};
        url.setPort(number);
    }
    url.setPath(path);
    // An empty host, as from an empty build setting, also yields an empty address.
    return url.isValid() && !url.host().isEmpty() ? url : QUrl();
}

QUrl songUrl(const QString &playerName)
{
    for (const Song &song : table) {
        if (playerName != QLatin1String(song.player))
            continue;
        if (song.dealerServer)
            return songUrl(QStringLiteral(KOV_DEALER_SONG_HOST), QStringLiteral(KOV_DEALER_SONG_PORT),
                           QString::fromLatin1(song.path));
        return songUrl(QStringLiteral(KOV_BAND_SONG_HOST), QStringLiteral(KOV_BAND_SONG_PORT),
                       QString::fromLatin1(song.path));
    }
    return {};
}

} // namespace songs
