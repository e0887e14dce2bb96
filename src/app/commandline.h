#pragma once

#include "songlist.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What the command line (and the environment) ask of a start: play, or print
// something and end at once. Read before any window exists, so that --help,
// --version and a mistake never need a display.
struct CommandLine
{
    bool play = false;
    int exitCode = 0;
    QString standardOutput; // --help, --version
    QString errorLine;      // one line for stderr, newline included
    songs::SongServers servers;
};

// `arguments` as main() gets them, program name first. A song server comes from
// its option, else from its environment variable, else from `builtIn`.
CommandLine readCommandLine(const QStringList &arguments, const QProcessEnvironment &environment,
                            const songs::SongServers &builtIn);
