#pragma once

class QString;

// Sounds of the program's own, played through the synth of the songs.
struct Sound
{
    // A short beep (about an eighth of a second) for the slot machine's reels.
    // Returns at once; silent and harmless where there is no sound device.
    static void beep();

    // Has the desktop's sound mixer show the program's songs and beeps under
    // its name and icon, as a game's sound. Once, before any thread starts:
    // the sound server is told through the environment, which no other
    // thread may be reading while it changes.
    static void nameForTheMixer(const QString &name, const QString &iconName);
};
