#include "fonts.h"
#include "jukebox.h"
#include "messages.h"
#include "randomsource.h"
#include "windowset.h"

#include <QApplication>

namespace {

class SilentJukebox final : public Jukebox
{
public:
    void play(const QString &) override {}
    void stop(const QString &) override {}
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOV's 21!"));
    // Windows are only ever hidden; the program ends by Exit or a game window's close box.
    QApplication::setQuitOnLastWindowClosed(false);
    installFontSubstitutes();

    ClockSeededRandom random;
    BoxMessageService messages;
    SilentJukebox jukebox;
    WindowSet windows(random, messages, jukebox, [] { QApplication::beep(); });
    QObject::connect(&windows, &WindowSet::exitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    windows.startUp();
    return app.exec();
}
