#pragma once

#include <QLibrary>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QThread;

namespace fetchmodule {
class Module;
}

// Loads the song fetch's module (fetchmodule.h), once, on a thread of its
// own: Qt Network and the libraries under it take their time to map, and the
// game's thread must not wait for them. Without the module, or without a
// library it needs, there are no songs, after one line on stderr that says
// why. The module stays for the life of the process. Its functions are for
// the thread that made it (the game's).
class FetchModuleLoader : public QObject
{
    Q_OBJECT
public:
    explicit FetchModuleLoader(QObject *parent = nullptr);
    // Waits for a load under way, which the program's end could otherwise
    // meet halfway.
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
    void loadOnThread(const QStringList &files);
    void loaded();

    std::unique_ptr<QThread> m_thread;
    // Written by the load's thread while it runs, read here once it has ended.
    QLibrary m_library;
    fetchmodule::Module *m_module = nullptr;
    QString m_why;
    bool m_done = false;
};
