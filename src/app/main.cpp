#include "fonts.h"
#include "jukebox.h"
#include "messages.h"
#include "randomsource.h"
#include "songjukebox.h"
#include "sound.h"
#include "windowset.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOV's 21!"));
    // Windows are only ever hidden; the program ends by Exit or a game window's close box.
    QApplication::setQuitOnLastWindowClosed(false);
    installFontSubstitutes();

    ClockSeededRandom random;
    BoxMessageService messages;
    SongJukebox jukebox;
    // The reels beep with a sound of the game's own: many Linux desktops keep
    // the X bell silent.
    WindowSet windows(random, messages, jukebox, &Sound::beep);
    QObject::connect(&windows, &WindowSet::exitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    windows.startUp();
    return app.exec();
}
