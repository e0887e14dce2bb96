#include "program.h"

#include "commandline.h"
#include "fonts.h"
#include "jukebox.h"
#include "messagebox.h"
#include "randomsource.h"
#include "songjukebox.h"
#include "sound.h"
#include "windowset.h"

#include <QApplication>

#include <cstdio>
#include <malloc.h>

namespace {

QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int runProgram(int argc, char **argv, const ProgramWiring &wiring)
{
    // Large blocks (a song's soundfont samples and buffers, made on the sound
    // engine's thread) in mappings of their own, which go back to the system
    // as they are freed; glibc would otherwise raise both thresholds as such
    // blocks come and go, and keep them in the sound thread's heap after the
    // synth has been put away. Measured: 6 MiB less after a song (44.5 MiB
    // against 50.5, the table at 36), with window switching no slower (the
    // same CPU time and page faults over ten round trips to Lucky Slots!).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);

    // Read before the application object exists: --help, --version and a
    // mistake answer on a terminal without a display and open no window.
    const CommandLine commandLine = readCommandLine(argumentsOf(argc, argv), QProcessEnvironment::systemEnvironment(),
                                                    songs::SongServers::builtIn());
    if (!commandLine.play) {
        std::fputs(commandLine.standardOutput.toLocal8Bit().constData(), stdout);
        std::fputs(commandLine.errorLine.toLocal8Bit().constData(), stderr);
        return commandLine.exitCode;
    }

    const QString name = QStringLiteral("KOV's 21!");
    // Before the first thread: see there.
    Sound::nameForTheMixer(name, QStringLiteral(KOV_APP_ID));

    // Qt is given its own options and the platform for the session, not the
    // game's options.
    QtArgv qtArgv(commandLine.qtArguments);
    QApplication app(qtArgv.argc(), qtArgv.argv());
    QApplication::setApplicationName(name);
    QApplication::setApplicationVersion(QStringLiteral(KOVS21_VERSION));
    // Names the installed menu entry, so a desktop shows its icon for the windows.
    QGuiApplication::setDesktopFileName(QStringLiteral(KOV_APP_ID));
    // Windows are only ever hidden; the program ends by Exit or a game window's close box.
    QApplication::setQuitOnLastWindowClosed(false);
    installFontSubstitutes();

    ClockSeededRandom clockSeeded;
    RandomSource &random = wiring.random ? *wiring.random : clockSeeded;
    BoxMessageService messages;
    SongJukebox jukebox(commandLine.servers);
    // The reels beep with a sound of the game's own: many Linux desktops keep
    // the X bell silent.
    WindowSet windows(random, messages, jukebox, &Sound::beep);
    QObject::connect(&windows, &WindowSet::exitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    windows.startUp();
    if (wiring.started)
        wiring.started(windows);
    return app.exec();
}
