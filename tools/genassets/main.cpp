// Draws the twenty pictures of the game into a folder as PNG files, and on
// request a contact sheet of them all. The same run always gives the same bytes.

#include "cardfaces.h"
#include "contactsheet.h"
#include "deckbacks.h"
#include "icons.h"
#include "lettering.h"
#include "portrait.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

namespace {

QList<NamedPicture> drawAll(const Lettering &lettering)
{
    const Portrait portrait = paintPortrait();
    const QImage kov = photograph(portrait);

    QList<NamedPicture> pictures;
    for (int value = 0; value <= 9; ++value)
        pictures << NamedPicture{QStringLiteral("card%1").arg(value), cardfaces::numeral(lettering, value)};
    pictures << NamedPicture{QStringLiteral("card10"), cardfaces::king(lettering, kov)};
    pictures << NamedPicture{QStringLiteral("cardace"), cardfaces::ace(lettering, kov)};
    pictures << NamedPicture{QStringLiteral("deckback"), deckbacks::sky()};
    pictures << NamedPicture{QStringLiteral("deckbackrb"), deckbacks::redAndBlack()};
    pictures << NamedPicture{QStringLiteral("deckbackmc"), deckbacks::multiColoured()};
    pictures << NamedPicture{QStringLiteral("kov"), kov};
    pictures << NamedPicture{QStringLiteral("kovrb"), withRedHair(portrait)};
    pictures << NamedPicture{QStringLiteral("kovmc"), withSpeckledHair(portrait)};
    pictures << NamedPicture{QStringLiteral("kovicon"), icons::portrait(kov)};
    pictures << NamedPicture{QStringLiteral("pizzaicon"), icons::pizza()};
    return pictures;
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
    const QList<NamedPicture> pictures = drawAll(lettering);

    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("."))) {
        err << "genassets: cannot create " << folder << "\n";
        return 1;
    }
    for (const NamedPicture &picture : pictures) {
        const QString file = dir.filePath(picture.name + QStringLiteral(".png"));
        if (!picture.image.save(file, "PNG")) {
            err << "genassets: cannot write " << file << "\n";
            return 1;
        }
    }
    if (!sheetFile.isEmpty() && !contactSheet(pictures, lettering).save(sheetFile, "PNG")) {
        err << "genassets: cannot write " << sheetFile << "\n";
        return 1;
    }
    return 0;
}
