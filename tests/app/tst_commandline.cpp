/*
 * Tests how the game reads its command line and environment, and how it then starts. Most cases
 * call readCommandLine directly with an environment built from the row and the builtIn servers.
 * They check which servers win, the single error line and status 2 for mistakes, the help and
 * version output, and the argument list handed to Qt. The rest run the real binary or PROBE_BINARY
 * as processes on a private Xvfb. initTestCase starts it and fills m_display and m_runtime, which
 * programEnvironment and withDisplay need, so it must run before any process test.
 */
#include "commandline.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Passed as the build's servers to every readCommandLine call; rows expect exactly these strings
// when neither an option nor a variable gives a server, and the help text must show both.
const songs::SongServers builtIn{QUrl(QStringLiteral("http://songs.built.in")),
                                 QUrl(QStringLiteral("http://band.built.in:81"))};

// Starts from an empty environment, not the system's, so the tester's own variables cannot reach
// readCommandLine. Each entry is split at its first '=': "A=b=c" gives A with value "b=c". "NAME="
// inserts an empty value, which rows treat as unset.
QProcessEnvironment environmentOf(const QStringList &assignments)
{
    QProcessEnvironment environment;
    for (const QString &assignment : assignments)
        environment.insert(assignment.section(QLatin1Char('='), 0, 0), assignment.section(QLatin1Char('='), 1));
    return environment;
}

// A private X server for the tests that need one (Xvfb, on the first free display).
class XServer
{
public:
    // Kills Xvfb and waits up to 5 s, so the server lives exactly as long as the test object that
    // holds it.
    ~XServer()
    {
        m_server.kill();
        m_server.waitForFinished(5000);
    }

    // The display's name (":N"), or nothing where the server did not come.
    QString start()
    {
        // With -displayfd 1, Xvfb picks a free display itself and writes its number on descriptor
        // 1, its standard output, which QProcess reads below; -nolisten tcp keeps it local.
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        QDeadlineTimer deadline(20000);
        // Waits until a whole line is there; waitForReadyRead gives false on timeout or when Xvfb
        // ends, which stops the loop within the 20 s.
        while (!m_server.canReadLine() && m_server.waitForReadyRead(int(deadline.remainingTime()))) {
        }
        // A number such as "99\n" trims to "99" and is returned as ":99"; nothing read gives an
        // empty array.
        const QByteArray number = m_server.readLine().trimmed();
        // The empty result is what initTestCase reports as no X server.
        return number.isEmpty() ? QString() : QStringLiteral(":") + QString::fromLatin1(number);
    }

private:
    QProcess m_server;
};

// Whether a window of the game with that size is on the X display, within the wait.
bool windowOnDisplay(const QString &display, const QString &size, int waitMs)
{
    // Polls the window tree about every 100 ms until the deadline; do-while makes at least one
    // look even with a tiny wait.
    QDeadlineTimer deadline(waitMs);
    do {
        QProcess tree;
        tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), display, QStringLiteral("-root"),
                                                QStringLiteral("-tree")});
        tree.waitForFinished(5000);
        // In xwininfo -tree output, geometry reads "WxH+X+Y". Matching " 312x206+" beside the
        // quoted title rejects "1312x206" by the leading space and "312x2060" by the '+'.
        for (const QByteArray &line : tree.readAllStandardOutput().split('\n'))
            if (line.contains("\"KOV's 21!\"") && line.contains(" " + size.toLatin1() + "+"))
                return true;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    // Reached only when the deadline passed with no matching line.
    return false;
}

} // namespace

// QtTest runs the slots in declared order, initTestCase first; each X_data slot fills the rows
// that X reads with QFETCH.
class CommandLineTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void songServersComeFromOptionThenEnvironmentThenBuild_data();
    void songServersComeFromOptionThenEnvironmentThenBuild();
    void mistakesEndWithOneLineAndStatusTwo_data();
    void mistakesEndWithOneLineAndStatusTwo();
    void helpAndVersionPrintAndEnd_data();
    void helpAndVersionPrintAndEnd();
    void theRealProgramAnswersWithoutADisplay_data();
    void theRealProgramAnswersWithoutADisplay();
    void qtGetsItsOptionsAndThePlatformForTheSession_data();
    void qtGetsItsOptionsAndThePlatformForTheSession();
    void qtOptionsReachQt_data();
    void qtOptionsReachQt();
    void theRealProgramStartsWithQtOptions_data();
    void theRealProgramStartsWithQtOptions();

