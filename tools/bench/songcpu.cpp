// Plays a song through the game's sound engine on the sound server for so
// many seconds, as the game plays it, and prints what it cost the process:
// CPU as a share of one core, and wake-ups (context switches) a second.
// Usage: songcpu SONG.mid SECONDS [PERIOD_FRAMES]
#include "songengine.h"
#include "songschedule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Context switches of every thread of the process.
long long switches()
{
    long long total = 0;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(task));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.contains("ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 4)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    const std::optional<SongSchedule> schedule =
        file.open(QIODevice::ReadOnly) ? SongSchedule::read(file.readAll()) : std::nullopt;
    if (!schedule)
        return 1;
    const int seconds = std::atoi(argv[2]);
    SongEngine::setModuleFile(QStringLiteral(KOV_SYNTH_MODULE));
    SongEngine::Options options;
    if (argc == 4)
        options.periodSize = std::atoi(argv[3]);
    SongEngine engine(options);
    engine.warmUp();
    engine.sync();
    engine.startSong(*schedule);
    // The synth and the output are made by now; measure the song alone.
    QTimer::singleShot(1000, [&] {
        const double cpu = cpuSeconds();
        const long long woken = switches();
        QTimer::singleShot(seconds * 1000, [&, cpu, woken] {
            std::printf("%.2f %.0f\n", 100.0 * (cpuSeconds() - cpu) / seconds,
                        double(switches() - woken) / seconds);
            app.quit();
        });
    });
    return app.exec();
}
