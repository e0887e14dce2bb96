#include "sound.h"

#include "songengine.h"

void Sound::beep()
{
    if (SongEngine *engine = SongEngine::shared())
        engine->beep();
}
