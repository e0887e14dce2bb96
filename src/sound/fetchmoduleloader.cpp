#include "fetchmoduleloader.h"

#include "fetchmodule.h"
#include "modulefiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace {

QPointer<FetchModuleLoader> g_shared;
QString g_moduleFile; // empty: beside the program, or where it was installed

// Reads the file through once, so that a disk that keeps the load waiting
// keeps it waiting here, where nothing is locked: the dynamic loader holds a
// lock of its own while it reads a library, and the program's end takes that
// lock too. Only a plain file is worth loading.
bool readThrough(const QString &file, QString &why)
{
    QFile library(file);
    if (library.open(QIODevice::ReadOnly)) {
        char buffer[65536];
        while (library.read(buffer, sizeof buffer) > 0) {
        }
    }
    if (QFileInfo(file).isFile())
        return true;
    why = QStringLiteral("%1 is not this game's fetch module").arg(file);
    return false;
}

} // namespace

// What the load's thread and the loader share: the loader may go first.
struct FetchModuleLoader::Load
{
    std::mutex mutex;
    FetchModuleLoader *loader = nullptr; // null once it has gone
    QLibrary library;
    fetchmodule::Module *module = nullptr;
    QString why;
};

FetchModuleLoader::FetchModuleLoader(QObject *parent) : QObject(parent)
{
}

FetchModuleLoader::~FetchModuleLoader()
{
    if (m_load) {
        std::lock_guard lock(m_load->mutex);
        m_load->loader = nullptr;
    }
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
    if (m_load || m_done)
        return;
    QStringList files =
        g_moduleFile.isEmpty() ? moduleFiles(QStringLiteral(KOV_FETCH_MODULE_NAME)) : QStringList{g_moduleFile};
    m_load = std::make_shared<Load>();
    m_load->loader = this;
    std::thread([load = m_load, files = std::move(files)] {
        pthread_setname_np(pthread_self(), "fetch module");
        fetchmodule::Module *module = nullptr;
        QString why;
        const auto found = std::find_if(files.begin(), files.end(), [](const QString &file) { return QFile::exists(file); });
        if (found == files.end() || readThrough(*found, why))
            module = loadModule<fetchmodule::Module>(load->library, files, fetchmodule::entryPoint,
                                                     fetchmodule::interfaceVersion, QStringLiteral("fetch"), why);
        std::lock_guard lock(load->mutex);
        load->module = module;
        load->why = why;
        if (load->loader)
            QMetaObject::invokeMethod(load->loader, &FetchModuleLoader::loaded, Qt::QueuedConnection);
    }).detach();
}

void FetchModuleLoader::loaded()
{
    QString why;
    {
        std::lock_guard lock(m_load->mutex);
        m_module = m_load->module;
        why = m_load->why;
    }
    m_done = true;
    if (!m_module) {
        // The game's only line on stderr about its songs: a loader loads
        // once, so it is said once.
        std::fprintf(stderr, "kovs21: no songs: %s\n", qPrintable(why));
        std::fflush(stderr);
    }
    emit done();
}
