#pragma once

#include <QString>

// The four hidden song players of the one-player table, by name ("song1",
// "songhmmt", "songls", "songro"). The table only ever tells one to play or
// to stop; nothing comes back.
class Jukebox
{
public:
    virtual ~Jukebox() = default;
    virtual void play(const QString &player) = 0;
    virtual void stop(const QString &player) = 0;
};
