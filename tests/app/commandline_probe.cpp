// Starts Qt from a command line as the game does, and tells what Qt made of
// it: the arguments Qt left unread, its platform, the session it restores, its
// style and the layout direction. For tst_commandline.
#include "commandline.h"

#include <QApplication>
#include <QStyle>

#include <cstdio>

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine line = readCommandLine(arguments, QProcessEnvironment::systemEnvironment(), {});
    if (!line.play) {
        std::fputs(line.errorLine.toLocal8Bit().constData(), stderr);
        return line.exitCode;
    }
    QtArgv qtArgv(line.qtArguments);
    QApplication app(qtArgv.argc(), qtArgv.argv());
    QStringList unread;
    for (int i = 1; i < qtArgv.argc(); ++i)
        unread.append(QString::fromLocal8Bit(qtArgv.argv()[i]));
    const QString report = QStringLiteral("unread=%1\nplatform=%2\nsession=%3\nstyle=%4\nreverse=%5\n")
                               .arg(unread.join(QLatin1Char(' ')), QApplication::platformName(),
                                    app.isSessionRestored() ? app.sessionId() : QString(),
                                    QApplication::style()->name(),
                                    QApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("yes")
                                                                                       : QStringLiteral("no"));
    std::fputs(report.toLocal8Bit().constData(), stdout);
    return 0;
}
