/*
 * Finds and loads the game's own modules. moduleFiles() gives the places to look, and
 * loadModuleFile() tries them in that order, stopping at the first file that exists whether it
 * loads or not.
 */
#include "modulefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>

QStringList moduleFiles(const QString &fileName)
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    // cleanPath folds away any ".." in the module folder set at build time, so a relative folder
    // is resolved from the program's folder.
    return {programDir.filePath(fileName),
            QDir::cleanPath(programDir.filePath(QStringLiteral(KOV_MODULE_DIR "/") + fileName))};
}

bool loadModuleFile(QLibrary &library, const QStringList &files, const char *entryPoint, const QString &kind,
                    const std::function<bool(void (*entry)())> &take, QString &why)
{
    for (const QString &file : files) {
        if (!QFile::exists(file))
            continue;
        // Only the first existing file is tried: a later one is never reached when this one fails
        // to load or its entry point is refused.
        library.setFileName(file);
        if (!library.load()) {
            why = library.errorString();
            return false;
        }
        const QFunctionPointer entry = library.resolve(entryPoint);
        if (entry && take(entry))
            return true;
        why = QStringLiteral("%1 is not this game's %2 module").arg(file, kind);
        library.unload();
        return false;
    }
    why = QStringLiteral("the %1 module %2 is missing").arg(kind, files.join(QStringLiteral(" or ")));
    return false;
}
