#pragma once

#include "jukebox.h"
#include "songlist.h"

#include <QHash>
#include <QObject>

class SongPlayer;

// The table's four hidden song players, each made with its song's address the
// first time the table speaks to it (the window's load step stops all four).
class SongJukebox final : public QObject, public Jukebox
{
    Q_OBJECT
public:
    explicit SongJukebox(const songs::SongServers &servers = songs::SongServers::builtIn(),
                         QObject *parent = nullptr);

    void play(const QString &player) override;
    void stop(const QString &player) override;

    SongPlayer *player(const QString &name);

private:
    songs::SongServers m_servers;
    QHash<QString, SongPlayer *> m_players;
};
