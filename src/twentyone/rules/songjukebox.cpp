/*
 * Implements the table's song players as SongPlayer objects. Each one is created by name on first
 * use with the address that songs::songUrl() builds from the configured servers, kept for reuse,
 * and owned by this jukebox.
 */
#include "songjukebox.h"

#include "songplayer.h"

SongJukebox::SongJukebox(const songs::SongServers &servers, QObject *parent)
    : QObject(parent), m_servers(servers)
{
}

SongPlayer *SongJukebox::player(const QString &name)
{
    // operator[] inserts a null entry on the first lookup of a name; the reference lets the new
    // player be stored in that same slot. A name unknown to the song table still gets a player,
    // with an empty address.
    SongPlayer *&p = m_players[name];
    if (!p)
        p = new SongPlayer(name, songs::songUrl(m_servers, name), SongSettings(), this);
    return p;
}

void SongJukebox::play(const QString &name) { player(name)->play(); }

void SongJukebox::stop(const QString &name) { player(name)->stop(); }
