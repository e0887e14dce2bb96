#include "commandline.h"

#include <QProcess>
#include <QtTest>

namespace {

const songs::SongServers builtIn{QUrl(QStringLiteral("http://songs.built.in")),
                                 QUrl(QStringLiteral("http://band.built.in:81"))};

QProcessEnvironment environmentOf(const QStringList &assignments)
{
    QProcessEnvironment environment;
    for (const QString &assignment : assignments)
        environment.insert(assignment.section(QLatin1Char('='), 0, 0), assignment.section(QLatin1Char('='), 1));
    return environment;
}

} // namespace

class CommandLineTest : public QObject
{
    Q_OBJECT
private slots:
    void songServersComeFromOptionThenEnvironmentThenBuild_data();
    void songServersComeFromOptionThenEnvironmentThenBuild();
    void mistakesEndWithOneLineAndStatusTwo_data();
    void mistakesEndWithOneLineAndStatusTwo();
    void helpAndVersionPrintAndEnd_data();
    void helpAndVersionPrintAndEnd();
    void theRealProgramAnswersWithoutADisplay_data();
    void theRealProgramAnswersWithoutADisplay();
};

void CommandLineTest::songServersComeFromOptionThenEnvironmentThenBuild_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("dealer");
    QTest::addColumn<QString>("band");

    const QString d = QStringLiteral("http://songs.built.in");
    const QString b = QStringLiteral("http://band.built.in:81");
    QTest::newRow("nothing given") << QStringList() << QStringList() << d << b;
    QTest::newRow("dealer option")
        << QStringList{"--dealer-song-server", "http://127.0.0.1:8000"} << QStringList() << "http://127.0.0.1:8000" << b;
    QTest::newRow("band option with =")
        << QStringList{"--band-song-server=http://band.test"} << QStringList() << d << "http://band.test";
    QTest::newRow("environment")
        << QStringList() << QStringList{"KOVS21_DEALER_SONG_SERVER=http://env.dealer", "KOVS21_BAND_SONG_SERVER=http://env.band:9"}
        << "http://env.dealer" << "http://env.band:9";
    QTest::newRow("option beats environment")
        << QStringList{"--dealer-song-server", "http://option.dealer"}
        << QStringList{"KOVS21_DEALER_SONG_SERVER=http://env.dealer", "KOVS21_BAND_SONG_SERVER=http://env.band"}
        << "http://option.dealer" << "http://env.band";
    QTest::newRow("option beats a bad environment")
        << QStringList{"--band-song-server", "http://option.band"} << QStringList{"KOVS21_BAND_SONG_SERVER=ftp://env.band"}
        << d << "http://option.band";
    QTest::newRow("empty variable counts as unset")
        << QStringList() << QStringList{"KOVS21_DEALER_SONG_SERVER="} << d << b;
    QTest::newRow("last option wins")
        << QStringList{"--dealer-song-server", "http://first", "--dealer-song-server", "http://second"} << QStringList()
        << "http://second" << b;
}

void CommandLineTest::songServersComeFromOptionThenEnvironmentThenBuild()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QString, dealer);
    QFETCH(QString, band);

    const CommandLine line =
        readCommandLine(QStringList{"kovs21"} + arguments, environmentOf(environment), builtIn);
    QVERIFY2(line.play, qPrintable(line.errorLine));
    QCOMPARE(line.exitCode, 0);
    QVERIFY(line.errorLine.isEmpty());
    QVERIFY(line.standardOutput.isEmpty());
    QCOMPARE(line.servers.dealer.toString(), dealer);
    QCOMPARE(line.servers.band.toString(), band);
}

