#include "fetchmoduleloader.h"

#include "fetchmodule.h"
#include "modulefiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThread>

#include <cstdio>

namespace {

QPointer<FetchModuleLoader> g_shared;
QString g_moduleFile; // empty: beside the program, or where it was installed

} // namespace

FetchModuleLoader::FetchModuleLoader(QObject *parent) : QObject(parent)
{
}

FetchModuleLoader::~FetchModuleLoader()
{
    if (m_thread)
        m_thread->wait();
}

FetchModuleLoader *FetchModuleLoader::shared()
{
    if (!g_shared && QCoreApplication::instance())
        g_shared = new FetchModuleLoader(QCoreApplication::instance());
    return g_shared;
}

void FetchModuleLoader::setShared(FetchModuleLoader *loader)
{
    g_shared = loader;
}

void FetchModuleLoader::setModuleFile(const QString &file)
{
    g_moduleFile = file;
}

void FetchModuleLoader::load()
{
    if (m_thread || m_done)
        return;
    const QStringList files =
        g_moduleFile.isEmpty() ? moduleFiles(QStringLiteral(KOV_FETCH_MODULE_NAME)) : QStringList{g_moduleFile};
    m_thread.reset(QThread::create([this, files] { loadOnThread(files); }));
    m_thread->setObjectName(QStringLiteral("fetch module"));
    connect(m_thread.get(), &QThread::finished, this, &FetchModuleLoader::loaded);
    m_thread->start();
}

void FetchModuleLoader::loadOnThread(const QStringList &files)
{
    for (const QString &file : files) {
        if (!QFile::exists(file))
            continue;
        m_library.setFileName(file);
        if (!m_library.load()) {
            m_why = m_library.errorString();
            return;
        }
        auto entry = reinterpret_cast<fetchmodule::EntryFunction>(m_library.resolve(fetchmodule::entryPoint));
        m_module = entry ? entry(fetchmodule::interfaceVersion) : nullptr;
        if (!m_module) {
            m_why = QStringLiteral("%1 is not this game's fetch module").arg(file);
            m_library.unload();
        }
        return;
    }
    m_why = QStringLiteral("the fetch module %1 is missing").arg(files.join(QStringLiteral(" or ")));
}

void FetchModuleLoader::loaded()
{
    m_done = true;
    if (!m_module) {
        // The game's only line on stderr about its songs: a loader loads
        // once, so it is said once.
        std::fprintf(stderr, "kovs21: no songs: %s\n", qPrintable(m_why));
        std::fflush(stderr);
    }
    emit done();
}