private:
    // The environment of a program started by a test: no display, no
    // session, a runtime folder of its own; then the row's assignments
    // ("NAME=value", or "NAME" alone to remove it), where "@" stands for the
    // private X server's display.
    QProcessEnvironment programEnvironment(const QStringList &assignments) const;
    // Takes the list by value and returns the copy with each '@' replaced by m_display, e.g.
    // "DISPLAY=@" becomes "DISPLAY=:99".
    QStringList withDisplay(QStringList arguments) const;

    // Owned here so the server is killed when the test object goes.
    XServer m_xserver;
    // Empty until initTestCase; withDisplay would then replace '@' with nothing.
    QString m_display;
    // Used as XDG_RUNTIME_DIR for every program started through programEnvironment.
    QTemporaryDir m_runtime;
};

void CommandLineTest::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // Owner-only (0700) permissions, since Qt warns on the error stream about a runtime folder
    // others can read, and several tests require that stream to stay empty.
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_display = m_xserver.start();
    // A failure here fails initTestCase, and QtTest then skips every other test slot, the direct
    // readCommandLine ones included.
    QVERIFY2(!m_display.isEmpty(), "no X server (Xvfb)");
}

// Defaults come first and the row's assignments after, so a row can override them.
// "QT_QPA_PLATFORM" alone drops the offscreen default and leaves Qt to choose, as the "-display
// alone" row does.
QProcessEnvironment CommandLineTest::programEnvironment(const QStringList &assignments) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The server variables are removed too, so the tester's own settings cannot change which
    // server the program is given.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "SESSION_MANAGER",
                             "KOVS21_DEALER_SONG_SERVER", "KOVS21_BAND_SONG_SERVER"})
        environment.remove(QLatin1String(name));
    // Without DISPLAY or WAYLAND_DISPLAY, offscreen lets a started program run unless a row asks
    // for a display.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // withDisplay runs first, so "DISPLAY=@" names the private server.
    for (const QString &assignment : withDisplay(assignments)) {
        // No '=' means remove the variable; "NAME=" still inserts an empty value.
        if (!assignment.contains(QLatin1Char('=')))
            environment.remove(assignment);
        else
            environment.insert(assignment.section(QLatin1Char('='), 0, 0), assignment.section(QLatin1Char('='), 1));
    }
    return environment;
}

QStringList CommandLineTest::withDisplay(QStringList arguments) const
{
    for (QString &argument : arguments)
        argument.replace(QLatin1Char('@'), m_display);
    return arguments;
}

// Precedence under test: a command-line option, then a non-empty variable, then builtIn, with the
// last of repeated options winning.
void CommandLineTest::songServersComeFromOptionThenEnvironmentThenBuild_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("dealer");
    QTest::addColumn<QString>("band");

    // Same text as builtIn, so QUrl::toString of the built-in servers must give them back
    // unchanged.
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
    // A bad variable is not an error when an option decides that server; the same ftp value with
    // no option would fail, as the mistake rows show.
    QTest::newRow("option beats a bad environment")
        << QStringList{"--band-song-server", "http://option.band"} << QStringList{"KOVS21_BAND_SONG_SERVER=ftp://env.band"}
        << d << "http://option.band";
    // An empty variable falls back to builtIn, not to an error.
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

    // "kovs21" stands for argv[0]; readCommandLine sees the program name first as main() would
    // give it.
    const CommandLine line =
        readCommandLine(QStringList{"kovs21"} + arguments, environmentOf(environment), builtIn);
    // On failure, the error line readCommandLine produced is shown.
    QVERIFY2(line.play, qPrintable(line.errorLine));
    QCOMPARE(line.exitCode, 0);
    QVERIFY(line.errorLine.isEmpty());
    QVERIFY(line.standardOutput.isEmpty());
    QCOMPARE(line.servers.dealer.toString(), dealer);
    QCOMPARE(line.servers.band.toString(), band);
}