void CommandLineTest::mistakesEndWithOneLineAndStatusTwo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("named"); // what the message must name

    QTest::newRow("unknown long option") << QStringList{"--fullscreen"} << QStringList() << "--fullscreen";
    QTest::newRow("unknown short option") << QStringList{"-x"} << QStringList() << "'-x'";
    QTest::newRow("unknown one-letter long option") << QStringList{"--x"} << QStringList() << "'--x'";
    QTest::newRow("unknown option with a value") << QStringList{"--volume=11"} << QStringList() << "'--volume'";
    QTest::newRow("unknown beside help") << QStringList{"--help", "--bogus"} << QStringList() << "--bogus";
    QTest::newRow("stray argument") << QStringList{"table"} << QStringList() << "table";
    QTest::newRow("missing value") << QStringList{"--dealer-song-server"} << QStringList() << "--dealer-song-server";
    QTest::newRow("dealer option with a path")
        << QStringList{"--dealer-song-server", "http://host/evil"} << QStringList() << "--dealer-song-server";
    QTest::newRow("band option with another scheme")
        << QStringList{"--band-song-server=https://host"} << QStringList() << "--band-song-server";
    QTest::newRow("dealer variable with user info")
        << QStringList() << QStringList{"KOVS21_DEALER_SONG_SERVER=http://me@host"} << "KOVS21_DEALER_SONG_SERVER";
    QTest::newRow("band variable with a query")
        << QStringList() << QStringList{"KOVS21_BAND_SONG_SERVER=http://host?x"} << "KOVS21_BAND_SONG_SERVER";
    QTest::newRow("bad variable is refused even with help")
        << QStringList{"--version"} << QStringList{"KOVS21_BAND_SONG_SERVER=nonsense"} << QString();
}

void CommandLineTest::mistakesEndWithOneLineAndStatusTwo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QString, named);

    const CommandLine line =
        readCommandLine(QStringList{"kovs21"} + arguments, environmentOf(environment), builtIn);
    if (named.isEmpty()) {
        // --help and --version answer whatever the environment holds: they start nothing.
        QVERIFY(!line.play);
        QCOMPARE(line.exitCode, 0);
        return;
    }
    QVERIFY(!line.play);
    QCOMPARE(line.exitCode, 2);
    QVERIFY(line.standardOutput.isEmpty());
    QVERIFY2(line.errorLine.contains(named), qPrintable(line.errorLine));
    QVERIFY(line.errorLine.startsWith(QStringLiteral("kovs21: ")));
    QVERIFY(line.errorLine.endsWith(QLatin1Char('\n')));
    QCOMPARE(line.errorLine.count(QLatin1Char('\n')), 1);
}

void CommandLineTest::helpAndVersionPrintAndEnd_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");

    const QStringList help{"Usage: kovs21 [options]", "--dealer-song-server URL", "--band-song-server URL",
                           "KOVS21_DEALER_SONG_SERVER", "KOVS21_BAND_SONG_SERVER", "http://songs.built.in",
                           "http://band.built.in:81"};
    QTest::newRow("--help") << QStringList{"--help"} << help;
    QTest::newRow("-h") << QStringList{"-h"} << help;
    QTest::newRow("--version") << QStringList{"--version"} << QStringList{"kovs21 " KOVS21_VERSION "\n"};
    QTest::newRow("-v") << QStringList{"-v"} << QStringList{"kovs21 " KOVS21_VERSION "\n"};
}

void CommandLineTest::helpAndVersionPrintAndEnd()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);

    const CommandLine line = readCommandLine(QStringList{"kovs21"} + arguments, QProcessEnvironment(), builtIn);
    QVERIFY(!line.play);
    QCOMPARE(line.exitCode, 0);
    QVERIFY(line.errorLine.isEmpty());
    for (const QString &text : expected)
        QVERIFY2(line.standardOutput.contains(text), qPrintable(text));
}

void CommandLineTest::theRealProgramAnswersWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("printsOut");
    QTest::addColumn<bool>("printsErr");

    QTest::newRow("--help") << QStringList{"--help"} << 0 << true << false;
    QTest::newRow("--version") << QStringList{"--version"} << 0 << true << false;
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << false << true;
    QTest::newRow("stray argument") << QStringList{"stray"} << 2 << false << true;
    QTest::newRow("malformed server") << QStringList{"--dealer-song-server", "http://h/x"} << 2 << false << true;
}

void CommandLineTest::theRealProgramAnswersWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(bool, printsOut);
    QFETCH(bool, printsErr);

    // No display at all, and a platform that would fail to start: the program
    // must answer before it needs either.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KOVS21_BINARY), arguments);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    const QByteArray out = program.readAllStandardOutput();
    const QByteArray err = program.readAllStandardError();
    QCOMPARE(!out.isEmpty(), printsOut);
    QCOMPARE(!err.isEmpty(), printsErr);
    if (printsErr)
        QCOMPARE(err.count('\n'), 1);
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
