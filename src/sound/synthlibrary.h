#pragma once

#include <QLibrary>
#include <QString>

#include <functional>

namespace synthmodule {
class Module;
}

// The synth module's handle: loads the module file at the first use, and puts
// it away when the engine has no synth left. Owned by the engine's thread,
// which alone calls it.
class SynthLibrary
{
public:
    // Told right after the module has been loaded (true) or put away (false).
    explicit SynthLibrary(std::function<void(bool loaded)> watch) : m_watch(std::move(watch)) {}

    // Where every engine finds the module from now on (any thread). Empty,
    // as at the start: beside the program (a build tree), else in the place
    // it was installed to, relative to the program.
    static void setModuleFile(const QString &file);

    // The module, loaded now if need be; null when it cannot be had, after
    // one line on stderr that says why, once in the life of the program.
    // Once refused, it is not looked for again by this handle.
    synthmodule::Module *module();
    bool loaded() const { return m_module != nullptr; }
    // Only once nothing made by the module is left.
    void unload();

private:
    std::function<void(bool)> m_watch;
    QLibrary m_library;
    synthmodule::Module *m_module = nullptr;
    bool m_refused = false;
};

// The game's only line on stderr about sound, and only once: why there is none.
void sayNoSound(const QString &why);
