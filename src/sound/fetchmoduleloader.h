#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace fetchmodule {
class Module;
}

// Loads the song fetch's module (fetchmodule.h), once, on a thread of its
// own: libcurl and the libraries under it take their time to map, and the
// game's thread must not wait for them. Without the module, or without a
// library it needs, there are no songs, after one line on stderr that says
// why. The module stays for the life of the process. Its functions are for
// the thread that made it (the game's); the load's thread owns nothing of the
// loader, so a loader that goes while its load is held by the disk neither
// waits for it nor is reached by it later.
class FetchModuleLoader : public QObject
{
    Q_OBJECT
public:
    explicit FetchModuleLoader(QObject *parent = nullptr);
    // Waits for nothing: a load still under way is left to end by itself.
    ~FetchModuleLoader() override;

    // The program's loader, made on first call and gone with the application.
    static FetchModuleLoader *shared();
    // Puts a loader of the caller's in its place (tests load afresh).
    static void setShared(FetchModuleLoader *loader);
    // Where every later load looks for the module. Empty, as at the start:
    // beside the program (a build tree), else in the place it was installed
    // to, relative to the program.
    static void setModuleFile(const QString &file);

    // Starts the load, unless it has started already; done() follows.
    void load();
    // The load has ended, well or not.
    bool isDone() const { return m_done; }
    // Once done: the module, or null when it could not be had.
    fetchmodule::Module *module() const { return m_module; }

signals:
    void done();

private:
    struct Load;

    void loaded();

    std::shared_ptr<Load> m_load;
    fetchmodule::Module *m_module = nullptr;
    bool m_done = false;
};
