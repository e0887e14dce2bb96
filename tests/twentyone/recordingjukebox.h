#pragma once

#include "jukebox.h"

#include <QStringList>

// Writes down what the table tells its song players, in order: "play song1", "stop songls".
class RecordingJukebox final : public Jukebox
{
public:
    void play(const QString &player) override { calls.append(QStringLiteral("play ") + player); }
    void stop(const QString &player) override { calls.append(QStringLiteral("stop ") + player); }
    QStringList calls;
};