// "named" is a substring of the error line; where it carries quotes, the quoting style is checked
// too.
void CommandLineTest::mistakesEndWithOneLineAndStatusTwo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("named"); // what the message must name

    QTest::newRow("unknown long option") << QStringList{"--fullscreen"} << QStringList() << "--fullscreen";
    QTest::newRow("unknown short option") << QStringList{"-x"} << QStringList() << "'-x'";
    QTest::newRow("unknown one-letter long option") << QStringList{"--x"} << QStringList() << "'--x'";
    // The option is named without its "=11" value.
    QTest::newRow("unknown option with a value") << QStringList{"--volume=11"} << QStringList() << "'--volume'";
    // An unknown option wins over --help: status 2, no usage printed.
    QTest::newRow("unknown beside help") << QStringList{"--help", "--bogus"} << QStringList() << "--bogus";
    QTest::newRow("stray argument") << QStringList{"table"} << QStringList() << "table";
    QTest::newRow("missing value") << QStringList{"--dealer-song-server"} << QStringList() << "--dealer-song-server";
    // The rows show a path, another scheme, user info and a query each refused; the error names
    // the option or variable the value came from.
    QTest::newRow("dealer option with a path")
        << QStringList{"--dealer-song-server", "http://host/evil"} << QStringList() << "--dealer-song-server";
    QTest::newRow("band option with another scheme")
        << QStringList{"--band-song-server=https://host"} << QStringList() << "--band-song-server";
    QTest::newRow("dealer variable with user info")
        << QStringList() << QStringList{"KOVS21_DEALER_SONG_SERVER=http://me@host"} << "KOVS21_DEALER_SONG_SERVER";
    QTest::newRow("band variable with a query")
        << QStringList() << QStringList{"KOVS21_BAND_SONG_SERVER=http://host?x"} << "KOVS21_BAND_SONG_SERVER";
    QTest::newRow("unknown word after one dash") << QStringList{"-xyz"} << QStringList() << "'-xyz'";
    // "-sessions" is not taken as Qt's -session, so "1a2b" would be a stray argument; the error
    // names the option first.
    QTest::newRow("near miss of one of Qt's options")
        << QStringList{"-sessions", "1a2b"} << QStringList() << "'-sessions'";
    QTest::newRow("Qt's option without its value") << QStringList{"-session"} << QStringList() << "'-session'";
    QTest::newRow("Qt's option with a value it takes none of")
        << QStringList{"-reverse=yes"} << QStringList() << "Unexpected value after '-reverse'";
    QTest::newRow("the same, with two dashes")
        << QStringList{"--nograb=1"} << QStringList() << "Unexpected value after '--nograb'";
    // Named with the one dash typed, not the parser's two.
    QTest::newRow("unknown option after one dash, with a value")
        << QStringList{"-fullscreen=1"} << QStringList() << "unknown option '-fullscreen';";
    QTest::newRow("unknown option after one dash, with a value holding '='")
        << QStringList{"-fullscreen=a=b"} << QStringList() << "unknown option '-fullscreen';";
    // -session consumes "1a2b" and -reverse takes no value, leaving only "--bogus" to report.
    QTest::newRow("a mistake beside Qt's options")
        << QStringList{"-session", "1a2b", "--bogus", "-reverse"} << QStringList() << "'--bogus'";
}

// Every mistake must give play false, status 2, no standard output, and one line starting "kovs21:
// " and ending in a newline.
void CommandLineTest::mistakesEndWithOneLineAndStatusTwo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QString, named);

    const CommandLine line =
        readCommandLine(QStringList{"kovs21"} + arguments, environmentOf(environment), builtIn);
    QVERIFY(!line.play);
    QCOMPARE(line.exitCode, 2);
    QVERIFY(line.standardOutput.isEmpty());
    QVERIFY2(line.errorLine.contains(named), qPrintable(line.errorLine));
    QVERIFY(line.errorLine.startsWith(QStringLiteral("kovs21: ")));
    QVERIFY(line.errorLine.endsWith(QLatin1Char('\n')));
    QCOMPARE(line.errorLine.count(QLatin1Char('\n')), 1);
}

