#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QLibrary;

// Where the game looks for a module of its own (the synth, the song fetch),
// in order: beside the program, as in a build tree; then in the folder it was
// installed to, found relative to the program, so that a package can place
// both under another prefix.
QStringList moduleFiles(const QString &fileName);

// Loads the first of the files that exists into the library and hands the
// function named entryPoint to take(), which asks it for the module of this
// build's interface version and says whether it got one. When there is no
// file, none loads or take() refuses, the library is left unloaded and why
// says so in words for the player, naming the module by its kind ("synth").
bool loadModuleFile(QLibrary &library, const QStringList &files, const char *entryPoint, const QString &kind,
                    const std::function<bool(void (*entry)())> &take, QString &why);

// The module that the file's entry point, a `Module *entry(int version)`,
// gives for this version, or null (with why) as loadModuleFile() says.
template <typename Module>
Module *loadModule(QLibrary &library, const QStringList &files, const char *entryPoint, int version,
                   const QString &kind, QString &why)
{
    Module *module = nullptr;
    loadModuleFile(
        library, files, entryPoint, kind,
        [&module, version](void (*entry)()) {
            module = reinterpret_cast<Module *(*)(int)>(entry)(version);
            return module != nullptr;
        },
        why);
    return module;
}
