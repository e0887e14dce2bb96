#pragma once

#include "recordedmessages.h"
#include "recordingjukebox.h"
#include "scriptedrandom.h"
#include "windowset.h"

// The whole program's windows, as main() wires them, with stand-ins for what
// comes from outside: scripted cards, recorded messages, a recording jukebox
// and a silent beep.
struct ProgramFixture
{
    ScriptedRandom random;
    RecordedMessages messages;
    RecordingJukebox jukebox;
    WindowSet windows{random, messages, jukebox, [] {}};
};
