#pragma once

#include "songlist.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <vector>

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
    // What the application object is given: the program name, the platform the
    // game picks for the session (none where Qt's own choice is right, or where
    // the player chose one), then Qt's own options as the player gave them,
    // each in the form Qt reads.
    QStringList qtArguments;
};

// `arguments` as main() gets them, program name first. A song server comes from
// its option, else from its environment variable, else from `builtIn`.
CommandLine readCommandLine(const QStringList &arguments, const QProcessEnvironment &environment,
                            const songs::SongServers &builtIn);

// Arguments as a Qt application object takes them: an argc and an argv that
// live as long as this object, which must outlive the application.
class QtArgv
{
public:
    explicit QtArgv(const QStringList &arguments);
    QtArgv(const QtArgv &) = delete;
    QtArgv &operator=(const QtArgv &) = delete;

    int &argc() { return m_argc; }
    char **argv() { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_bytes;
    std::vector<char *> m_pointers;
    int m_argc;
};
