#pragma once

#include <QString>
#include <QStringList>

// Where the game looks for a module of its own (the synth, the song fetch),
// in order: beside the program, as in a build tree; then in the folder it was
// installed to, found relative to the program, so that a package can place
// both under another prefix.
QStringList moduleFiles(const QString &fileName);
