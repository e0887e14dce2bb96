/*
 * Creates each named song player on first use with the address songs::songUrl gives for that name,
 * keeps it by name for later play and stop calls, and is its parent.
 */
#include "songjukebox.h"

#include "songaddress.h"
#include "songplayer.h"

SongPlayer *SongJukebox::player(const QString &name)
{
    SongPlayer *&p = m_players[name];
    if (!p)
        p = new SongPlayer(name, songs::songUrl(name), SongSettings(), this);
    return p;
}

void SongJukebox::play(const QString &name) { player(name)->play(); }

void SongJukebox::stop(const QString &name) { player(name)->stop(); }
