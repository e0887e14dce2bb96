#include "commandline.h"

#include <QCommandLineParser>

namespace {

// The exit status of a command line the game does not understand, as for
// other command-line programs.
constexpr int usageError = 2;

const QString program = QStringLiteral("kovs21");

struct Server
{
    QString option;
    const char *variable;
    QUrl songs::SongServers::*member;
};

const Server servers[] = {
    {QStringLiteral("dealer-song-server"), "KOVS21_DEALER_SONG_SERVER", &songs::SongServers::dealer},
    {QStringLiteral("band-song-server"), "KOVS21_BAND_SONG_SERVER", &songs::SongServers::band},
};

QString helpText(const songs::SongServers &builtIn)
{
    return QStringLiteral(
               "Usage: %1 [options]\n"
               "KOV's 21!: play 21 against the dealer KOV, two players at one table, or Lucky Slots!\n"
               "\n"
               "Options:\n"
               "  -h, --help                  Show this help and exit.\n"
               "  -v, --version               Show the version and exit.\n"
               "  --dealer-song-server URL    Fetch KOV's Song from this server.\n"
               "  --band-song-server URL      Fetch the three band songs from this server.\n"
               "\n"
               "A song server is http://host or http://host:port, nothing more.\n"
               "\n"
               "Environment:\n"
               "  KOVS21_DEALER_SONG_SERVER   The dealer-song server, unless the option gives one.\n"
               "  KOVS21_BAND_SONG_SERVER     The band-song server, unless the option gives one.\n"
               "\n"
               "Without either, the songs come from %2 and %3.\n")
        .arg(program, builtIn.dealer.toString(), builtIn.band.toString());
}

CommandLine refuse(const QString &why)
{
    CommandLine result;
    result.exitCode = usageError;
    result.errorLine = QStringLiteral("%1: %2\n").arg(program, why);
    return result;
}

QString tryHelp() { return QStringLiteral("; try '%1 --help'").arg(program); }

} // namespace

CommandLine readCommandLine(const QStringList &arguments, const QProcessEnvironment &environment,
                            const songs::SongServers &builtIn)
{
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    parser.addOption(help);
    parser.addOption(version);
    for (const Server &server : servers)
        parser.addOption(QCommandLineOption(server.option, QString(), QStringLiteral("URL")));

    if (!parser.parse(arguments)) {
        // The parser's own wording can run over several lines; one line says enough.
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            // Named as the player typed it ("--x", not the parser's bare "x").
            QString typed = QStringLiteral("-") + unknown.first();
            for (const QString &argument : arguments.mid(1)) {
                const QString name = argument.section(QLatin1Char('='), 0, 0);
                if (name == QStringLiteral("--") + unknown.first()) {
                    typed = name;
                    break;
                }
            }
            return refuse(QStringLiteral("unknown option '%1'").arg(typed) + tryHelp());
        }
        return refuse(parser.errorText().section(QLatin1Char('\n'), 0, 0).trimmed() + tryHelp());
    }
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first())
                      + tryHelp());

    CommandLine result;
    if (parser.isSet(help)) {
        result.standardOutput = helpText(builtIn);
        return result;
    }
    if (parser.isSet(version)) {
        result.standardOutput = QStringLiteral("%1 %2\n").arg(program, QStringLiteral(KOVS21_VERSION));
        return result;
    }

    result.servers = builtIn;
    for (const Server &server : servers) {
        QString source;
        QString text;
        if (parser.isSet(server.option)) {
            source = QStringLiteral("--") + server.option;
            text = parser.value(server.option);
        } else if (const QString value = environment.value(QLatin1String(server.variable)); !value.isEmpty()) {
            // An empty variable counts as unset, as shells make it easy to leave one so.
            source = QLatin1String(server.variable);
            text = value;
        } else {
            continue;
        }
        const std::optional<QUrl> url = songs::parseSongServer(text);
        if (!url)
            return refuse(QStringLiteral("%1: '%2' is not http://host or http://host:port").arg(source, text));
        result.servers.*server.member = *url;
    }
    result.play = true;
    return result;
}
