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

// The options Qt reads for every program (the application objects' and the X11
// platform's): the game hands them on, so they work as in any Qt program and a
// session manager can start the game again with its -session. Qt takes one
// dash or two and a value as the next argument; the game also takes the value
// after '=', as for its own options.
struct QtOption
{
    QLatin1StringView name;
    bool takesValue;
};

const QtOption qtOptions[] = {
    {QLatin1StringView("platform"), true},    {QLatin1StringView("platformpluginpath"), true},
    {QLatin1StringView("platformtheme"), true}, {QLatin1StringView("plugin"), true},
    {QLatin1StringView("qmljsdebugger"), true}, {QLatin1StringView("qwindowgeometry"), true},
    {QLatin1StringView("qwindowicon"), true}, {QLatin1StringView("qwindowtitle"), true},
    {QLatin1StringView("reverse"), false},    {QLatin1StringView("session"), true},
    {QLatin1StringView("style"), true},       {QLatin1StringView("stylesheet"), true},
    {QLatin1StringView("widgetcount"), false}, {QLatin1StringView("display"), true},
    {QLatin1StringView("geometry"), true},    {QLatin1StringView("title"), true},
    {QLatin1StringView("icon"), true},        {QLatin1StringView("name"), true},
    {QLatin1StringView("visual"), true},      {QLatin1StringView("nograb"), false},
    {QLatin1StringView("dograb"), false},
};

// The option's name as typed, without its value: "--style" of "--style=Fusion".
QString typedName(const QString &argument) { return argument.section(QLatin1Char('='), 0, 0); }

// The name without its one or two dashes, or nothing where the argument is no option.
QString bareName(const QString &argument)
{
    if (argument.startsWith(QLatin1String("--")))
        return typedName(argument).mid(2);
    if (argument.startsWith(QLatin1Char('-')))
        return typedName(argument).mid(1);
    return {};
}

const QtOption *qtOptionOf(const QString &argument)
{
    const QString name = bareName(argument);
    const bool withValue = argument.contains(QLatin1Char('='));
    for (const QtOption &option : qtOptions)
        if (name == option.name && (option.takesValue || !withValue))
            return &option;
    return nullptr;
}

bool takesAServer(const QString &argument)
{
    if (argument.contains(QLatin1Char('=')))
        return false;
    for (const Server &server : servers)
        if (bareName(argument) == server.option)
            return true;
    return false;
}

// The arguments parted into Qt's (each as Qt reads it) and the game's own.
struct Parted
{
    QStringList qt;
    QStringList game;
    QString missingValue;    // a Qt option typed last, without its value
    QString unexpectedValue; // a Qt option that takes none, typed with one
    bool platformChosen = false;
    bool displayChosen = false;
};

Parted part(const QStringList &arguments)
{
    Parted result;
    result.game << arguments.value(0);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--")) {
            result.game << arguments.mid(i);
            break;
        }
        if (takesAServer(argument)) {
            // The next argument is the server, whatever it looks like.
            result.game << arguments.mid(i, 2);
            ++i;
            continue;
        }
        const QtOption *option = qtOptionOf(argument);
        if (!option) {
            if (const QtOption *flag = qtOptionOf(typedName(argument)); flag && !flag->takesValue) {
                result.unexpectedValue = typedName(argument);
                break;
            }
            result.game << argument;
            continue;
        }
        const QString name = QStringLiteral("-") + option->name;
        result.platformChosen |= option->name == QLatin1String("platform");
        result.displayChosen |= option->name == QLatin1String("display");
        if (!option->takesValue) {
            result.qt << name;
            continue;
        }
        QString value;
        if (const qsizetype equals = argument.indexOf(QLatin1Char('=')); equals >= 0) {
            value = argument.mid(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            result.missingValue = argument;
            break;
        }
        // The debugger's address is the one value Qt reads only after '='.
        if (option->name == QLatin1String("qmljsdebugger"))
            result.qt << name + QLatin1Char('=') + value;
        else
            result.qt << name << value;
    }
    return result;
}

// In a Wayland session Qt picks its Wayland platform, where no program may
// place its windows (and where that platform is not installed, it says so on
// every start before it falls back). The game's windows have their places, so
// it runs through XWayland wherever an X display is there as well, and on
// Wayland itself only where there is none. A platform the player names, by
// option or by QT_QPA_PLATFORM, is left alone, and outside Wayland so is Qt's
// own choice.
QString platformFor(const Parted &parted, const QProcessEnvironment &environment)
{
    if (parted.platformChosen || !environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return {};
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()
                         || environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
    if (!wayland)
        return {};
    const bool x = parted.displayChosen || !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    return x ? QStringLiteral("xcb") : QStringLiteral("wayland");
}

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
               "Without either, the songs come from %2 and %3.\n"
               "\n"
               "The options Qt gives every program (-platform, -display, -style, -session,\n"
               "-reverse and the others) work as in any Qt program. In a Wayland session the\n"
               "game runs through XWayland, which lets it place its windows; -platform wayland\n"
               "or QT_QPA_PLATFORM=wayland runs it on Wayland itself, where the compositor\n"
               "places them.\n")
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
    const Parted parted = part(arguments);
    // Worded as the parser words the same mistakes with the game's own options.
    if (!parted.missingValue.isEmpty())
        return refuse(QStringLiteral("Missing value after '%1'.").arg(parted.missingValue) + tryHelp());
    if (!parted.unexpectedValue.isEmpty())
        return refuse(QStringLiteral("Unexpected value after '%1'.").arg(parted.unexpectedValue) + tryHelp());

    QCommandLineParser parser;
    // A word after one dash is one option, as Qt's own are: "-xyz" is not -x -y -z.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    parser.addOption(help);
    parser.addOption(version);
    for (const Server &server : servers)
        parser.addOption(QCommandLineOption(server.option, QString(), QStringLiteral("URL")));

    if (!parser.parse(parted.game)) {
        // The parser's own wording can run over several lines; one line says enough.
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            // Named as the player typed it ("--x" or "-x", not the parser's bare "x").
            const QString name = unknown.first();
            QString typed = (name.size() > 1 ? QStringLiteral("--") : QStringLiteral("-")) + name;
            for (const QString &argument : parted.game.mid(1)) {
                const QString candidate = typedName(argument);
                if (candidate == QStringLiteral("-") + name || candidate == QStringLiteral("--") + name) {
                    typed = candidate;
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

    // The platform first, so that Qt reads the options after it as that
    // platform's (-geometry, -title and -icon are the X11 platform's alone).
    result.qtArguments << arguments.value(0);
    if (const QString platform = platformFor(parted, environment); !platform.isEmpty())
        result.qtArguments << QStringLiteral("-platform") << platform;
    result.qtArguments << parted.qt;
    result.play = true;
    return result;
}

QtArgv::QtArgv(const QStringList &arguments) : m_argc(int(arguments.size()))
{
    for (const QString &argument : arguments)
        m_bytes.push_back(argument.toLocal8Bit());
    for (QByteArray &bytes : m_bytes)
        m_pointers.push_back(bytes.data());
    m_pointers.push_back(nullptr);
}
