#include "modulefiles.h"

#include <QCoreApplication>
#include <QDir>

QStringList moduleFiles(const QString &fileName)
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    return {programDir.filePath(fileName),
            QDir::cleanPath(programDir.filePath(QStringLiteral(KOV_MODULE_DIR "/") + fileName))};
}
