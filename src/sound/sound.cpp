#include "sound.h"

#include "songengine.h"

#include <QString>

#include <cstdlib>

void Sound::beep()
{
    if (SongEngine *engine = SongEngine::shared())
        engine->beep();
}

void Sound::nameForTheMixer(const QString &name, const QString &iconName)
{
    // The synth's PulseAudio output names itself "FluidSynth" and takes no
    // other name; the sound server's client library lets the environment
    // override it. The synth sets the role there too, each time it opens an
    // output: set now, that becomes a change in place.
    setenv("PULSE_PROP_OVERRIDE_application.name", name.toUtf8().constData(), 1);
    setenv("PULSE_PROP_OVERRIDE_application.icon_name", iconName.toUtf8().constData(), 1);
    setenv("PULSE_PROP_media.role", "game", 1);
}
