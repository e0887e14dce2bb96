/*
 * Loads the synth module once per handle and reports once per program why sound is missing.
 * module() searches moduleCandidates(), remembers a refusal and tells the watcher; unload() clears
 * the pointer, unloads the library, then tells the watcher.
 */
#include "synthlibrary.h"

#include "modulefiles.h"
#include "synthmodule.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_moduleFileMutex;
QString g_moduleFile; // empty: beside the program, or where it was installed

// A file set by setModuleFile() is the only candidate; the lock is dropped before the default
// search.
QStringList moduleCandidates()
{
    {
        const std::lock_guard lock(g_moduleFileMutex);
        if (!g_moduleFile.isEmpty())
            return {g_moduleFile};
    }
    return moduleFiles(QStringLiteral(KOV_SYNTH_MODULE_NAME));
}

} // namespace

void sayNoSound(const QString &why)
{
    static std::once_flag once;
    // call_once keeps the line single even when several engines fail.
    std::call_once(once, [&why] {
        std::fprintf(stderr, "kovs21: no music or beeps: %s\n", qPrintable(why));
        std::fflush(stderr);
    });
}

void SynthLibrary::setModuleFile(const QString &file)
{
    const std::lock_guard lock(g_moduleFileMutex);
    g_moduleFile = file;
}

synthmodule::Module *SynthLibrary::module()
{
    // Once refused, this handle never searches again.
    if (m_module || m_refused)
        return m_module;
    QString why;
    m_module = loadModule<synthmodule::Module>(m_library, moduleCandidates(), synthmodule::entryPoint,
                                               synthmodule::interfaceVersion, QStringLiteral("synth"), why);
    if (!m_module) {
        m_refused = true;
        sayNoSound(why);
    } else if (m_watch) {
        m_watch(true);
    }
    return m_module;
}

void SynthLibrary::unload()
{
    if (!m_module)
        return;
    // Cleared before unloading, so loaded() never reports a module whose code is gone.
    m_module = nullptr;
    m_library.unload();
    if (m_watch)
        m_watch(false);
}
