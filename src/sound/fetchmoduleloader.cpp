#include "fetchmoduleloader.h"

#include "fetchmodule.h"
#include "modulefiles.h"

#include <QCoreApplication>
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
    m_module = loadModule<fetchmodule::Module>(m_library, files, fetchmodule::entryPoint, fetchmodule::interfaceVersion,
                                               QStringLiteral("fetch"), m_why);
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