// A single expected entry is the whole output; several are substrings that must each appear.
void CommandLineTest::helpAndVersionPrintAndEnd_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("expected"); // a version is the whole of its output

    const QStringList help{"Usage: kovs21 [options]", "--dealer-song-server URL", "--band-song-server URL",
                           "KOVS21_DEALER_SONG_SERVER", "KOVS21_BAND_SONG_SERVER", "http://songs.built.in",
                           "http://band.built.in:81", "-platform wayland"};
    // KOVS21_VERSION joins the surrounding literals by string-literal concatenation, so the macro
    // must be a string literal.
    const QStringList version{"kovs21 " KOVS21_VERSION "\n"};
    QTest::newRow("--help") << QStringList{"--help"} << QStringList() << help;
    QTest::newRow("-h") << QStringList{"-h"} << QStringList() << help;
    QTest::newRow("--version") << QStringList{"--version"} << QStringList() << version;
    QTest::newRow("-v") << QStringList{"-v"} << QStringList() << version;
    // They start nothing, so what a start would refuse does not stop them.
    QTest::newRow("--version whatever the variables hold")
        << QStringList{"--version"} << QStringList{"KOVS21_BAND_SONG_SERVER=nonsense"} << version;
    QTest::newRow("--help whatever the variables hold")
        << QStringList{"--help"} << QStringList{"KOVS21_DEALER_SONG_SERVER=ftp://x"} << help;
    // Qt's options with their values ("1a2b", "Fusion") are consumed quietly and do not turn help
    // into a mistake.
    QTest::newRow("--help beside Qt's options")
        << QStringList{"-session", "1a2b", "--help", "-style", "Fusion"} << QStringList() << help;
}

void CommandLineTest::helpAndVersionPrintAndEnd()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QStringList, expected);

    const CommandLine line =
        readCommandLine(QStringList{"kovs21"} + arguments, environmentOf(environment), builtIn);
    QVERIFY(!line.play);
    QCOMPARE(line.exitCode, 0);
    QVERIFY(line.errorLine.isEmpty());
    // Only the version rows have one entry; the help list has eight and is checked piece by piece.
    if (expected.size() == 1)
        QCOMPARE(line.standardOutput, expected.first());
    for (const QString &text : expected)
        QVERIFY2(line.standardOutput.contains(text), qPrintable(text));
}

// "out" must be how standard output begins and "err" how the error line begins; the advice after
// it is not compared.
void CommandLineTest::theRealProgramAnswersWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out"); // how the output begins
    QTest::addColumn<QByteArray>("err"); // the error line, up to the advice

    const QByteArray version = "kovs21 " KOVS21_VERSION "\n";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << QByteArray("Usage: kovs21 [options]\n")
                            << QByteArray();
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version << QByteArray();
    // "-platform nowhere" would fail if Qt started, so status 0 shows the version is printed
    // before.
    QTest::newRow("--version beside Qt's options")
        << QStringList{"-session", "1a2b", "--version", "-platform", "nowhere"} << 0 << version << QByteArray();
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QByteArray()
                                    << QByteArray("kovs21: unknown option '--bogus'");
    QTest::newRow("unknown word after one dash")
        << QStringList{"-fullscreen"} << 2 << QByteArray() << QByteArray("kovs21: unknown option '-fullscreen'");
    QTest::newRow("stray argument") << QStringList{"stray"} << 2 << QByteArray()
                                    << QByteArray("kovs21: unexpected argument 'stray'");
    QTest::newRow("malformed server") << QStringList{"--dealer-song-server", "http://h/x"} << 2 << QByteArray()
                                      << QByteArray("kovs21: --dealer-song-server: 'http://h/x'");
    QTest::newRow("Qt's option without its value")
        << QStringList{"-session"} << 2 << QByteArray() << QByteArray("kovs21: Missing value after '-session'");
}

