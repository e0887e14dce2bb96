// Loads the fetch module from the file given, as the game's first song does,
// and ends the program, as Exit does, once anything or nothing comes on its
// standard input: the end must not wait for a load that the disk holds.
//
//   fetchloader_probe MODULE_FILE
#include "fetchmoduleloader.h"

#include <QCoreApplication>
#include <QSocketNotifier>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    FetchModuleLoader::setModuleFile(QString::fromLocal8Bit(argv[1]));
    FetchModuleLoader::shared()->load();
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    return app.exec();
}
