// Draws the twenty pictures of the game into a folder as PNG files, each once
// at its own size and once at twice the resolution under Qt's "@2x" name (for
// screens of twice the density), the game's desktop icons into its icons/
// folder, and on request a contact sheet of the twenty at both resolutions.
// The same run always gives the same bytes.

#include "cardfaces.h"
#include "contactsheet.h"
#include "deckbacks.h"
#include "icons.h"
#include "lettering.h"
#include "portrait.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

#include <algorithm>

namespace {

// The twenty pictures drawn at one scale: 1 for their own size, 2 for twice the resolution.
QList<NamedPicture> drawAll(const Lettering &lettering, int scale)
{
    const Portrait portrait = paintPortrait(scale);
    const QImage kov = photograph(portrait);

    QList<NamedPicture> pictures;
    auto add = [&](const QString &name, const QImage &image) { pictures << NamedPicture{name, image, scale}; };
    for (int value = 0; value <= 9; ++value)
        add(QStringLiteral("card%1").arg(value), cardfaces::numeral(lettering, value, scale));
    add(QStringLiteral("card10"), cardfaces::king(lettering, kov, scale));
    add(QStringLiteral("cardace"), cardfaces::ace(lettering, kov, scale));
    add(QStringLiteral("deckback"), deckbacks::sky(scale));
    add(QStringLiteral("deckbackrb"), deckbacks::redAndBlack(scale));
    add(QStringLiteral("deckbackmc"), deckbacks::multiColoured(scale));
    add(QStringLiteral("kov"), kov);
    add(QStringLiteral("kovrb"), withRedHair(portrait));
    add(QStringLiteral("kovmc"), withSpeckledHair(portrait));
    add(QStringLiteral("kovicon"), icons::portrait(kov, 16 * scale));
    add(QStringLiteral("pizzaicon"), icons::pizza(scale));
    return pictures;
}

// The desktop's icons of the game, icons/kovs21-<size>.png, drawn from the
// dealer's portrait as the window icon is.
bool writeDesktopIcons(const QDir &dir, const QList<NamedPicture> &pictures, QTextStream &err)
{
    const auto kov = std::find_if(pictures.cbegin(), pictures.cend(),
                                  [](const NamedPicture &p) { return p.name == QLatin1String("kov"); });
    Q_ASSERT(kov != pictures.cend());
    if (!dir.mkpath(QStringLiteral("icons"))) {
        err << "genassets: cannot create " << dir.filePath(QStringLiteral("icons")) << "\n";
        return false;
    }
    for (const int size : icons::desktopSizes) {
        const QString file = dir.filePath(QStringLiteral("icons/kovs21-%1.png").arg(size));
        if (!icons::portrait(kov->image, size).save(file, "PNG")) {
            err << "genassets: cannot write " << file << "\n";
            return false;
        }
    }
    return true;
}

int usage(QTextStream &err)
{
    err << "usage: genassets <folder> [--sheet contact-sheet.png]\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Nothing is shown on a screen, so no display is needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);

    QString folder;
    QString sheetFile;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--sheet") && i + 1 < args.size())
            sheetFile = args[++i];
        else if (folder.isEmpty() && !args[i].startsWith(QLatin1Char('-')))
            folder = args[i];
        else
            return usage(err);
    }
    if (folder.isEmpty())
        return usage(err);

    Lettering lettering;
    if (!lettering.load(QStringLiteral(KOV_NUMERAL_FONT))) {
        err << "genassets: cannot load the numeral font " << KOV_NUMERAL_FONT << "\n";
        return 1;
    }
    const QList<NamedPicture> pictures = drawAll(lettering, 1);
    const QList<NamedPicture> finer = drawAll(lettering, 2);

    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("."))) {
        err << "genassets: cannot create " << folder << "\n";
        return 1;
    }
    for (const NamedPicture &picture : pictures + finer) {
        const QString file = dir.filePath(picture.fileName());
        if (!picture.image.save(file, "PNG")) {
            err << "genassets: cannot write " << file << "\n";
            return 1;
        }
    }
    if (!writeDesktopIcons(dir, pictures, err))
        return 1;
    // On the sheet each picture stands beside its finer twin.
    QList<NamedPicture> pairs;
    for (qsizetype i = 0; i < pictures.size(); ++i)
        pairs << pictures[i] << finer[i];
    if (!sheetFile.isEmpty() && !contactSheet(pairs, lettering).save(sheetFile, "PNG")) {
        err << "genassets: cannot write " << sheetFile << "\n";
        return 1;
    }
    return 0;
}