// Runs the built binary itself, checking status and both streams as a user would see them.
void CommandLineTest::theRealProgramAnswersWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    // No display at all, and a platform that would fail to start: the program
    // must answer before it needs either.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // With no DISPLAY, the xcb platform cannot start, so only answers given before Qt starts can
    // pass.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KOVS21_BINARY), arguments);
    QVERIFY(program.waitForFinished(10000));
    // A crash or kill would be CrashExit, whatever the exit code.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    const QByteArray printed = program.readAllStandardOutput();
    const QByteArray complained = program.readAllStandardError();
    QVERIFY2(printed.startsWith(out), printed.constData());
    // startsWith with an empty prefix is always true, so this checks that nothing was printed
    // where none is expected.
    QCOMPARE(printed.isEmpty(), out.isEmpty());
    // Only version rows start with "kovs21 " and end in a newline (help starts with "Usage",
    // mistakes print nothing), so the exact compare applies just to them.
    if (out.endsWith("\n") && out.startsWith("kovs21 "))
        QCOMPARE(printed, out); // the version line is all
    QVERIFY2(complained.startsWith(err), complained.constData());
    // An error row must give exactly one line; a row with no error must leave the error stream
    // empty.
    QCOMPARE(complained.count('\n'), err.isEmpty() ? 0 : 1);
}

// "qt" is what must follow "kovs21" in qtArguments: Qt's options rewritten to one dash with
// separate values, plus any -platform chosen from the session.
void CommandLineTest::qtGetsItsOptionsAndThePlatformForTheSession_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("qt"); // what Qt is given after the program's name

    // From the rows: a Wayland sign with an X display adds xcb, without one adds wayland, and no
    // Wayland sign adds nothing; a non-empty QT_QPA_PLATFORM or a given -platform stops the
    // choice.
    const QStringList xcb{"-platform", "xcb"};
    const QStringList wayland{"-platform", "wayland"};
    QTest::newRow("no display at all: Qt's own choice") << QStringList() << QStringList() << QStringList();
    QTest::newRow("X11 session: Qt's own choice")
        << QStringList() << QStringList{"DISPLAY=:0", "XDG_SESSION_TYPE=x11"} << QStringList();
    QTest::newRow("Wayland with XWayland") << QStringList()
                                           << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"} << xcb;
    QTest::newRow("Wayland session type with XWayland")
        << QStringList() << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:1"} << xcb;
    QTest::newRow("Wayland without an X display") << QStringList() << QStringList{"WAYLAND_DISPLAY=wayland-0"}
                                                  << wayland;
    QTest::newRow("Wayland session type without an X display")
        << QStringList() << QStringList{"XDG_SESSION_TYPE=wayland"} << wayland;
    // "-display" on the command line counts as an X display even with no DISPLAY variable, and is
    // passed on after the chosen platform.
    QTest::newRow("Wayland with an X display on the command line")
        << QStringList{"-display", ":3"} << QStringList{"WAYLAND_DISPLAY=wayland-0"}
        << xcb + QStringList{"-display", ":3"};
    QTest::newRow("QT_QPA_PLATFORM wins")
        << QStringList() << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}
        << QStringList();
    QTest::newRow("an empty QT_QPA_PLATFORM counts as unset")
        << QStringList() << QStringList{"QT_QPA_PLATFORM=", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"} << xcb;
    QTest::newRow("-platform wins") << QStringList{"-platform", "wayland"}
                                    << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"} << wayland;
    QTest::newRow("--platform= wins") << QStringList{"--platform=offscreen"}
                                      << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}
                                      << QStringList{"-platform", "offscreen"};
    // "--session=1a2b_3c" becomes "-session", "1a2b_3c" and "-stylesheet=table.qss" is split the
    // same way, but qmljsdebugger always stays joined: "--qmljsdebugger port:2" becomes
    // "-qmljsdebugger=port:2".
    QTest::newRow("Qt's options in the form Qt reads")
        << QStringList{"--session=1a2b_3c", "-style", "Fusion", "--reverse", "-stylesheet=table.qss",
                       "-qmljsdebugger=port:1", "--qmljsdebugger", "port:2", "-nograb"}
        << QStringList()
        << QStringList{"-session", "1a2b_3c", "-style", "Fusion", "-reverse", "-stylesheet", "table.qss",
                       "-qmljsdebugger=port:1", "-qmljsdebugger=port:2", "-nograb"};
    // Both game options are removed from what Qt gets, even the one-dash "-band-song-server=..."
    // form.
    QTest::newRow("the game's options stay the game's")
        << QStringList{"--dealer-song-server", "http://d.test", "-reverse", "-band-song-server=http://b.test"}
        << QStringList() << QStringList{"-reverse"};
    // The split is at the first '=' only: "-style==Fusion" gives "-style", "=Fusion".
    QTest::newRow("a value after '=' holds every '=' after the first")
        << QStringList{"--qwindowtitle=a=b", "-style==Fusion", "-qmljsdebugger=port:1,name=x"} << QStringList()
        << QStringList{"-qwindowtitle", "a=b", "-style", "=Fusion", "-qmljsdebugger=port:1,name=x"};
    // A value-taking option takes the next word verbatim, so "-reverse" is a title and "--help" a
    // session id; help is never triggered and play stays true.
    QTest::newRow("a value is a value, whatever it looks like")
        << QStringList{"-qwindowtitle", "-reverse", "-session", "--help"} << QStringList()
        << QStringList{"-qwindowtitle", "-reverse", "-session", "--help"};
    // These assignments go through environmentOf, not withDisplay, so the '@' in SESSION_MANAGER
    // stays as typed; with DISPLAY and no Wayland sign no platform is added.
    QTest::newRow("a session manager's restart")
        << QStringList{"-session", "10d3a5c1e2f_1700000000_123456", "-name", "KOV's 21!"}
        << QStringList{"DISPLAY=:0", "SESSION_MANAGER=local/host:@/tmp/.ICE-unix/1"}
        << QStringList{"-session", "10d3a5c1e2f_1700000000_123456", "-name", "KOV's 21!"};
}

