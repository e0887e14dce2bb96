// Prints where the game looks for its synth module, from the folder this
// program stands in, one file a line, as the game looks: for
// smoke_install_libdir, which puts it where the game is installed.
#include "modulefiles.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const QString &file : moduleFiles(QStringLiteral("kovs21-synth.so")))
        std::puts(QFile::encodeName(file).constData());
    return 0;
}