void CommandLineTest::qtGetsItsOptionsAndThePlatformForTheSession()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QStringList, qt);

    const CommandLine line =
        readCommandLine(QStringList{"kovs21"} + arguments, environmentOf(environment), builtIn);
    QVERIFY2(line.play, qPrintable(line.errorLine));
    QCOMPARE(line.qtArguments, QStringList{"kovs21"} + qt);
}

// "seen" lines are "key=value" lines the probe prints about what Qt took from its options; "said"
// is empty when the error stream must be empty.
void CommandLineTest::qtOptionsReachQt_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("seen"); // lines of what Qt made of them
    QTest::addColumn<QString>("said");     // on the error stream: nothing, or this

    const QStringList none;
    QTest::newRow("-session") << QStringList{"-session", "1a2b3c"} << none << QStringList{"session=1a2b3c"}
                              << QString();
    QTest::newRow("--session=") << QStringList{"--session=1a2b3c"} << none << QStringList{"session=1a2b3c"}
                                << QString();
    QTest::newRow("-style") << QStringList{"-style", "Windows"} << none << QStringList{"style=windows"} << QString();
    QTest::newRow("-style=") << QStringList{"-style=Windows"} << none << QStringList{"style=windows"} << QString();
    QTest::newRow("--style") << QStringList{"--style", "Windows"} << none << QStringList{"style=windows"}
                             << QString();
    QTest::newRow("-reverse") << QStringList{"-reverse"} << none << QStringList{"reverse=yes"} << QString();
    QTest::newRow("-platform beats QT_QPA_PLATFORM")
        << QStringList{"-platform", "minimal"} << none << QStringList{"platform=minimal"} << QString();
    QTest::newRow("--platform=") << QStringList{"--platform=minimal"} << none << QStringList{"platform=minimal"}
                                 << QString();
    // -widgetcount is expected to report on the error stream at exit, so "Widgets left" is looked
    // for there instead of requiring silence.
    QTest::newRow("-widgetcount") << QStringList{"-widgetcount"} << none << QStringList() << "Widgets left";
    // An unknown plugin name is expected to show up in Qt's complaint on the error stream.
    QTest::newRow("-plugin") << QStringList{"-plugin", "kovnone"} << none << QStringList() << "kovnone";
    QTest::newRow("the others of every platform")
        << QStringList{"-platformtheme", "kovnone", "-platformpluginpath", "/nonexistent", "-qwindowgeometry",
                       "200x100", "-qwindowicon", "kovnone", "-qwindowtitle", "Table", "-stylesheet",
                       "kovnone.qss", "-qmljsdebugger=port:9"}
        << none << QStringList() << QString();
    // "QT_QPA_PLATFORM" alone removes the offscreen default; -display reaching Qt is enough for
    // the xcb platform to be chosen.
    QTest::newRow("-display alone") << QStringList{"-display", "@"} << QStringList{"QT_QPA_PLATFORM"}
                                    << QStringList{"platform=xcb"} << QString();
    QTest::newRow("the X11 platform's")
        << QStringList{"-display", "@", "-name", "kov", "-geometry", "200x100+10+10", "-title", "Table", "-icon",
                       "kovnone", "-nograb", "-dograb", "-visual", "33"}
        << QStringList{"QT_QPA_PLATFORM=xcb"} << QStringList{"platform=xcb"} << QString();
    QTest::newRow("the game's and Qt's side by side")
        << QStringList{"--dealer-song-server", "http://127.0.0.1:9", "-reverse",
                       "--band-song-server=http://127.0.0.1:8", "-session", "5e55"}
        << none << QStringList{"reverse=yes", "session=5e55"} << QString();
    // As a menu entry starts the game in a Wayland session with XWayland (the
    // Wayland display here leads nowhere: Qt must not even try it).
    QTest::newRow("Wayland session with an X display")
        << QStringList()
        << QStringList{"QT_QPA_PLATFORM", "WAYLAND_DISPLAY=kov-no-such-socket", "XDG_SESSION_TYPE=wayland",
                       "DISPLAY=@"}
        << QStringList{"platform=xcb"} << QString();
}

// Runs the probe with the row's environment and arguments, both with '@' replaced by the private
// display.
void CommandLineTest::qtOptionsReachQt()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QStringList, seen);
    QFETCH(QString, said);

    QProcess probe;
    probe.setProcessEnvironment(programEnvironment(environment));
    probe.start(QStringLiteral(PROBE_BINARY), withDisplay(arguments));
    QVERIFY(probe.waitForFinished(20000));
    const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(probe.readAllStandardError());
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QVERIFY2(probe.exitCode() == 0, qPrintable(err));
    const QStringList lines = out.split(QLatin1Char('\n'));
    // An exact line "unread=" means the probe found no argument left after Qt had read them.
    QVERIFY2(lines.contains(QStringLiteral("unread=")), qPrintable(out)); // Qt read every one
    for (const QString &line : seen)
        QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral(" not in:\n") + out));
    // Any warning Qt prints fails a row that expects silence.
    if (said.isEmpty())
        QVERIFY2(err.isEmpty(), qPrintable(err));
    else
        QVERIFY2(err.contains(said), qPrintable(err));
}

// onTheDisplay also sets the wait: 20 s to find a window that must come, 3 s to be sure one does
// not.
void CommandLineTest::theRealProgramStartsWithQtOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("onTheDisplay"); // the splash comes up on the private X server

    QTest::newRow("-session, as a session manager restarts it")
        << QStringList{"-session", "10d3a5c1e2f_1700000000_123456"}
        << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=@"} << true;
    // With no DISPLAY and no QT_QPA_PLATFORM, only -display can put the splash on the private
    // server.
    QTest::newRow("-display with no DISPLAY") << QStringList{"-display", "@"} << QStringList{"QT_QPA_PLATFORM"}
                                              << true;
    // offscreen must win over DISPLAY, so no window may appear on the X server.
    QTest::newRow("-platform offscreen, though an X display is there")
        << QStringList{"-platform", "offscreen"} << QStringList{"QT_QPA_PLATFORM", "DISPLAY=@"} << false;
}

void CommandLineTest::theRealProgramStartsWithQtOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(bool, onTheDisplay);

    QProcess program;
    program.setProcessEnvironment(programEnvironment(environment));
    program.start(QStringLiteral(KOVS21_BINARY), withDisplay(arguments));
    QVERIFY(program.waitForStarted());
    // The splash: 4680 x 3090 twips.
    const bool shown = windowOnDisplay(m_display, QStringLiteral("312x206"), onTheDisplay ? 20000 : 3000);
    // Read before the kill, so it shows the program was still running after the wait and had not
    // ended on its own.
    const bool running = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished(5000);
    QVERIFY2(running, program.readAllStandardError().constData());
    QCOMPARE(shown, onTheDisplay);
    QCOMPARE(program.readAllStandardError(), QByteArray());
}

// The test itself needs no GUI; windows are only looked for in the processes it starts.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
